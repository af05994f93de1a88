#include "nuvel/inline_modules.hpp"

#include <gtest/gtest.h>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Inline;

constexpr std::string_view kChecked =
    "<label class=\"nvl-icon checkbox\"><input type=\"checkbox\" readonly onclick=\"return "
    "false;\" "
    "checked /><span data-icon=\"checkbox\"></span></label>";
constexpr std::string_view kRadioChecked =
    "<label class=\"nvl-icon radio-button\"><input type=\"radio\" readonly onclick=\"return "
    "false;\" checked /><span data-icon=\"radio_button\"></span></label>";

struct Case {
  std::string_view text, html;
};

TEST(NuvelInline, MarksAndEscapes) {
  const Case cases[] = {
      {"a**b**c", "a<b>b</b>c"},
      {"**a *b* c**", "<b>a <i>b</i> c</b>"},
      {"***x***", "<b><i>x</i></b>"},
      {"x *it* y", "x <i>it</i> y"},
      {"__u__ ~~s~~ ``c``", "<u>u</u> <del>s</del> <code>c</code>"},
      // Inline code is converted like any inline text and not escaped.
      {"``**x** <b>``", "<code><b>x</b> <b></code>"},
      {"__a _b c__", "<u>a _b c</u>"},
      // The escape takes the backslash and the first asterisk.
      {"\\**b**", "*<i>b</i>*"},
      {"\\*a\\\\ \\( \\{ \\[ \\x", "*a\\ ( { [ \\x"},
      // An escaped bracket is no check box.
      {"\\[x]", "[x]"},
      // Marks that are not closed stay as written.
      {"a ** b", "a ** b"},
      {"__x ~~y ``z", "__x ~~y ``z"},
      {"**", "**"},
  };
  for (const Case& c : cases) EXPECT_EQ(Inline(c.text), c.html) << c.text;
}

TEST(NuvelInline, BoldAndItalicKeepThePrecedingCharacter) {
  const Case cases[] = {
      {"ñ**b**", "ñ<b>b</b>"},   {"日本**語**", "日本<b>語</b>"}, {"€*i*", "€<i>i</i>"},
      {"(**b**)", "(<b>b</b>)"}, {"\n**b**", "\n<b>b</b>"},       {"x\\**y**", "x*<i>y</i>*"},
  };
  for (const Case& c : cases) EXPECT_EQ(Inline(c.text), c.html) << c.text;

  CompiledPatterns patterns;
  patterns.emplace_back("(^|[^\\\\])\\*{2}((?:[^\\*]+|[\\n\\r]+|\\*[^\\*])+\\*?)\\*{2}");
  PatternMatch match = BoldOrItalicModelMethod("xé**b**", patterns);
  ASSERT_TRUE(match.Ok);
  Patterns.ReadGroups(match);
  EXPECT_EQ(match.Groups, (std::vector<std::string_view>{"**b**", "b"}));
  EXPECT_EQ(match.Span, (std::array<std::size_t, 2>{3, 8}));
  // At the start of the text the mark has no character before it.
  PatternMatch first = BoldOrItalicModelMethod("**b** c", patterns);
  Patterns.ReadGroups(first);
  EXPECT_EQ(first.Groups, (std::vector<std::string_view>{"**b**", "b"}));
  EXPECT_EQ(first.Span, (std::array<std::size_t, 2>{0, 5}));
}

TEST(NuvelInline, CheckMarks) {
  const auto label = [](std::string_view cls, std::string_view input, std::string_view icon,
                        std::string_view state) {
    return "<label class=\"nvl-icon " + std::string(cls) + "\"><input type=\"" +
           std::string(input) + "\" readonly onclick=\"return false;\"" + std::string(state) +
           " /><span data-icon=\"" + std::string(icon) + "\"></span></label>";
  };
  struct Mark {
    std::string_view text;
    std::string html;
  };
  const Mark marks[] = {
      {"[x]", std::string(kChecked)},
      {"[X]", std::string(kChecked)},
      {"[-]", label("checkbox", "checkbox", "checkbox", " disabled")},
      {"[ ]", label("checkbox", "checkbox", "checkbox", "")},
      {"(x)", std::string(kRadioChecked)},
      {"(-)", label("radio-button", "radio", "radio_button", " disabled")},
      {"( )", label("radio-button", "radio", "radio_button", "")},
      {"{W}", label("tick", "checkbox", "tick", " disabled")},
      {"{v}", label("tick", "checkbox", "tick", " checked")},
      {"{x}", label("tick", "checkbox", "tick", "")},
  };
  for (const Mark& m : marks) EXPECT_EQ(Inline(m.text), m.html) << m.text;
  EXPECT_EQ(Inline("[y] {a}"),
            "<a href=\"y\" target=\"_self\" title=\"y\" data-protocol=\"http\">y</a> {a}");
}

TEST(NuvelInline, ColorSamplesAndExcludedText) {
  const auto sample = [](std::string_view color) {
    const std::string c(color);
    return "<span class=\"nvl-color-sample\" style=\"background-color:" + c + "\" title=\"" + c +
           "\"><span data-sample=\"" + c + "\"></span><span class=\"color\">" + c +
           "</span></span>";
  };
  EXPECT_EQ(Inline("[[#0af]]"), sample("#0af"));
  EXPECT_EQ(Inline("[[COLOR light blue ]]"), sample("light blue "));
  EXPECT_EQ(Inline("[[!**x** [y] ]]"), "<span class=\"nvl-excluded\">**x** [y] </span>");
  EXPECT_EQ(Inline("[[!a\nb]]"), "<span class=\"nvl-excluded\">a\nb</span>");
}

std::string Link(std::string_view href, std::string_view target, std::string_view title,
                 std::string_view protocol, std::string_view text) {
  return "<a href=\"" + std::string(href) + "\" target=\"_" + std::string(target) + "\" title=\"" +
         std::string(title) + "\" data-protocol=\"" + std::string(protocol) + "\">" +
         std::string(text) + "</a>";
}

struct LinkCase {
  std::string_view text;
  std::string html;
};

TEST(NuvelInline, LinksInAllThreeForms) {
  const LinkCase cases[] = {
      {"[Docs](/docs Documentation)", Link("/docs", "self", "Documentation", "http", "Docs")},
      // Without a space after the target the parenthesised form does not match.
      {"[Docs](/docs)", Link("Docs", "self", "Docs", "http", "Docs") + "(/docs)"},
      {"(/a  \"Say \\\\\"hi\\\\\"\" )", Link("/a", "self", "Say \\\\\"hi\\\\\"", "http", "/a")},
      {"[A](/a 'Single')", Link("/a", "self", "Single", "http", "A")},
      {"[A](HTTPS://x.org/ )", Link("HTTPS://x.org/", "blank", "A", "https", "A")},
      {"[+34 600 000 000 Call us]", Link("tel:+34600000000", "self", "Call us", "http", "Call us")},
      {"[/docs The docs]", Link("/docs", "self", "The docs", "http", "The docs")},
      {"[mailto:a@b.org]",
       Link("mailto:a@b.org", "self", "mailto:a@b.org", "mailto", "mailto:a@b.org")},
      {"go https://Example.com/x?a=1 now",
       "go " +
           Link("https://Example.com/x?a=1", "blank", "https://Example.com/x?a=1", "https",
                "https://Example.com/x?a=1") +
           " now"},
      {"write ann.b@mail.org", "write " + Link("mailto:ann.b@mail.org", "self", "ann.b@mail.org",
                                               "http", "ann.b@mail.org")},
      // Capital letters: no "mailto:", the address is its own href.
      {"Ann@Mail.org", Link("Ann@Mail.org", "self", "Ann@Mail.org", "http", "Ann@Mail.org")},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(Inline(c.text), c.html) << c.text;
}

// The text falls back to the target, and the title to the text, only when
// no group of that part took part; a part written as white space alone
// trims to "" and stays empty.
TEST(NuvelInline, LinkFallbacksStandForPartsNotWritten) {
  const LinkCase cases[] = {
      {"[Docs](/d \" \")", Link("/d", "self", "", "http", "Docs")},
      {"[Docs](/d '\t')", Link("/d", "self", "", "http", "Docs")},
      {"[Docs](/d \r\n)", Link("/d", "self", "", "http", "Docs")},
      {"[Docs](/d \"  Spaced out  \")", Link("/d", "self", "Spaced out", "http", "Docs")},
      {"[Docs](/d )", Link("/d", "self", "Docs", "http", "Docs")},
      {"[  ](/d t)", Link("/d", "self", "t", "http", "")},
      {"[ \t ](/d )", Link("/d", "self", "", "http", "")},
      {"[ Docs ](/d t)", Link("/d", "self", "t", "http", "Docs")},
      {"(/d )", Link("/d", "self", "/d", "http", "/d")},
      {"[/t \r]", Link("/t", "self", "", "http", "")},
      {"[/t  ]", Link("/t", "self", "/t", "http", "/t")},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(Inline(c.text), c.html) << c.text;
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

TEST(NuvelInline, LinkTextConvertsMarksButNoEscapes) {
  EXPECT_EQ(Inline("[**b** (x) \\* y](/u t)"),
            Link("/u", "self", "t", "http", "<b>b</b> " + std::string(kRadioChecked) + " \\* y"));
  // Outside a link the escape works.
  EXPECT_EQ(Inline("\\* y (/u t)"), "* y " + Link("/u", "self", "t", "http", "/u"));
  // In link mode no links, exclusions or escapes take part.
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
