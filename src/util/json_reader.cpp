#include "util/json_reader.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace zel::util {

namespace {

// Deeper documents are refused rather than risking the stack while they are
// converted; configuration never nests anywhere near this.
constexpr std::size_t kMaxDepth = 256;

using boost::json::error_code;
using boost::json::string_view;

// The number a JSON number's text names, rounded to the nearest double.
// Boost.JSON's own conversion (`approximate`) is fast but can miss the
// nearest double in the last bit; std::from_chars never does. Past the range
// of doubles from_chars leaves its result alone, so the side is taken from
// the approximation: infinity above, zero below, with the text's sign.
double NearestDouble(std::string_view text, double approximate) {
  double nearest = approximate;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), nearest);
  if (error == std::errc::result_out_of_range) {
    const double magnitude =
        std::fabs(approximate) >= 1 ? std::numeric_limits<double>::infinity() : 0.0;
    return std::copysign(magnitude, text.front() == '-' ? -1.0 : 1.0);
  }
  if (error != std::errc() || end != text.data() + text.size()) return approximate;
  return nearest;
}

// Builds Values straight from the parser's events. Finished values wait on
// a stack until the array or object around them closes and takes its last
// n of them (and an object its last n keys too), so no depth of nesting
// recurses here. Texts split by the parser (escapes, or the end of the
// input in a number) are gathered in `pieces_` first.
class ValueBuilder {
 public:
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);

  Value Release() { return values_.empty() ? Value() : std::move(values_.back()); }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_array_begin(error_code&) { return true; }
  bool on_object_begin(error_code&) { return true; }

  bool on_array_end(std::size_t n, error_code&) {
    const auto first = values_.end() - static_cast<std::ptrdiff_t>(n);
    Array array(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
    values_.erase(first, values_.end());
    values_.emplace_back(std::move(array));
    return true;
  }

  bool on_object_end(std::size_t n, error_code&) {
    const auto first_key = keys_.end() - static_cast<std::ptrdiff_t>(n);
    const auto first_value = values_.end() - static_cast<std::ptrdiff_t>(n);
    Dictionary dictionary;
    // A key given twice keeps its last value.
    for (std::size_t i = 0; i < n; ++i) {
      dictionary.insert_or_assign(std::move(first_key[static_cast<std::ptrdiff_t>(i)]),
                                  std::move(first_value[static_cast<std::ptrdiff_t>(i)]));
    }
    keys_.erase(first_key, keys_.end());
    values_.erase(first_value, values_.end());
    values_.emplace_back(std::move(dictionary));
    return true;
  }

  bool on_string_part(string_view piece, std::size_t, error_code&) {
    pieces_.append(piece.data(), piece.size());
    return true;
  }
  bool on_string(string_view last, std::size_t, error_code&) {
    values_.emplace_back(Whole(last));
    return true;
  }
  bool on_key_part(string_view piece, std::size_t, error_code&) {
    pieces_.append(piece.data(), piece.size());
    return true;
  }
  bool on_key(string_view last, std::size_t, error_code&) {
    keys_.push_back(Whole(last));
    return true;
  }

  bool on_number_part(string_view piece, error_code&) {
    pieces_.append(piece.data(), piece.size());
    return true;
  }
  // Every JSON number is a double; integers convert exactly or to the
  // nearest double, as they always have ("-0" is an integer: 0).
  bool on_int64(std::int64_t number, string_view, error_code&) {
    pieces_.clear();
    values_.emplace_back(static_cast<double>(number));
    return true;
  }
  bool on_uint64(std::uint64_t number, string_view, error_code&) {
    pieces_.clear();
    values_.emplace_back(static_cast<double>(number));
    return true;
  }
  bool on_double(double approximate, string_view last, error_code&) {
    if (pieces_.empty()) {
      values_.emplace_back(NearestDouble(std::string_view(last.data(), last.size()), approximate));
    } else {
      pieces_.append(last.data(), last.size());
      values_.emplace_back(NearestDouble(pieces_, approximate));
      pieces_.clear();
    }
    return true;
  }

  bool on_bool(bool value, error_code&) {
    values_.emplace_back(value);
    return true;
  }
  bool on_null(error_code&) {
    values_.emplace_back();
    return true;
  }
  // Comments are not allowed, so these are never called.
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  std::string Whole(string_view last) {
    if (pieces_.empty()) return std::string(last.data(), last.size());
    pieces_.append(last.data(), last.size());
    std::string whole = std::move(pieces_);
    pieces_.clear();
    return whole;
  }

  std::vector<Value> values_;
  std::vector<std::string> keys_;
  std::string pieces_;
};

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
  boost::json::basic_parser<ValueBuilder> parser(options);
  error_code code;
  // The whole text, then its end: anything after the value is refused, and
  // on error `consumed` tells how far the parser read.
  const std::size_t consumed = parser.write_some(true, text.data(), text.size(), code);
  if (!code && consumed < text.size()) code = boost::json::error::extra_data;
  if (!code) parser.write_some(false, nullptr, 0, code);
  if (code) {
    if (error != nullptr) {
      error->message = code.message();
      Locate(text, consumed, *error);
    }
    return std::nullopt;
  }
  return parser.handler().Release();
}

}  // namespace zel::util
