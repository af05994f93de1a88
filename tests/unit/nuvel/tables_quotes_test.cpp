#include <gtest/gtest.h>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;
using testing::Raw;

std::string Table(std::string_view attributes, std::string_view head, std::string_view body,
                  std::string_view foot) {
  return "<div class=\"nvl-table\"><table " + std::string(attributes) + "><thead>" +
         std::string(head) + "</thead><tbody>" + std::string(body) + "</tbody><tfoot>" +
         std::string(foot) + "</tfoot></table></div>";
}

TEST(NuvelTable, Constructs) {
  struct Case {
    std::string_view name, document;
    std::string html;
  };
  const Case cases[] = {
      {"head and body with attributes", "[|class=\"grid\"\n|^Name|Age\n|Bob|30\n|]",
       Table("class=\"grid\"", "<tr><th>Name</th><th>Age</th></tr>",
             "<tr><td>Bob</td><td>30</td></tr>", "")},
      {"two = rows: the foot runs the other way", "[|\n|=A\n|=B\n|x\n|]",
       Table("", "<tr><th>A</th></tr><tr><th>B</th></tr>", "<tr><td>x</td></tr>",
             "<tr><th>B</th></tr><tr><th>A</th></tr>")},
      {"_ rows are appended to the foot", "[|\n|_F1\n|=E\n|_F2\n|]",
       Table("", "<tr><th>E</th></tr>", "",
             "<tr><th>E</th></tr><tr><th>F1</th></tr><tr><th>F2</th></tr>")},
      {"doubled bars span columns; a trailing bar adds an empty cell", "[|\n|a||b|\n|]",
       Table("", "", "<tr><td>a</td><td colspan=\"2\">b</td><td></td></tr>", "")},
      {"three bars", "[|\n|||c\n|]", Table("", "", "<tr><td colspan=\"3\">c</td></tr>", "")},
      {"quoted cells hold bars", "[|\n| \"x|y\" |z\n|]",
       Table("", "", "<tr><td>x|y</td><td>z</td></tr>", "")},
      {"a quoted cell runs over several lines", "[|\n| 'a\n|b' |c\n|d\n|]",
       Table("", "", "<tr><td>a\n|b</td><td>c</td></tr><tr><td>d</td></tr>", "")},
      {"an escaped quote inside quotes; the escape itself is converted",
       "[|\n| \"a\\\\\"b\" |c\n|]", Table("", "", "<tr><td>a\\\"b</td><td>c</td></tr>", "")},
      {"an unpaired apostrophe swallows the rows up to the next one", "[|\n|it's|a\n|b|c'\n|d\n|]",
       Table("", "", "<tr><td>it's|a\n|b|c'</td></tr><tr><td>d</td></tr>", "")},
      {"cells with apostrophes written in double quotes", "[|\n| \"it's\" |a\n|b\n|]",
       Table("", "", "<tr><td>it's</td><td>a</td></tr><tr><td>b</td></tr>", "")},
      {"inline marks in cells", "[|\n|^**H**\n|*i*\n|]",
       Table("", "<tr><th><b>H</b></th></tr>", "<tr><td><i>i</i></td></tr>", "")},
      {"a row of only its bar, also as the last row", "[|\n|\n|^\n|]",
       Table("", "<tr><th></th></tr>", "<tr><td></td></tr>", "")},
      {"no rows", "[|\n|]", Table("", "", "", "")},
      {"CR LF", "[|\r\n|^A|B\r\n|c|d\r\n|]",
       Table("", "<tr><th>A</th><th>B</th></tr>", "<tr><td>c</td><td>d</td></tr>", "")},
  };
  for (const Case& c : cases) EXPECT_EQ(Raw(c.document), c.html) << c.name;
}

TEST(NuvelTable, ARowStartingWithAQuoteIsNoTable) {
  // The character after the bar is read on its own, so the closing quote is
  // left unpaired and the rows never reach "|]".
  const std::string html = Raw("[|\n|\"x|y\"|z\n|]");
  EXPECT_EQ(html.find("nvl-table"), std::string::npos) << html;
  EXPECT_TRUE(html.starts_with("<p>")) << html;
}

TEST(NuvelTable, TheTablePatternStopsAtTheFirstClosingLine) {
  EXPECT_EQ(Raw("[|\n|a\n|]\n|b\n|]"),
            Table("", "", "<tr><td>a</td></tr>", "") + "\n<p>|b\n|]</p>");
}

TEST(NuvelTable, WithoutTheHtmlBitGivesNothing) {
  Conversion conversion;
  EXPECT_EQ(Converter().Analyse(conversion, "[|\n|a\n|]", 0, NVL.RAW, ""), "");
}

std::string Quote(std::string_view head, std::string_view text) {
  return std::string(head) + "<div class=\"text\">" + std::string(text) + "</div></blockquote>";
}

TEST(NuvelQuote, TypesLabelsAndUsers) {
  const std::string plain = "<blockquote class=\"nvl-quote\">";
  auto typed = [](std::string_view type, std::string_view inner) {
    return "<blockquote class=\"nvl-quote\" data-quote-type=\"" + std::string(type) +
           "\"><div class=\"quote-type\">" + std::string(inner) + "</div>";
  };
  auto icon = [](std::string_view type) {
    return "<span data-icon=\"" + std::string(type) + "\"></span>";
  };
  struct Case {
    std::string_view name, document;
    std::string html;
  };
  const Case cases[] = {
      {"plain, inline marks", "> Hello **you**\n", Quote(plain, "Hello <b>you</b>\n")},
      {"ask; the space after the header belongs to the text", "> [!?] Why?\n",
       Quote(typed("ask", icon("ask")), " Why?\n")},
      {"warning with a label", "> [!! Careful] Hot\n",
       Quote(typed("warning", icon("warning") + "<span class=\"quote-type-name\">Careful</span>"),
             " Hot\n")},
      {"answer, comment, note", "> [!>]a", Quote(typed("answer", icon("answer")), "a")},
      {"comment", ">[!Q]a", Quote(typed("comment", icon("comment")), "a")},
      {"note, label with trailing blanks", ">[! # See  ]a",
       Quote(typed("note", icon("note") + "<span class=\"quote-type-name\">See  </span>"), "a")},
      {"other words stay", "> [!info Read this]",
       Quote(typed("info", icon("info") + "<span class=\"quote-type-name\">Read this</span>"), "")},
      {"the lookup is case-sensitive", "> [!q] x", Quote(typed("q", icon("q")), " x")},
      {"a user: lower-cased avatar and name, no label", "> [!@Editor Team lead] Hi\n",
       Quote(typed("@Editor",
                   "<span data-avatar=\"editor\"></span><span class=\"user\">editor</span>"),
             " Hi\n")},
      {"following lines need no mark; > stays", "> first\n> second\n",
       Quote(plain, "first\n> second\n")},
      {"> alone", ">", Quote(plain, "")},
  };
  for (const Case& c : cases) EXPECT_EQ(Raw(c.document), c.html) << c.name;
}

TEST(NuvelQuote, AnEmptyLineEndsItAndBlocksInsideAreNotConverted) {
  EXPECT_EQ(Raw("> a\n- b\n# c\n\nafter"),
            Quote("<blockquote class=\"nvl-quote\">", "a\n- b\n# c\n") + "\n<p>after</p>");
  EXPECT_EQ(Raw("> a\r\nb\r\n\r\nc"),
            Quote("<blockquote class=\"nvl-quote\">", "a\r\nb\r\n") + "\r\n<p>c</p>");
}

}  // namespace
}  // namespace zel::nuvel
