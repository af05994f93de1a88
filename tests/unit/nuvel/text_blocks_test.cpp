#include "nuvel/text_blocks.hpp"

#include <gtest/gtest.h>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Raw;

struct Case {
  std::string_view text, html;
};

constexpr std::string_view kFolded = " data-deployed=\"false\" data-list-unprocessed=\"true\"";
constexpr std::string_view kUnfolded = " data-deployed=\"true\" data-list-unprocessed=\"true\"";

std::string Title(int level, std::string_view id, std::string_view text, std::string_view inner) {
  const std::string h = "h" + std::to_string(level);
  return "<" + h + " class=\"nvl-title\" id=\"" + std::string(id) + "\" title=\"" +
         std::string(text) + "\" data-test=\"mimo\"><span>" + std::string(inner) + "</span></" + h +
         ">";
}

TEST(NuvelTextBlocks, Titles) {
  EXPECT_EQ(Raw("# Hello\n\nText"), Title(1, "Hello", "Hello", "Hello") + "<p>Text</p>");
  EXPECT_EQ(Raw("== Part two ==\n\n"), Title(2, "Part-two", "Part two ", "Part two "));
  EXPECT_EQ(Raw("####### x\n\n"), Title(6, "x", "# x", "# x"));
  EXPECT_EQ(Raw("#\t**Big** one\r\n\r\n"), Title(1, "Big-one", "**Big** one", "<b>Big</b> one"));
  // Titles of one conversion get distinct ids.
  EXPECT_EQ(Raw("# A\n\n# A\n\n"), Title(1, "A", "A", "A") + Title(1, "A-2", "A", "A"));
  // One line break is not enough: "#" makes a list item, "=" a paragraph.
  EXPECT_EQ(Raw("# A\n"), "<ol class=\"nvl-list\" data-deployed=\"null\"><li>A</li></ol>");
  EXPECT_EQ(Raw("= A =\nb"), "<p>= A =\nb</p>");
  EXPECT_EQ(Raw("# one\n# two\n"),
            "<ol class=\"nvl-list\" data-deployed=\"null\"><li>one</li><li>two</li></ol>");
}

TEST(NuvelTextBlocks, Paragraphs) {
  EXPECT_EQ(Raw("  a\n b \n\nc"), "<p>a\n b</p>\n<p>c</p>");
  EXPECT_EQ(Raw("a\r\nb\r\n\r\nc"), "<p>a\r\nb</p>\r\n<p>c</p>");
  EXPECT_EQ(Raw("one *two*"), "<p>one <i>two</i></p>");
  // An escaped mark at the start of a run of lines stands before the paragraph.
  EXPECT_EQ(Raw("\\[x] y"), "[<p>x] y</p>");
}

TEST(NuvelTextBlocks, Lists) {
  const Case cases[] = {
      {"- a\n- b\n", "<ul class=\"nvl-list\" data-deployed=\"null\"><li>a</li><li>b</li></ul>"},
      {"3. c\n4. d\n",
       "<ol class=\"nvl-list\" start=\"3\" data-deployed=\"null\"><li>c</li><li>d</li></ol>"},
      {"03. c\n", "<ol class=\"nvl-list\" start=\"03\" data-deployed=\"null\"><li>c</li></ol>"},
      {"a. x\n", "<ol class=\"nvl-list\" data-deployed=\"null\" type=\"a\"><li>x</li></ol>"},
      {"ii. x\n", "<ol class=\"nvl-list\" data-deployed=\"null\" type=\"i\"><li>x</li></ol>"},
      {"b. x\n", "<ol class=\"nvl-list\" data-deployed=\"null\"><li>x</li></ol>"},
      {"1.5 million\n",
       "<ol class=\"nvl-list\" start=\"1\" data-deployed=\"null\"><li>5 "
       "million</li></ol>"},
      {"e.g. this\n", "<ol class=\"nvl-list\" data-deployed=\"null\"><li>g. this</li></ol>"},
      {"- **b** [x] \n",
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li><b>b</b> "
       "<label class=\"nvl-icon checkbox\"><input type=\"checkbox\" readonly "
       "onclick=\"return false;\" checked /><span "
       "data-icon=\"checkbox\"></span></label></li></ul>"},
      // Each item's converted text is trimmed: a blank item is empty.
      {"-   \t\n- b  \n--  \\\\* x \t\n",
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li></li><li>b<ul class=\"nvl-list\" "
       "data-deployed=\"false\" data-list-unprocessed=\"true\"><li>\\* x</li></ul></li></ul>"},
      // Later items do not change the outermost list's kind.
      {"- a\n1. b\n", "<ul class=\"nvl-list\" data-deployed=\"null\"><li>a</li><li>b</li></ul>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raw(c.text), c.html) << c.text;
}

TEST(NuvelTextBlocks, NestedListsAndTheirDeployment) {
  const std::string outer = "<ul class=\"nvl-list\" data-deployed=\"null\"><li>a";
  const auto nested = [](std::string_view tag, std::string_view deployed) {
    return "<" + std::string(tag) + " class=\"nvl-list\"" + std::string(deployed);
  };
  struct Nesting {
    std::string_view text;
    std::string html;
  };
  const Nesting cases[] = {
      {"+ a\n  - b\n", outer + nested("ul", kUnfolded) + "><li>b</li></ul></li></ul>"},
      {"- a\n  - b\n", outer + nested("ul", kFolded) + "><li>b</li></ul></li></ul>"},
      {"* a\n  - b\n",
       outer + nested("ul", " data-deployed=\"null\"") + "><li>b</li></ul></li></ul>"},
      {"1. a\n  - b\n", "<ol class=\"nvl-list\" start=\"1\" data-deployed=\"null\"><li>a" +
                            nested("ul", " data-deployed=\"null\"") + "><li>b</li></ul></li></ol>"},
      // A doubled mark nests by its length; "- c" returns to the outer list.
      {"- a\n-- b\n- c\n", outer + nested("ul", kFolded) + "><li>b</li></ul></li><li>c</li></ul>"},
      // Three levels, then back to the outermost at once.
      {"- a\n  + b\n    - c\n- d\n", outer + nested("ul", kFolded) + "><li>b" +
                                         nested("ul", kUnfolded) +
                                         "><li>c</li></ul></li></ul></li><li>d</li></ul>"},
      // An item between two levels is a sibling at the level reached.
      {"- a\n    - b\n  - c\n",
       outer + nested("ul", kFolded) + "><li>b</li></ul></li><li>c</li></ul>"},
      // A nested ordered list with a numbering type.
      {"+ a\n  a. b\n", outer + nested("ol", kUnfolded) + " type=\"a\"><li>b</li></ol></li></ul>"},
      // Of repeated marks only "+-" allows folding the list nested under it.
      {"-- a\n+- b\n   - c\n",
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li>" + nested("ul", kUnfolded) +
           "><li>a</li><li>b" + nested("ul", kUnfolded) + "><li>c</li></ul></li></ul></li></ul>"},
      {"-- a\n   - b\n",
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li>" + nested("ul", kUnfolded) + "><li>a" +
           nested("ul", " data-deployed=\"null\"") + "><li>b</li></ul></li></ul></li></ul>"},
      // The mark read last decides, not the one that opened the level.
      {"+ a\n- x\n  - b\n", "<ul class=\"nvl-list\" data-deployed=\"null\"><li>a</li><li>x" +
                                nested("ul", kFolded) + "><li>b</li></ul></li></ul>"},
      // A first item that is already nested opens the outermost list first.
      {"-- a\n- b\n", "<ul class=\"nvl-list\" data-deployed=\"null\"><li>" +
                          nested("ul", kUnfolded) + "><li>a</li></ul></li><li>b</li></ul>"},
      {"## a\n", "<ol class=\"nvl-list\" data-deployed=\"null\"><li>" + nested("ol", kUnfolded) +
                     "><li>a</li></ol></li></ol>"},
  };
  for (const Nesting& c : cases) EXPECT_EQ(Raw(c.text), c.html) << c.text;
}

TEST(NuvelTextBlocks, ListHelpers) {
  EXPECT_EQ(list_start(false, "12."), " start=\"12\"");
  EXPECT_EQ(list_start(false, "a."), "");
  EXPECT_EQ(list_start(false, "#"), "");
  EXPECT_EQ(list_start(true, "-"), "");
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "+"), "+", 0), " data-deployed=\"null\"");
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "*"), "-", 1), " data-deployed=\"null\"");
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "+"), "-", 1), kFolded);
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "-"), "", 1), kFolded);
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', ""), "", 1), kUnfolded);
}

TEST(NuvelTextBlocks, CarriageReturnLineFeedListsMatchLineFeedOnes) {
  for (const std::string_view text :
       {"- a\n  + b\n    - c\n- d\n", "1. x\n2. y\n", "-- a\n- b\n"}) {
    std::string crlf;
    for (const char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    EXPECT_EQ(Raw(crlf), Raw(text)) << text;
  }
}

TEST(NuvelTextBlocks, ListLinesReadAsTheirPatternReadsThem) {
  // Long letter s and the Kelvin sign fold to ASCII letters, so they
  // continue a run of letters before a ".".
  for (const std::string_view line : {"- a",
                                      "  \t-+*# item",
                                      "--",
                                      "12. x",
                                      "12.",
                                      "12x. y",
                                      "ab. x",
                                      "AB.x",
                                      "ab12. x",
                                      "x",
                                      "",
                                      " ",
                                      "3 x",
                                      "iv) x",
                                      "a\xC5\xBF. x",
                                      "\xE2\x84\xAA. x",
                                      "ab\xE2\x84\xAA.",
                                      "ab\xC3\xA9. x",
                                      "\xC3\xA9. x",
                                      "12\xC3\xA9. x",
                                      ". x",
                                      "-. x",
                                      "\t12.\tx"}) {
    const PatternMatch engine = Patterns.Match(line, Patterns.RE_LIST_LINE);
    const PatternMatch read = ReadListLine(line);
    ASSERT_TRUE(engine.Ok && read.Ok) << line;
    EXPECT_EQ(read.Groups, engine.Groups) << line;
    EXPECT_EQ(read.Span, engine.Span) << line;
  }
}

}  // namespace
}  // namespace zel::nuvel
