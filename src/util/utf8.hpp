// UTF-8 on bytes: where characters start and end in a text, and which
// sequences are well formed (no overlong forms, no surrogates, nothing past
// U+10FFFF, nothing cut short). Texts are scanned byte by byte elsewhere;
// these tell a character's bytes apart without decoding the whole text,
// and write one character.
//
//   CharacterStart("a\xC3\xA9", 2) == 1        // the "é" that byte 2 belongs to
//   WellFormedUTF8Length("\xC3\xA9", 0) == 2
//   WellFormedUTF8Length("\xC0\xAF", 0) == 0   // overlong "/"
//
// Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::util {

// Whether c continues a sequence (10xxxxxx) rather than starting one.
constexpr bool IsUTF8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the sequence that lead starts, read from lead alone: for
// text known to be valid. 1 for ASCII (and for a continuation byte).
constexpr std::size_t UTF8LengthOfLead(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0xC0) return 1;
  if (byte < 0xE0) return 2;
  return byte < 0xF0 ? 3 : 4;
}

// The length of the well-formed sequence at text[at], or 0 when none
// starts there; code, when given, receives its code point.
std::size_t WellFormedUTF8Length(std::string_view text, std::size_t at, char32_t* code = nullptr);

// Appends code, a Unicode scalar value, encoded as UTF-8.
void AppendUTF8(std::string& out, char32_t code);

// Where the character that holds text[at] starts: at, or the lead byte
// before the continuation bytes there (never before 0).
constexpr std::size_t CharacterStart(std::string_view text, std::size_t at) {
  while (at > 0 && IsUTF8Continuation(text[at])) --at;
  return at;
}

// The first place from at where a character starts, or the end of text:
// past the continuation bytes at at.
constexpr std::size_t NextCharacterStart(std::string_view text, std::size_t at) {
  while (at < text.size() && IsUTF8Continuation(text[at])) ++at;
  return at;
}

}  // namespace zel::util
