#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace zel::util {
namespace {

// Under a Latin-1 locale std::isalpha('\xC4') is true and std::tolower
// makes it '\xE4', which would break a UTF-8 sequence; the helpers read
// every byte as ASCII or as no character at all.
TEST(ASCII, ClassesAndCaseOfEveryByte) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool upper = value >= 'A' && value <= 'Z';
    const bool lower = value >= 'a' && value <= 'z';
    const bool digit = value >= '0' && value <= '9';
    EXPECT_EQ(IsASCII(c), value < 0x80) << value;
    EXPECT_EQ(IsASCIIUpper(c), upper) << value;
    EXPECT_EQ(IsASCIILower(c), lower) << value;
    EXPECT_EQ(IsASCIIDigit(c), digit) << value;
    EXPECT_EQ(IsASCIILetter(c), upper || lower) << value;
    EXPECT_EQ(IsASCIIAlphanumeric(c), upper || lower || digit) << value;
    EXPECT_EQ(IsBlank(c), value == ' ' || value == '\t') << value;
    EXPECT_EQ(IsLineBreak(c), value == '\r' || value == '\n') << value;
    EXPECT_EQ(IsBlankOrLineBreak(c), IsBlank(c) || IsLineBreak(c)) << value;
    EXPECT_EQ(ToASCIILower(c), upper ? static_cast<char>(value + 32) : c) << value;
  }
  EXPECT_EQ(ASCIILowerCase("GeT \xC3\x84 [Z]"), "get \xC3\x84 [z]");
}

TEST(UTF8, WellFormedSequencesAtTheirBounds) {
  struct Case {
    std::string_view text;
    std::size_t length;  // 0: ill-formed
    char32_t code;
  };
  const Case cases[] = {
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xE2\x82\xACtail", 3, 0x20AC},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC0\xAF", 0, 0},          // overlong "/"
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xED\xBF\xBF", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},  // no such lead
      {"\xFF", 0, 0},              // no such lead
      {"\xE2\x82", 0, 0},          // cut short
      {"\xF0\x9F\x98", 0, 0},      // cut short
      {"\xE2\x28\xA1", 0, 0},      // second byte no continuation
      {"\xF0\x9F\x28\x80", 0, 0},  // third byte no continuation
      {"\xF0\x9F\x98\x28", 0, 0},  // fourth byte no continuation
  };
  for (const Case& c : cases) {
    char32_t code = 0xFFFFFFFF;
    EXPECT_EQ(WellFormedUTF8Length(c.text, 0, &code), c.length) << c.text;
    if (c.length != 0) {
      EXPECT_EQ(code, c.code) << c.text;
    }
    // Read from inside a longer text, the same.
    const std::string within = "ab" + std::string(c.text);
    EXPECT_EQ(WellFormedUTF8Length(within, 2), c.length) << c.text;
  }
}

TEST(UTF8, CharacterBoundaries) {
  const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";  // "aé€𝄞"
  //                               0  1   2   3   4   5   6   7   8   9
  const std::size_t starts[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6};
  const std::size_t next[] = {0, 1, 3, 3, 6, 6, 6, 10, 10, 10};
  for (std::size_t at = 0; at < text.size(); ++at) {
    EXPECT_EQ(CharacterStart(text, at), starts[at]) << at;
    EXPECT_EQ(NextCharacterStart(text, at), next[at]) << at;
  }
  EXPECT_EQ(NextCharacterStart(text, text.size()), text.size());
  EXPECT_EQ(CharacterStart("\x80\x80", 1), 0u);  // never before the text
  EXPECT_EQ(UTF8LengthOfLead('a'), 1u);
  EXPECT_EQ(UTF8LengthOfLead('\xC3'), 2u);
  EXPECT_EQ(UTF8LengthOfLead('\xE2'), 3u);
  EXPECT_EQ(UTF8LengthOfLead('\xF0'), 4u);
}

}  // namespace
}  // namespace zel::util
