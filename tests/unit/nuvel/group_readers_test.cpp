/*
 * Checks each module's group reader, which fills a match's groups from the text and the match's
 * bounds, against the capture groups RE2 gives for the same pattern. ReadGroupsByModule lists the
 * groups each module's method reads, and the first test requires that exactly the modules with a
 * reader appear there. For each listed group, CompareReaders walks every match of a module's first
 * pattern and requires from both sides the same offset and length, or absence in both. It runs
 * over hand-written texts aimed at edge cases and over 20000 texts built at random from pieces,
 * line openers and line ends.
 */
#include "nuvel/group_readers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;

// The groups each module's method reads, which its reader must give.
const std::map<std::string, std::vector<std::size_t>>& ReadGroupsByModule() {
  // Group numbers count the capture groups of the module's first pattern. Only the listed groups
  // are compared, so groups that a method never reads are not checked.
  static const std::map<std::string, std::vector<std::size_t>> groups = {
      {"title", {1, 2, 3, 4}}, {"code_block", {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14}},
      {"table", {1, 2}},       {"quote", {2, 4, 5}},
      {"bold", {1, 2}},        {"italic", {1, 2}},
      {"underline", {1}},      {"strike", {1}},
      {"code_item", {1}},      {"link", {2, 4, 6, 8, 10, 11, 13, 14}},
      {"checkbox", {1, 2, 3}}, {"radio", {1, 2, 3}},
      {"tick", {1, 2, 3}},
  };
  return groups;
}

// Pieces that matter to some pattern: marks, fences, brackets, quotes,
// escapes, blanks, every kind of line end, digits, letters of one to four
// bytes, addresses.
const std::vector<std::string>& Pieces() {
  // "\n" and "-" are each listed twice, so each is drawn twice as often as a single entry.
  static const std::vector<std::string> pieces = {"*",
                                                  "**",
                                                  "_",
                                                  "__",
                                                  "~",
                                                  "~~",
                                                  "`",
                                                  "``",
                                                  "```",
                                                  "` ` `",
                                                  "\"",
                                                  "\"\"\"",
                                                  "\" \" \"",
                                                  "'",
                                                  "'''",
                                                  "' ' '",
                                                  "[",
                                                  "]",
                                                  "[|",
                                                  "|]",
                                                  "|",
                                                  "(",
                                                  ")",
                                                  "[!",
                                                  ">",
                                                  "#",
                                                  "##",
                                                  "###",
                                                  "=",
                                                  "===",
                                                  "\\",
                                                  "\\\\",
                                                  " ",
                                                  "  ",
                                                  "\t",
                                                  "\n",
                                                  "\n",
                                                  "\r\n",
                                                  "\r",
                                                  "\n\n",
                                                  "a",
                                                  "word",
                                                  "x y",
                                                  "12345",
                                                  "+1 555",
                                                  "0",
                                                  ".",
                                                  "-",
                                                  "@",
                                                  "https://",
                                                  "ex.org",
                                                  "m_a-1@h.org",
                                                  "\xC3\xA9",
                                                  "\xE6\x97\xA5",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xE2\x84\xAA",
                                                  "!",
                                                  "^",
                                                  "Type",
                                                  "{",
                                                  "}",
                                                  ":",
                                                  "x",
                                                  "X",
                                                  "-",
                                                  "v",
                                                  "W"};
  return pieces;
}

// Blocks are matched from the start of a line: lines that open with their
// marks.
const std::vector<std::string>& LineOpeners() {
  // The empty opener and the table openers "[|", "|" and "|]" are listed twice, which weights the
  // draw toward plain lines and table lines.
  static const std::vector<std::string> openers = {
      "",   "",  "# ", "#",  "======", "= ",  ">",      "> ",    "> [!", "[|",
      "[|", "|", "|",  "|]", "|]",     "```", "\"\"\"", "' ' '", "'''",  "` ` `"};
  return openers;
}

const std::vector<std::string>& LineEnds() {
  // "\n" is listed twice, so it is the line end drawn most often.
  static const std::vector<std::string> ends = {"\n", "\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
  return ends;
}

template <class List>
const std::string& Any(std::mt19937& random, const List& list) {
  // Draws one element with equal chance; list must not be empty, since the bound is size() - 1.
  return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

// Pieces at random, or lines of pieces that open with block marks.
std::string RandomText(std::mt19937& random) {
  // Half the texts are 0 to 7 lines, each one a line opener, 0 to 4 pieces and a line end. The
  // other half are 0 to 24 pieces with no line structure. A zero count gives the empty text.
  const bool lines = random() % 2 == 0;
  std::string text;
  for (std::size_t n = random() % (lines ? 8 : 25); n > 0; --n) {
    if (lines) {
      text += Any(random, LineOpeners());
      for (std::size_t i = random() % 5; i > 0; --i) text += Any(random, Pieces());
      text += Any(random, LineEnds());
    } else {
      text += Any(random, Pieces());
    }
  }
  return text;
}

// Where a group lies in text: its place, or -1 for a group that took no part.
std::pair<long, std::size_t> Place(std::string_view text, std::string_view group) {
  // An unset group has a null data pointer and maps to -1 with length 0. An empty group that took
  // part keeps its offset, so comparing places tells the two apart.
  if (group.data() == nullptr) return {-1, 0};
  return {static_cast<long>(group.data() - text.data()), group.size()};
}

// Every match in text, from each place a search can begin, read by the
// module's reader and by the engine: the groups its method reads are the
// same text at the same place, and a group that took no part is absent in
// both. Returns how many matches the reader read.
std::size_t CompareReaders(const std::string& key, std::string_view text) {
  const NVLModule& module = Converter().modules.at(key);
  const RE2& pattern = *module.patterns.front();
  // The extra one counts group 0, the whole match, which RE2 fills first.
  const int count = pattern.NumberOfCapturingGroups() + 1;
  const re2::StringPiece subject(text.data(), text.size());
  std::size_t read = 0;
  // From each start the next match is found unanchored. Its bounds are then matched again,
  // anchored at both ends, to fill every group for the same span the reader is given.
  for (std::size_t from = 0; from <= text.size(); ++from) {
    re2::StringPiece whole;
    // No match from this place means none further on, so the walk ends.
    if (!pattern.Match(subject, from, text.size(), RE2::UNANCHORED, &whole, 1)) break;
    const auto start = static_cast<std::size_t>(whole.data() - text.data());
    const std::size_t end = start + whole.size();
    std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
    EXPECT_TRUE(pattern.Match(subject, start, end, RE2::ANCHOR_BOTH, pieces.data(), count));
    MatchGroups groups(static_cast<std::size_t>(count));
    // A reader returning false has read no match; only the matches it reads are counted and
    // compared.
    if (module.group_reader(text, start, end, groups)) {
      ++read;
      for (const std::size_t i : ReadGroupsByModule().at(key)) {
        const std::string_view engine = pieces[i].data() == nullptr
                                            ? std::string_view()
                                            : std::string_view(pieces[i].data(), pieces[i].size());
        EXPECT_EQ(Place(text, engine), Place(text, groups[i]))
            << key << " group " << i << " of [" << start << ", " << end << ") in \""
            << std::string(text) << "\"";
      }
    }
    // Setting from to start, after the loop's ++from, resumes one byte past the match's start. So
    // a match at [3, 9) is followed by a search from 4, and overlapping matches are each compared.
    from = start;
  }
  return read;
}

// The reader table and the module table must agree both ways: a reader without listed groups, or
// listed groups without a reader, fails.
TEST(NuvelGroupReaders, EveryModuleWithAReaderHasItsGroupsListedHere) {
  for (const std::string& key : Converter().keys) {
    EXPECT_EQ(Converter().modules.at(key).group_reader != nullptr,
              ReadGroupsByModule().contains(key))
        << key;
  }
}

TEST(NuvelGroupReaders, ReadTheGroupsTheEngineReadsInTheCasesThatMatter) {
  // The texts cover heading levels and blanks, fences of each kind, empty tables and tables with
  // blank lines, quote labels, runs of stars that mix bold and italic, links with titles and
  // escapes, and checkbox-like brackets.
  const std::string_view texts[] = {
      "# Title\n\n",
      "###### \n\n",
      "#######\r\n\r\n",
      "##\n\n",
      "#  \t \n\r\n",
      "= Title =\n\n",
      "== = ==\r\r",
      "=\t=\n\n",
      "====== x ======\n\n",
      "\"\"\"sh\ncode \"\" here\n\"\"\"",
      "\"\"\"one line\"\"\"",
      "\" \" \"js\r\nbody\r\n\" \" \"",
      "'''\n'''",
      "```py\n\n\nx\n```",
      "` ` `\n`x\n` ` `",
      "[|class=\"a\"\n|a|b\n\n|c\n|]",
      "[|\n|]",
      "[|\r\n\r\n|]",
      "> text\nmore\r\nlast",
      "> [!note] text",
      "> [!note label here]\ntext",
      "> [! @user  ]text",
      "> [!note \n two]x",
      "> \t[!x]",
      ">  ",
      "> \n",
      "x **bold** y *it* __u__ ~~s~~ ``c``",
      "**at the start**",
      "***a** b",
      "**a*** b",
      "**a** b",
      "*a* b",
      "***a* b",
      "*a*** b",
      "**** b**",
      "\xC3\xA9**bold** \xE6\x97\xA5*it*",
      "[text](https://x.org/a \"title\") (https://y.org 't') (a b c) (a )",
      "[https://x.org/a some text] [a\tb] [a  ] [+1 234 5678] [12345 x]",
      "see https://x.org/p or m@h.org",
      "[a](b \"c\\\\\"d\") (x \"y\" z)",
      "[x] [X] [-] [ ] (x) (-) ( ) {w} {V} {x} [\r] (\t) {y}",
  };
  std::map<std::string, std::size_t> read;
  for (const auto& [key, groups] : ReadGroupsByModule()) {
    for (const std::string_view text : texts) read[key] += CompareReaders(key, text);
  }
  // Each module must read at least one match, so a module no text reaches is reported rather than
  // passing unchecked.
  for (const auto& [key, count] : read) EXPECT_GT(count, 0U) << key << " read no match";
}

TEST(NuvelGroupReaders, ReadTheGroupsTheEngineReadsInGeneratedTexts) {
  // The fixed seed makes every run generate the same 20000 texts, so a failure can be reproduced.
  std::mt19937 random(20261215);
  std::map<std::string, std::size_t> read;
  for (int n = 0; n < 20000; ++n) {
    const std::string text = RandomText(random);
    for (const auto& [key, groups] : ReadGroupsByModule()) read[key] += CompareReaders(key, text);
  }
  for (const auto& [key, count] : read) EXPECT_GT(count, 0U) << key << " read no match";
}

}  // namespace
}  // namespace zel::nuvel
