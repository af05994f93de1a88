#include "util/json_reader.hpp"

#include <boost/json/stream_parser.hpp>

namespace zel::util {

namespace {

// Deeper documents are refused rather than risking the stack while they are
// converted; configuration never nests anywhere near this.
constexpr std::size_t kMaxDepth = 256;

Value Convert(const boost::json::value& json) {
  switch (json.kind()) {
    case boost::json::kind::null:
      return Value();
    case boost::json::kind::bool_:
      return Value(json.get_bool());
    case boost::json::kind::int64:
      return Value(static_cast<double>(json.get_int64()));
    case boost::json::kind::uint64:
      return Value(static_cast<double>(json.get_uint64()));
    case boost::json::kind::double_:
      return Value(json.get_double());
    case boost::json::kind::string:
      return Value(std::string_view(json.get_string()));
    case boost::json::kind::array: {
      Array array;
      array.reserve(json.get_array().size());
      for (const boost::json::value& item : json.get_array()) array.push_back(Convert(item));
      return Value(std::move(array));
    }
    case boost::json::kind::object: {
      Dictionary dictionary;
      for (const auto& member : json.get_object()) {
        dictionary.insert_or_assign(std::string(member.key()), Convert(member.value()));
      }
      return Value(std::move(dictionary));
    }
  }
  return Value();
}

void Locate(std::string_view text, std::size_t offset, JSONError& error) {
  error.line = 1;
  error.column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
}

}  // namespace

std::optional<Value> ReadJSON(std::string_view text, JSONError* error) {
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  boost::json::stream_parser parser({}, options);
  boost::system::error_code code;
  // write() refuses anything after the value; on error it tells how far it read.
  const std::size_t consumed = parser.write(text.data(), text.size(), code);
  if (!code) parser.finish(code);
  if (code) {
    if (error != nullptr) {
      error->message = code.message();
      Locate(text, consumed, *error);
    }
    return std::nullopt;
  }
  return Convert(parser.release());
}

}  // namespace zel::util
