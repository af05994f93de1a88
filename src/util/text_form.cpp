/*
 * Turns values into text. ToString writes scalars plainly and falls back to the JSON writer for
 * other kinds. WriteValue walks a value recursively and fails as a whole when any part has no JSON
 * form. Float digits come from ShortestDecimal; FixedShortest places the decimal point, and
 * WriteFloat switches to exponent notation only for very small or very large magnitudes.
 */
#include "util/text_form.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/ascii.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace zel::util {

namespace {

// Shortest round-trip digits of a finite value, as sign, digits and the
// decimal exponent of the first digit.
struct Decimal {
  bool negative = false;
  std::string digits;
  // This is the power of ten of the first digit: 2.5 gives digits "25" and exponent 0, and 0.001
  // gives "1" and -3.
  int exponent = 0;
};

template <class Float>
Decimal ShortestDecimal(Float value) {
  char buffer[64];
  // Scientific format without a precision gives the shortest digits that read back to value, for
  // example "2.5e+00" or "-1e-07".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Decimal decimal;
  if (!text.empty() && text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits.push_back(c);
  }
  // from_chars does not accept a leading "+", so it is skipped, while a "-" is read as part of the
  // exponent.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  decimal.exponent);
  return decimal;
}

template <class Float>
std::string FixedShortest(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  const Decimal decimal = ShortestDecimal(value);
  // A negative zero keeps its sign and gives "-0".
  std::string out = decimal.negative ? "-" : "";
  const int digits = static_cast<int>(decimal.digits.size());
  // The point's position picks one of three layouts: 0.001 has point -2 and gives "0." + "00" +
  // "1"; 1e21 has point 22 with one digit and gives "1" followed by 21 zeros; 2.5 has point 1 and
  // splits "25" into "2.5".
  const int point = decimal.exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += decimal.digits;
  } else if (point >= digits) {
    out += decimal.digits;
    out.append(static_cast<std::size_t>(point - digits), '0');
  } else {
    out.append(decimal.digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(decimal.digits, static_cast<std::size_t>(point));
  }
  return out;
}

// JSON numbers: fixed notation, with an exponent only below 1e-6 or from
// 1e21 up, and a negative exponent without its leading zero ("1e-7").
template <class Float>
bool WriteFloat(Float value, std::string& out) {
  if (!std::isfinite(value)) return false;
  const Float magnitude = std::fabs(value);
  // Zero stays out of the exponent branch and is written as "0"; the limits are cast to Float so
  // float values are compared in their own precision.
  if (magnitude != 0 && (magnitude < Float(1e-6) || magnitude >= Float(1e21))) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const std::size_t n = text.size();
    // Drops the leading zero of a two-digit negative exponent, so "1e-07" becomes "1e-7", while
    // "1e+21" keeps its form.
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
      text.erase(n - 2, 1);
    }
    out += text;
  } else {
    out += FixedShortest(value);
  }
  return true;
}

constexpr char kHex[] = "0123456789abcdef";

// The ASCII bytes a JSON string holds as they are: printable, neither the
// quote nor the backslash, nor "<", ">" and "&", which are escaped so that
// the text is safe inside HTML.
constexpr std::array<bool, 256> kPlainJSONBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[c] = true;
  for (const char c : std::string_view("\"\\<>&")) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

void AppendUnicodeEscape(std::string& out, char32_t code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

void AppendJSONString(std::string_view text, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // Bytes written as they are go out a run at a time.
    std::size_t plain = i;
    while (plain < text.size() && kPlainJSONBytes[static_cast<unsigned char>(text[plain])]) ++plain;
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsASCII(text[i])) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          AppendUnicodeEscape(out, c);
          break;
        default:
          if (c < 0x20) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = WellFormedUTF8Length(text, i, &code);
    // An ill-formed byte is replaced and the walk resumes at the next byte, so a broken two-byte
    // sequence can give two replacement characters.
    if (length == 0) {
      out += "\\ufffd";  // each stray byte stands for one replacement character
      ++i;
    } else if (code == 0x2028 || code == 0x2029) {
      // Every other well-formed character is copied as its bytes, without escaping.
      AppendUnicodeEscape(out, code);
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

namespace {

// Appends data's JSON text to out and returns false as soon as any part has no JSON form; out then
// holds partial text, which WriteJSON discards.
bool WriteValue(const Value& data, std::string& out) {
  switch (data.kind()) {
    case Kind::Null:
      out += "null";
      return true;
    case Kind::Boolean:
      out += *data.get_if<bool>() ? "true" : "false";
      return true;
    case Kind::Number:
      return WriteFloat(*data.get_if<double>(), out);
    case Kind::Float32:
      return WriteFloat(*data.get_if<float>(), out);
    case Kind::Integer:
      out += std::to_string(*data.get_if<std::int64_t>());
      return true;
    case Kind::String:
      AppendJSONString(*data.get_if<std::string>(), out);
      return true;
    case Kind::Bytes:
      AppendJSONString(Base64Encode(data.get_if<Bytes>()->data), out);
      return true;
    case Kind::Strings: {
      out += '[';
      bool first = true;
      for (const std::string& item : *data.get_if<Strings>()) {
        if (!first) out += ',';
        first = false;
        AppendJSONString(item, out);
      }
      out += ']';
      return true;
    }
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : *data.get_if<Array>()) {
        if (!first) out += ',';
        first = false;
        if (!WriteValue(item, out)) return false;
      }
      out += ']';
      return true;
    }
    case Kind::Dictionary: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : *data.get_if<Dictionary>()) {
        if (!first) out += ',';
        first = false;
        AppendJSONString(key, out);
        out += ':';
        if (!WriteValue(item, out)) return false;
      }
      out += '}';
      return true;
    }
    case Kind::ArrayList: {
      out += '[';
      bool first = true;
      for (const Array& array : *data.get_if<ArrayList>()) {
        if (!first) out += ',';
        first = false;
        // Each inner Array is written as an Array value, so an ArrayList comes out as nested JSON
        // arrays.
        if (!WriteValue(Value(array), out)) return false;
      }
      out += ']';
      return true;
    }
    case Kind::Function:
      // A function has no JSON form, and this fails the whole value.
      return false;
    case Kind::Reference: {
      const Reference& reference = *data.get_if<Reference>();
      // A reference without a target is written as null; otherwise its target is written in its
      // place.
      if (!reference.target) {
        out += "null";
        return true;
      }
      return WriteValue(*reference.target, out);
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> WriteJSON(const Value& data) {
  std::string out;
  if (!WriteValue(data, out)) return std::nullopt;
  return out;
}

std::string JSONEncode(const Value& data) {
  // Failure becomes "", which no successful JSON text can be.
  return WriteJSON(data).value_or("");
}

std::string FormatShortest(double value) {
  return FixedShortest(value);
}
std::string FormatShortest(float value) {
  return FixedShortest(value);
}

// Scalars get their own text, unquoted and without an exponent, while other kinds go through JSON:
// Value(1e21) alone gives "1000000000000000000000" but "1e+21" inside an Array, and a NaN alone
// gives "NaN" but makes an enclosing Array "[object]".
std::string ToString(const Value& data) {
  switch (data.kind()) {
    case Kind::Null:
      return "null";
    case Kind::String:
      return *data.get_if<std::string>();
    case Kind::Boolean:
      return *data.get_if<bool>() ? "true" : "false";
    case Kind::Integer:
      return std::to_string(*data.get_if<std::int64_t>());
    case Kind::Number:
      return FormatShortest(*data.get_if<double>());
    case Kind::Float32:
      return FormatShortest(*data.get_if<float>());
    default:
      return WriteJSON(data).value_or("[object]");
  }
}

}  // namespace zel::util
