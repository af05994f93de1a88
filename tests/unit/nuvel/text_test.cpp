#include "nuvel/text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nuvel/conversion.hpp"
#include "nuvel/patterns.hpp"
#include "nuvel/utf8.hpp"

namespace zel::nuvel {
namespace {

TEST(NuvelText, FilterHTMLSpecialCharactersEscapesOnlyThree) {
  EXPECT_EQ(FilterHTMLSpecialCharacters("a<b & \"c\">"), "a&lt;b &amp; \"c\"&gt;");
  EXPECT_EQ(FilterHTMLSpecialCharacters("&amp;"), "&amp;amp;");
}

TEST(NuvelText, RemoveDefaultTabulations) {
  struct Case {
    std::string_view data, expected;
  };
  const Case cases[] = {
      {"    a\n      b\n\n    c", "a\n  b\n\nc"},
      {"\ta\n    b", "a\n   b"},  // a tab and a space count one each
      {"  a\r\n  \r\n  b", "a\r\n\r\nb"},
      {"  a\n b", " a\nb"},
      {"a\n  b", "a\n  b"},
      {"", ""},
      {"\n\n", "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NVLRemoveDefaultTabulations(c.data), c.expected) << c.data;
    // Blocks without indentation are converted without a copy.
    if (DefaultTabulation(c.data) == 0) {
      EXPECT_EQ(c.data, c.expected) << c.data;
    }
  }
}

TEST(NuvelText, MarkReplaceAndRestoreMarksRoundTrip) {
  const RE2 angle("<([^<>]+)>|(\"[^\"]*\"|\\'[^\\']*\\')");
  util::Strings fragments;
  std::string text = "f(Map<a, b> x, \"c, d\" y)";
  while (true) {
    const PatternMatch match = Patterns.Match(text, angle);
    if (!match.Ok) break;
    text = MarkReplace(text, match, fragments);
  }
  EXPECT_EQ(text, "f(Map###@&&_0_&&@### x, ###@&&_1_&&@### y)");
  EXPECT_EQ(fragments, (util::Strings{"<a, b>", "\"c, d\""}));
  EXPECT_EQ(RestoreMarks(text, fragments), "f(Map<a, b> x, \"c, d\" y)");
  EXPECT_EQ(MarkReplace("abc", PatternMatch(), fragments), "abc");
}

TEST(NuvelText, RestoreMarksAlwaysEnds) {
  const util::Strings three{"a", "b###@&&_0_&&@###", "c"};
  EXPECT_EQ(RestoreMarks("x###@&&_7_&&@###y", three), "xy");
  // A mark inside a fragment is restored when it names an earlier one.
  EXPECT_EQ(RestoreMarks("###@&&_1_&&@###", three), "ba");
  // A fragment naming itself or a later one would never end: it becomes "".
  const util::Strings cycle{"###@&&_0_&&@###", "###@&&_1_&&@###z"};
  EXPECT_EQ(RestoreMarks("<###@&&_1_&&@###>", cycle), "<z>");
  EXPECT_EQ(RestoreMarks("###@&&_99999999999999999999999_&&@###", three), "");
}

// An id is its title with each run of characters other than letters and
// digits made one "-" (the engine's replacement), then a "-" that opens
// it dropped, or else one that closes it.
TEST(NuvelConversion, IdsReplaceWhatTheEngineFinds) {
  const std::vector<std::string> pieces = {"a", "Z",  "09", " ",    "  ",   "-", "!", "(", ")",
                                           "_", "\t", "~",  "\x7F", "\x01", "é", "K", "k"};
  std::mt19937 random(20261219);
  for (int n = 0; n < 3000; ++n) {
    std::string title;
    for (std::size_t i = random() % 10; i > 0; --i) title += pieces[random() % pieces.size()];
    std::string expected = Patterns.Replace(title, Patterns.RE_CHARACTERS_NO_ID, "-");
    if (expected.starts_with('-')) {
      expected.erase(0, 1);
    } else if (expected.ends_with('-')) {
      expected.pop_back();
    }
    EXPECT_EQ(Conversion().Id(title), expected) << title;
  }
}

TEST(NuvelConversion, IdsAreUniqueWithinOneConversion) {
  Conversion conversion;
  EXPECT_EQ(conversion.Id("Hello World"), "Hello-World");
  EXPECT_EQ(conversion.Id("Hello World"), "Hello-World-2");
  EXPECT_EQ(conversion.Id("Hello-World!"), "Hello-World-3");
  EXPECT_EQ(conversion.Id("(Intro)"), "Intro-");
  EXPECT_EQ(conversion.Id("!"), "");
  EXPECT_EQ(conversion.Id("!"), "-2");
  EXPECT_EQ(conversion.Id("Ünïcode"), "n-code");
  // An id taken as a title of its own is skipped by the suffixes.
  EXPECT_EQ(conversion.Id("A 2"), "A-2");
  EXPECT_EQ(conversion.Id("A"), "A");
  EXPECT_EQ(conversion.Id("A"), "A-3");
  EXPECT_EQ(conversion.ids_cache().size(), 10u);
  conversion.ResetIds();
  EXPECT_TRUE(conversion.ids_cache().empty());
  EXPECT_EQ(conversion.Id("Hello World"), "Hello-World");
}

TEST(NuvelUTF8, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(ToValidUTF8("plain ñ € 𝄞"), std::nullopt);
  EXPECT_EQ(ToValidUTF8("caf\xE9 au lait"), "caf\xEF\xBF\xBD au lait");
  // Each invalid byte is replaced on its own.
  EXPECT_EQ(ToValidUTF8("\xE2\x82x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");
  EXPECT_EQ(ToValidUTF8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
  EXPECT_EQ(ToValidUTF8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(ToValidUTF8("\xF4\x90\x80\x80").value().size(), 12u);                  // past U+10FFFF
  EXPECT_EQ(ToValidUTF8("end\xF0\x9F"), "end\xEF\xBF\xBD\xEF\xBF\xBD");
  // Past runs of ASCII read eight bytes at a time, and at their end.
  EXPECT_EQ(ToValidUTF8("12345678\xE9"
                        "abcdefgh"),
            "12345678\xEF\xBF\xBD"
            "abcdefgh");
  EXPECT_EQ(ToValidUTF8("1234567\xC3\xB1"
                        "abcdefgh"),
            std::nullopt);
  EXPECT_EQ(ToValidUTF8("abcdefghijklmno\xFF"), "abcdefghijklmno\xEF\xBF\xBD");
  // An invalid byte at every place of the blocks of four words read at once
  // and of the words after them.
  for (std::size_t at = 0; at < 80; ++at) {
    const std::string before(at, 'a');
    const std::string after(80 - at, 'b');
    EXPECT_EQ(ToValidUTF8(before + "\xFF" + after), before + "\xEF\xBF\xBD" + after) << at;
    EXPECT_EQ(ToValidUTF8(before + "\xC3\xB1" + after), std::nullopt) << at;
  }
}

}  // namespace
}  // namespace zel::nuvel
