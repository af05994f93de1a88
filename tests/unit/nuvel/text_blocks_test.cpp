/*
 * Checks the list helpers and the reading of list lines. list_start and list_deployed build the
 * start and data-deployed attributes from a list mark. Lists written with CRLF endings must render
 * the same as those with LF. ReadListLine must give exactly the groups and span that RE_LIST_LINE
 * gives through the engine.
 */
#include "nuvel/text_blocks.hpp"

#include <gtest/gtest.h>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Raw;

// These are the attributes that list_deployed writes for a folded and an unfolded level; the later
// checks compare its output with them.
constexpr std::string_view kFolded = " data-deployed=\"false\" data-list-unprocessed=\"true\"";
constexpr std::string_view kUnfolded = " data-deployed=\"true\" data-list-unprocessed=\"true\"";

TEST(NuvelTextBlocks, ListHelpers) {
  // Only a numeric ordered mark yields a start attribute, "12." giving start="12". Letter marks,
  // "#" and unordered lists give none.
  EXPECT_EQ(list_start(false, "12."), " start=\"12\"");
  EXPECT_EQ(list_start(false, "a."), "");
  EXPECT_EQ(list_start(false, "#"), "");
  EXPECT_EQ(list_start(true, "-"), "");
  // At depth 0, or under a "*" level, deployment reads "null". A "+" or "-" level at depth 1 is
  // folded, and an empty mark there is unfolded.
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "+"), "+", 0), " data-deployed=\"null\"");
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "*"), "-", 1), " data-deployed=\"null\"");
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "+"), "-", 1), kFolded);
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', "-"), "", 1), kFolded);
  EXPECT_EQ(list_deployed(NewNVLListLevel(0, 'u', ""), "", 1), kUnfolded);
}

TEST(NuvelTextBlocks, CarriageReturnLineFeedListsMatchLineFeedOnes) {
  for (const std::string_view text :
       {"- a\n  + b\n    - c\n- d\n", "1. x\n2. y\n", "-- a\n- b\n"}) {
    // Inserts a carriage return before every line feed, so the CRLF copy differs from the original
    // only in line endings.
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
    // The engine result is the reference; ReadListLine must match it on every line, including
    // empty ones, multibyte letters and a tab before the mark.
    const PatternMatch engine = Patterns.Match(line, Patterns.RE_LIST_LINE);
    const PatternMatch read = ReadListLine(line);
    ASSERT_TRUE(engine.Ok && read.Ok) << line;
    EXPECT_EQ(read.Groups, engine.Groups) << line;
    EXPECT_EQ(read.Span, engine.Span) << line;
  }
}

}  // namespace
}  // namespace zel::nuvel
