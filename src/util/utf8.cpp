/*
 * Checks and decodes one UTF-8 sequence, and encodes one code point back into bytes. The lead byte
 * fixes the sequence length and the allowed range of the second byte. The remaining bytes need
 * only be continuation bytes. Encoding picks its byte count from the size of the code point.
 */
#include "util/utf8.hpp"

namespace zel::util {

std::size_t WellFormedUTF8Length(std::string_view text, std::size_t at, char32_t* code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    if (code != nullptr) *code = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // Rejects a sequence cut short by the end of text. The subtraction assumes at < text.size(),
  // which byte(0) has already required. For example, lead 0xC3 with only one byte left gives 0.
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsUTF8Continuation(text[at + i])) return 0;
  }
  if (code != nullptr) {
    // The lead's bits below its length mark, then six of each further byte.
    char32_t value = lead & (0xFF >> (length + 1));
    // For "\xC3\xA9", length 2 masks the lead with 0x1F, giving 3. Then 3 << 6 | 0x29 gives 0xE9.
    for (std::size_t i = 1; i < length; ++i) value = value << 6 | (byte(i) & 0x3F);
    *code = value;
  }
  return length;
}

void AppendUTF8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // For U+00E9, 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace zel::util
