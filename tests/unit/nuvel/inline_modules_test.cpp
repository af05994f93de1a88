#include "nuvel/inline_modules.hpp"

#include <gtest/gtest.h>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Inline;

struct Case {
  std::string_view text, html;
};

// The conversions are examples in tests/nuvel_cases/inline-marks-keep-the-character-before.
TEST(NuvelInline, BoldAndItalicKeepThePrecedingCharacter) {
  CompiledPatterns patterns;
  patterns.emplace_back("(^|[^\\\\])\\*{2}((?:[^\\*]+|[\\n\\r]+|\\*[^\\*])+\\*?)\\*{2}");
  PatternMatch match = BoldOrItalicModelMethod("xé**b**", patterns);
  ASSERT_TRUE(match.Ok);
  Patterns.ReadGroups(match);
  EXPECT_EQ(match.Groups, (MatchGroups{"**b**", "b"}));
  EXPECT_EQ(match.Span, (std::array<std::size_t, 2>{3, 8}));
  // At the start of the text the mark has no character before it.
  PatternMatch first = BoldOrItalicModelMethod("**b** c", patterns);
  Patterns.ReadGroups(first);
  EXPECT_EQ(first.Groups, (MatchGroups{"**b**", "b"}));
  EXPECT_EQ(first.Span, (std::array<std::size_t, 2>{0, 5}));
}

// Code block types, media kinds, quote users and link protocols are lower
// case in every script, one character for one (util::LowerCase has the
// table's cases).
TEST(NuvelLowerCase, TypesKindsUsersAndProtocols) {
  const Case cases[] = {
      {"```\xC3\x84rger\nx\n```", "data-type=\"\xC3\xA4rger\""},
      {"```\xE2\x84\xAAotlin\nx\n```", "data-type=\"kotlin\""},
      {"> [!@\xC3\x89LODIE] hi", "<span data-avatar=\"\xC3\xA9lodie\"></span>"},
      {"((!PICTURE a.png))", "data-type=\"picture\""},
      // The long s matches "s" in any case, and is lower case already.
      {"((!\xC5\xBFOUND a.ogg))", "data-type=\"\xC5\xBFound\""},
      {"[A](HTTP\xE2\x84\xAA://x t)", "data-protocol=\"httpk\""},
      {"go \xE2\x84\xAA"
       "EY://x",
       "data-protocol=\"key\""},
  };
  for (const Case& c : cases) {
    EXPECT_NE(testing::Raw(c.text).find(c.html), std::string::npos) << c.text;
  }
}

// A link's text converts marks but no escapes (tests/nuvel_cases/links): in
// link mode no links, exclusions or escapes take part.
TEST(NuvelInline, LinkModeTakesNoLinksExclusionsOrEscapes) {
  EXPECT_EQ(Inline("[a] [[!b]] \\* **c**", NVL.SUBITEM | NVL.LINKED), "[a] [[!b]] \\* <b>c</b>");
}

// A mode admits the modules whose mode holds all its bits: LINKED alone
// admits the marks but not links; a bit no module has admits none.
TEST(NuvelInline, ModesAdmitTheModulesHoldingAllTheirBits) {
  const std::string text = "**b** [a](/u t) \\*";
  EXPECT_EQ(Inline(text, NVL.LINKED), "<b>b</b> [a](/u t) \\*");
  EXPECT_EQ(Inline(text, 4), text);
  EXPECT_EQ(Inline(text, -1), text);
  // Past the first bytes of a long text every module is possible: marks
  // far on are still found.
  const std::string lead = "\\x ((!x [[x ~ _ { @ :// ` ( [ * " + std::string(200, 'x');
  EXPECT_EQ(Inline(lead + " ~~s~~"), Inline(lead) + " <del>s</del>");
}

TEST(NuvelInline, WithoutTheHtmlBitEveryModuleGivesNothing) {
  Conversion conversion;
  EXPECT_EQ(testing::Converter().Analyse(conversion, "x **b** [x] [a](/b c) \\* [[#fff]] [[!e]]", 0,
                                         NVL.SUBITEM, ""),
            "x      ");
  PatternMatch match;
  match.Ok = true;
  match.Groups = {"[x]", "", "x", ""};
  EXPECT_EQ(ModuleCheckbox(match, 0, ""), "");
  EXPECT_EQ(ModuleExclude(match, 0, ""), "");
  EXPECT_EQ(ModuleSpecialCharacters(match, 0, ""), "");
}

}  // namespace
}  // namespace zel::nuvel
