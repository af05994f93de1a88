/*
 * Encodes bytes as standard Base64, three bytes to four characters, and a value as the Base64 of
 * its JSON text.
 */
#include "util/base64.hpp"

#include "util/text_form.hpp"

namespace zel::util {

std::string Base64Encode(std::string_view text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // (size + 2) / 3 * 4 is the exact output length, padding included: 4 bytes give 8 characters.
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&text](std::size_t k) -> unsigned {
    return static_cast<unsigned char>(text[k]);
  };
  for (; i + 3 <= text.size(); i += 3) {
    const unsigned group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t rest = text.size() - i;
  if (rest > 0) {
    // One leftover byte gives two characters and "==", two give three and "=": "M" becomes "TQ==".
    const unsigned group = (byte(i) << 16) | (rest == 2 ? byte(i + 1) << 8 : 0u);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string VariablesEncode(const Value& value) {
  const auto json = WriteJSON(value);
  return json ? Base64Encode(*json) : "";
}

}  // namespace zel::util
