#include "util/json_places.hpp"

#include <optional>
#include <string>

#include "util/ascii.hpp"
#include "util/json_reader.hpp"

namespace zel::util {

namespace {

// Deeper than the reader accepts: such a text was never read well.
constexpr std::size_t kMaxDepth = 256;

using PositionMap = std::map<Strings, std::pair<TextPosition, TextPosition>>;

// Walks a JSON text once, keeping the line and column of the byte it stands
// on. A text that is not JSON ends the walk early, never past its end.
class Scanner {
 public:
  Scanner(std::string_view text, PositionMap& positions) : text_(text), positions_(positions) {}

  void Scan(Strings& place, const TextPosition& key, std::size_t depth) {
    SkipSpace();
    if (AtEnd() || depth > kMaxDepth) return;
    positions_.insert_or_assign(place, std::make_pair(key.line == 0 ? at_ : key, at_));
    const char c = text_[i_];
    if (c == '{') {
      Members(place, depth);
    } else if (c == '[') {
      Elements(place, depth);
    } else if (c == '"') {
      String();
    } else {
      // A number, true, false or null: up to what may follow a value.
      constexpr std::string_view kAfterValue = ",]} \t\r\n";
      while (!AtEnd() && kAfterValue.find(text_[i_]) == std::string_view::npos) Advance();
    }
  }

 private:
  void Members(Strings& place, std::size_t depth) {
    Advance();  // {
    SkipSpace();
    if (Take('}')) return;
    while (!AtEnd()) {
      SkipSpace();
      const TextPosition key = at_;
      const std::optional<std::string> name = String();
      SkipSpace();
      if (!name || !Take(':')) return;
      place.push_back(*name);
      Scan(place, key, depth + 1);
      place.pop_back();
      SkipSpace();
      if (!Take(',')) break;
    }
    Take('}');
  }

  void Elements(Strings& place, std::size_t depth) {
    Advance();  // [
    SkipSpace();
    if (Take(']')) return;
    for (std::size_t index = 0; !AtEnd(); ++index) {
      place.push_back(std::to_string(index));
      Scan(place, TextPosition{0, 0}, depth + 1);
      place.pop_back();
      SkipSpace();
      if (!Take(',')) break;
    }
    Take(']');
  }

  // The text of the string that starts here, its escapes decoded.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    const std::size_t start = i_;
    while (!AtEnd() && text_[i_] != '"') {
      if (text_[i_] == '\\') Advance();
      if (!AtEnd()) Advance();
    }
    if (AtEnd()) return std::nullopt;
    const std::string quoted = "\"" + std::string(text_.substr(start, i_ - start)) + "\"";
    Advance();  // "
    const std::optional<util::Value> decoded = ReadJSON(quoted);
    const std::string* text = decoded ? decoded->get_if<std::string>() : nullptr;
    if (text == nullptr) return std::nullopt;
    return *text;
  }

  bool AtEnd() const { return i_ >= text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[i_] != c) return false;
    Advance();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && IsBlankOrLineBreak(text_[i_])) {
      Advance();
    }
  }
  void Advance() {
    if (text_[i_] == '\n') {
      ++at_.line;
      at_.column = 1;
    } else {
      ++at_.column;
    }
    ++i_;
  }

  std::string_view text_;
  PositionMap& positions_;
  std::size_t i_ = 0;
  TextPosition at_;
};

}  // namespace

JSONPlaces::JSONPlaces(std::string_view text) {
  Strings place;
  Scanner(text, positions_).Scan(place, TextPosition{0, 0}, 0);
}

TextPosition JSONPlaces::Find(const Strings& place, Part part) const {
  for (std::size_t length = place.size() + 1; length-- > 0;) {
    const Strings prefix(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(length));
    const auto found = positions_.find(prefix);
    if (found == positions_.end()) continue;
    return part == kKey && length == place.size() ? found->second.first : found->second.second;
  }
  return TextPosition{};
}

}  // namespace zel::util
