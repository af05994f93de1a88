#include "nuvel/matchers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;

// Pieces of list lines, bold and italic and what is near them: marks,
// runs of stars, escapes, digits, letters of one to four bytes (the long s
// and the Kelvin sign are letters to a case-insensitive class, the dotted
// and dotless i are not), blanks and every kind of line end.
const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "-",  "*",    "#",    "+",    "--",   "1",        "12",           "a",
      "Z",  "ab",   ".",    ". ",   " ",    "\t",       "\n",           "\n",
      "\n", "\r\n", "\r",   "\n\n", "text", "x y",      "\xC3\xA9",     "\xE6\x97\xA5",
      "k",  "s",    "_",    "1a.",  "a1.",  "\xC5\xBF", "\xE2\x84\xAA", "\xF0\x9F\x98\x80",
      "**", "***",  "****", "\\",   "\\*",  "\\**",     "\xC4\xB0",     "\xC4\xB1",
  };
  return pieces;
}

std::string RandomText(std::mt19937& random) {
  std::string text;
  for (std::size_t n = random() % 30; n > 0; --n) {
    text += Pieces()[random() % Pieces().size()];
  }
  return text;
}

// From every place in text, the matcher finds what the engine finds: the
// same start and end, or nothing; or it says it does not know. Given a
// limit, it may instead say that no match starts before a place at or past
// the limit, and then none does.
void CompareMatcher(const RE2& pattern, Matcher matcher, std::string_view text) {
  for (std::size_t from = 0; from <= text.size(); ++from) {
    re2::StringPiece whole;
    const bool engine = pattern.Match(re2::StringPiece(text.data(), text.size()), from, text.size(),
                                      RE2::UNANCHORED, &whole, 1);
    const auto engine_start = static_cast<std::size_t>(whole.data() - text.data());
    for (const std::size_t limit : {std::string_view::npos, from + 2}) {
      std::size_t start = 0;
      std::size_t end = 0;
      const Found found = matcher(text, from, SearchScope{limit}, start, end);
      const std::string where = "from " + std::to_string(from) + ", limit " +
                                std::to_string(limit) + " in \"" + std::string(text) + "\"";
      if (found == Found::kUnknown) continue;
      if (found == Found::kLater) {
        // Neither the match nor an earlier occurrence of its text, where it
        // is placed, starts before where the search may go on.
        EXPECT_GE(start, limit) << where;
        if (engine) {
          EXPECT_GE(engine_start, start) << where;
          EXPECT_GE(text.find(std::string_view(whole.data(), whole.size()), from), start) << where;
        }
        continue;
      }
      ASSERT_EQ(engine, found == Found::kMatch) << where;
      if (!engine) continue;
      EXPECT_EQ(engine_start, start) << where;
      EXPECT_EQ(engine_start + whole.size(), end) << where;
    }
  }
}

// CompareMatcher on texts of up to max_pieces random pieces.
void CompareOnRandomTexts(const RE2& pattern, Matcher matcher,
                          const std::vector<std::string>& pieces, unsigned seed, int texts,
                          std::size_t max_pieces) {
  std::mt19937 random(seed);
  for (int n = 0; n < texts; ++n) {
    std::string text;
    for (std::size_t i = random() % max_pieces; i > 0; --i) {
      text += pieces[random() % pieces.size()];
    }
    CompareMatcher(pattern, matcher, text);
  }
}

using Place = std::pair<std::size_t, std::size_t>;

// The place of the match matcher finds from the start of text, {0, 0} when
// it finds none or does not know.
Place FoundAt(Matcher matcher, std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;
  if (matcher(text, 0, SearchScope(), start, end) != Found::kMatch) return {0, 0};
  return {start, end};
}

void CompareMatcher(const NVLModule& module, std::string_view text) {
  CompareMatcher(*module.patterns.front(), module.matcher, text);
}

TEST(NuvelMatchers, FindWhatTheEngineFindsInTheCasesThatMatter) {
  const NVLModule& list = Converter().modules.at("list");
  ASSERT_NE(list.matcher, nullptr);
  for (const std::string_view text : {
           "- a\n- b\n  + c\n    - d\ntext",
           "1. one\r\n2. two\r\nb. three\rc.\n",
           "text\n- not a list: no line end",
           "- a\n\n- b\n",
           "ab.\n\xC5\xBF.\n\xE2\x84\xAA.\n\xC4\xB0.\n",
           "x\n\xC3\xA9.\n- y\n",
           "1a. no\na1. no\n12.\n",
           "\t- blanks first\n- then\n",
           "",
       }) {
    CompareMatcher(list, text);
  }
  const NVLModule& bold = Converter().modules.at("bold");
  const NVLModule& italic = Converter().modules.at("italic");
  ASSERT_NE(bold.matcher, nullptr);
  ASSERT_NE(italic.matcher, nullptr);
  for (const std::string_view text : {
           "**bold** and *italic* and ***both***",
           "\\**escaped** **\xC3\xA9** \xE6\x97\xA5**x**",
           "*a**b* **a*b** ***a** **a***",
           "*unclosed **unclosed",
           "**\n**\r\n*\n*",
           "x**a****",
           "*a**",
           "****x** x****1.**w**",
       }) {
    CompareMatcher(bold, text);
    CompareMatcher(italic, text);
  }
}

TEST(NuvelMatchers, FindWhatTheEngineFindsInGeneratedTexts) {
  std::mt19937 random(20261215);
  for (const std::string& key : Converter().keys) {
    const NVLModule& module = Converter().modules.at(key);
    if (module.matcher == nullptr) continue;
    for (int n = 0; n < 5000; ++n) CompareMatcher(module, RandomText(random));
  }
}

// Paragraphs and quotes: lines of every kind of line end, empty lines,
// headers that close, span lines or lack a type or a label.
TEST(NuvelMatchers, ParagraphsAndQuotesFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {">",  "> ",   ">\t", "[!",   "]",     "[",       "!",
                                           " ",  "  ",   "\t",  "a",    "@user", "x y",     "\n",
                                           "\n", "\r\n", "\r",  "\n\n", "\r\r",  "\xC3\xA9"};
  std::mt19937 random(20261215);
  for (const char* key : {"paragraph", "quote"}) {
    const NVLModule& module = Converter().modules.at(key);
    ASSERT_NE(module.matcher, nullptr) << key;
    for (int n = 0; n < 5000; ++n) {
      std::string text;
      for (std::size_t i = random() % 24; i > 0; --i) text += pieces[random() % pieces.size()];
      CompareMatcher(module, text);
    }
    for (const std::string_view text :
         {"> [!note label]\ntext\n\nafter", "> [!a\n\nb]\nc", "> [!a ]x", "> [!a  ]x",
          "> [!a\n\nb ]x", "> [!a\n\nb  ]x", "> [!\n\n]x", "> [! ]x", "> [!]x",
          "x\r> y\n>z\r\n\r\n", ">   \n> \t[!t\tl]", "\r\n\rpar\r\ra\nb\n\n"}) {
      CompareMatcher(module, text);
    }
  }
}

// Titles: runs of "#" and of "=" up to past six, texts with and without
// "=", blanks, and every kind and count of line ends after them.
TEST(NuvelMatchers, TitlesFoundAsTheEngineFindsThem) {
  const NVLModule& title = Converter().modules.at("title");
  ASSERT_NE(title.matcher, nullptr);
  const std::vector<std::string> pieces = {
      "#",   "##",       "#######", "=",  "==",   "=======", " ",    "\t",  "a",
      "x y", "\xC3\xA9", "\n",      "\n", "\r\n", "\r",      "\n\n", "\r\r"};
  CompareOnRandomTexts(*title.patterns.front(), title.matcher, pieces, 20261216, 5000, 16);
  for (const std::string_view text :
       {"## Title\n\ntext", "#\n\n#x\r\n", "= a =\r\n", "=a==b=\n\n", "====== a ======\n\n",
        "======= a =\n\n", "= a =======\n\n", "x\r## no\n\n## yes\n\n", "##\n", "===\n\n"}) {
    CompareMatcher(title, text);
  }
  EXPECT_EQ(FoundAt(title.matcher, "x\n## T\r\n\r\ny"), Place(2, 10));
}

// Code blocks: fences of each mark, runs of one to four marks inside,
// fences of marks and blanks, information lines and line ends of every
// kind.
TEST(NuvelMatchers, CodeBlocksFoundAsTheEngineFindsThem) {
  const NVLModule& code_block = Converter().modules.at("code_block");
  ASSERT_NE(code_block.matcher, nullptr);
  const std::vector<std::string> pieces = {
      "'''", "''",    "'", "''''", "' ' '", "\"\"\"", "\"", "\" \" \"", "```", "`",
      "``",  "` ` `", "a", " ",    "x y",   "\n",     "\n", "\r\n",     "\r",  "\xC3\xA9"};
  CompareOnRandomTexts(*code_block.patterns.front(), code_block.matcher, pieces, 20261217, 5000,
                       16);
  for (const std::string_view text :
       {"'''cpp\nint x;\n'''\n", "x\n'''a'''\nb\n''''\n", "'''a'''", "```\n``\n`x\n````",
        "\"\"\"\r\"\"x\r\"\"\"", "x\r'''\n'''", "' ' '\nx\n' ' '"}) {
    CompareMatcher(code_block, text);
  }
  EXPECT_EQ(FoundAt(code_block.matcher, "p\n'''cpp\nx ''\n'''\nq"), Place(2, 17));
}

// Whole tables: rows of bars, plain text and quotes, rows of a bar alone,
// closings that open a line or not, line ends of every kind.
TEST(NuvelMatchers, TablesFoundAsTheEngineFindsThem) {
  const NVLModule& table = Converter().modules.at("table");
  ASSERT_NE(table.matcher, nullptr);
  const std::vector<std::string> pieces = {"[|", "|]", "|",    "||", "|^",      "a b",
                                           "x",  "]",  "\"",   "'",  "\\",      "\n",
                                           "\n", "\n", "\r\n", "\r", "\xC3\xA9"};
  CompareOnRandomTexts(*table.patterns.front(), table.matcher, pieces, 20261218, 5000, 20);
  for (const std::string_view text :
       {"[|a\n|^x|y\n|1|2\n|]\n", "p\n[|\n\n|a\n\n|]", "[|\n|\n|]\n|]", "[|\n|a\nb\n|]",
        "[|\n|x\"a\n|]\n\"\n|]", "x [|\n|]\n[|\n|]"}) {
    CompareMatcher(table, text);
  }
  EXPECT_EQ(FoundAt(table.matcher, "p\n[|c\n|a|b\n|]x"), Place(2, 13));
}

// Underline, strike and inline code: runs of one to four marks, text
// between them, line ends.
TEST(NuvelMatchers, DoubledMarksFoundAsTheEngineFindsThem) {
  std::mt19937 random(20261215);
  for (const char* key : {"underline", "strike", "code_item"}) {
    const NVLModule& module = Converter().modules.at(key);
    ASSERT_NE(module.matcher, nullptr) << key;
    const std::string mark(1, module.triggers.front().front());
    const std::vector<std::string> pieces = {mark, mark + mark, mark + mark + mark, "a", " ",
                                             "\n", "\r\n",      "\xC3\xA9",         "*", "x y"};
    for (int n = 0; n < 5000; ++n) {
      std::string text;
      for (std::size_t i = random() % 20; i > 0; --i) text += pieces[random() % pieces.size()];
      CompareMatcher(module, text);
    }
  }
}

// Check marks: brackets around every mark, in either case, and around
// bytes that are no mark.
TEST(NuvelMatchers, CheckMarksFoundAsTheEngineFindsThem) {
  const std::string_view marks = "-xXwWvVyY \t\r\n[](){}";
  std::string text;
  for (const char open : std::string_view("[({")) {
    for (const char mark : marks) {
      for (const char close : std::string_view("])}")) text += {open, mark, close, ' '};
    }
  }
  for (const char* key : {"checkbox", "radio", "tick"}) {
    const NVLModule& module = Converter().modules.at(key);
    ASSERT_NE(module.matcher, nullptr) << key;
    CompareMatcher(module, text);
    CompareMatcher(module, "[[x]](-){{v}}");
  }
}

// Table rows and cells: bars, quoted strings that close or do not, escapes
// of one and two backslashes, line ends inside and after quotes.
TEST(NuvelMatchers, TableRowsAndCellsFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {"|",    "||",     "|^", "\"",       "'",  "\\",
                                           "\\\\", "\\\\\"", "\n", "\r\n",     "\r", "a b",
                                           "x",    "[|",     "|]", "\xC3\xA9", "\t"};
  std::mt19937 random(20261215);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (std::size_t i = random() % 24; i > 0; --i) text += pieces[random() % pieces.size()];
    CompareMatcher(Patterns.RE_TABLE_LINE, FindTableLine, text);
    CompareMatcher(Patterns.RE_TABLE_ITEM, FindTableItem, text);
  }
  for (const std::string_view text :
       {"|a|\"b|c\"|'d\n'|\n|x\n", "|\"a\\\\\"b\"|\n\r\n|c", "|\"a\\b\"|'open", "||a||b"}) {
    CompareMatcher(Patterns.RE_TABLE_LINE, FindTableLine, text);
    CompareMatcher(Patterns.RE_TABLE_ITEM, FindTableItem, text);
  }
}

// Id breaks: runs of anything but letters and digits, among letters past
// ASCII that fold to ASCII ones and that do not; the replaced text is the
// same with the matcher and without it.
TEST(NuvelMatchers, IdBreaksFoundAsTheEngineFindsThem) {
  std::mt19937 random(20261216);
  for (int n = 0; n < 3000; ++n) {
    const std::string text = RandomText(random);
    CompareMatcher(Patterns.RE_CHARACTERS_NO_ID, FindIdBreak, text);
    EXPECT_EQ(Patterns.Replace(text, Patterns.RE_CHARACTERS_NO_ID, "-", FindIdBreak),
              Patterns.Replace(text, Patterns.RE_CHARACTERS_NO_ID, "-"))
        << text;
  }
  for (const std::string_view text : {"Hello, World!", "  a--b  ", "", "x", "\xC3\xA9t\xC3\xA9 1",
                                      "a \xC5\xBF b", "9.5 \xE2\x84\xAA\r\n"}) {
    CompareMatcher(Patterns.RE_CHARACTERS_NO_ID, FindIdBreak, text);
  }
  EXPECT_EQ(FoundAt(FindIdBreak, "Chapter 1: go"), Place(7, 8));
}

// Whole-text patterns of link targets and list numbers: digits, spaces,
// "+", addresses with their "@" and dots, schemes with their ":", letters
// of either case and past ASCII (the Kelvin sign and the long s fold to
// ASCII letters), control bytes and line ends.
TEST(NuvelMatchers, WholeTextPatternsFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {
      "0",        "12",   "345",  " ",    "+",   "a",    "Z",  "x.y",      "@",
      ".",        "_",    "-",    ":",    "//",  "\r",   "\n", "\xC5\xBF", "\xE2\x84\xAA",
      "\xC3\xA9", "\x10", "\x0D", "mail", "org", "Http", "\t"};
  struct Pattern {
    const RE2& pattern;
    Matcher matcher;
  };
  const Pattern patterns[] = {{Patterns.RE_INTEGER, FindInteger},
                              {Patterns.RE_PHONE_NUMBER, FindPhoneNumber},
                              {Patterns.RE_EMAIL_ADDRESS, FindEmailAddress},
                              {Patterns.RE_PROTOCOL, FindProtocol}};
  std::mt19937 random(20261217);
  for (int n = 0; n < 6000; ++n) {
    std::string text;
    for (std::size_t i = random() % 12; i > 0; --i) text += pieces[random() % pieces.size()];
    for (const Pattern& p : patterns) {
      CompareMatcher(p.pattern, p.matcher, text);
      EXPECT_EQ(Patterns.Holds(text, p.pattern, p.matcher), RE2::PartialMatch(text, p.pattern))
          << text;
    }
  }
  for (const std::string_view text :
       {"12345", "+1 234 5678", "+12", "ann@mail.org", "a.b-c_d@x-y.z.io", "a@b.c_", "a@.c", "@b.c",
        "a@b.", "https:", "Mailto:x", "ht\rtp:", "-_:", "5", ""}) {
    for (const Pattern& p : patterns) {
      CompareMatcher(p.pattern, p.matcher, text);
      EXPECT_EQ(Patterns.Holds(text, p.pattern, p.matcher), RE2::PartialMatch(text, p.pattern))
          << text;
    }
  }
}

// The opening tag of code sample blocks: the name in any case, letters past
// ASCII where "s" and "k" stand (the long s and the Kelvin sign are those
// letters to the engine) and elsewhere, with and without a closing ">".
TEST(NuvelMatchers, CodeSampleOpeningsFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {"<",
                                           ">",
                                           "<code-sample-block",
                                           "<CODE-SAMPLE-BLOCK",
                                           "<Code-Sample-Block",
                                           "<code-\xC5\xBF"
                                           "ample-block",
                                           "<code-sample-bloc\xE2\x84\xAA",
                                           "<c\xC3\xB3"
                                           "de-sample-block",
                                           "<code-sample",
                                           "-block",
                                           "<code\rsample-block",
                                           " class=\"x\"",
                                           "\n",
                                           "\r\n",
                                           "x"};
  const RE2& pattern = *Converter().modules.at("code_sample_block").patterns.front();
  CompareOnRandomTexts(pattern, FindCodeSampleOpening, pieces, 20261218, 4000, 10);
  EXPECT_EQ(FoundAt(FindCodeSampleOpening, "a < <Code-Sample-BLOCK c=\"1\">x"), Place(4, 29));
}

// Links: brackets and parentheses that close or not, targets and titles
// with blanks and quotes, escapes of one and two backslashes, numbers that
// could be telephone numbers, addresses and e-mails with letters of either
// case and past ASCII (the Kelvin sign and the long s are letters to the
// engine), line ends.
TEST(NuvelMatchers, LinksFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {"[",          "]",        "(",
                                           ")",          " ",        "\t",
                                           "\n",         "\r\n",     "\"",
                                           "'",          "\\",       "\\\\",
                                           "x",          "Ab",       "/u",
                                           "+",          "12345",    "1 2",
                                           "http",       "://",      "https://e.org/p",
                                           "@",          ".",        "_",
                                           "-",          "a.b",      "ann@x.io",
                                           "mail",       "\xC5\xBF", "\xE2\x84\xAA",
                                           "\xC3\xA9",   ">",        "[t](/u t)",
                                           "(/u \"t\")", "[/u t]",   "abcdefghij",
                                           "9"};
  const RE2& pattern = *Converter().modules.at("link").patterns.front();
  CompareOnRandomTexts(pattern, FindLink, pieces, 20261219, 6000, 14);
  for (const std::string_view text :
       {"[a](/u t) x", "see (https://e.org \"T\") and [https://e.org text]", "[+1 234 567]",
        "[12345 6 x]", "[123456789012345678901234 x]", "write ann.b-c@mail.example.org now",
        "a@b.c_d", "x.@y.z", "abcdefghijk://x", "ftp://h", "(/u \"a\\\\\"b\")", "(/u 'a\\b')",
        "(/u \"a\" b)", "[t] (x)", "[a\tb]", "[a\tb c]", "[[[[", "(((("}) {
    CompareMatcher(pattern, FindLink, text);
  }
  EXPECT_EQ(FoundAt(FindLink, "see [a](/u t) x"), Place(4, 13));
  // Runs that each place would read to the end are left to the engine.
  std::size_t start = 0;
  std::size_t end = 0;
  EXPECT_EQ(FindLink(std::string(4000, '['), 0, SearchScope(), start, end), Found::kUnknown);
}

// Media: openings of every kind in either case, the long s for "s", kinds
// that are no kind, blanks or none after them, sources and titles.
TEST(NuvelMatchers, MediaFoundAsTheEngineFindsThem) {
  const std::vector<std::string> pieces = {"((!",     "((",      "!",      "image", "IMAGE",
                                           "Icon",    "video",   "audio",  "sound", "\xC5\xBFound",
                                           "picture", "pictur",  "imagex", " ",     "\t",
                                           "a.png",   "\"a b\"", "'a'",    ")",     "))",
                                           "\"t\"",   "x",       "\n",     "(",     "\xC3\xA9",
                                           "\\"};
  const RE2& pattern = *Converter().modules.at("media").patterns.front();
  CompareOnRandomTexts(pattern, FindMedia, pieces, 20261220, 4000, 12);
  for (const std::string_view text :
       {"((!image a.png))", "x ((!Sound 'a b' \"t\")) y", "((!\xC5\xBFound a))", "((!images a))",
        "((!x a)) ((!icon b))", "((!video\ta))"}) {
    CompareMatcher(pattern, FindMedia, text);
  }
}

// The first-occurrence search compares the places of the needle's first
// byte one by one while they are sparse and hands dense ones to memmem:
// either way it finds what find finds, first byte rare or everywhere,
// needle short or as long as a paragraph, at the start, the end or nowhere.
TEST(FirstOccurrence, FindsWhatFindFinds) {
  const std::string paragraph = std::string(300, 'a') + "b";
  std::string sparse;
  for (int i = 0; i < 200; ++i) sparse += "text [link] more text ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {sparse, "[["},
      {sparse + "[[include", "[[include"},
      {"[[include" + sparse, "[[include"},
      {std::string(5000, '['), "[[include"},
      {std::string(5000, '[') + "[[include x", "[[include"},
      {std::string(5000, 'a'), paragraph},
      {std::string(5000, 'a') + "b", paragraph},
      {sparse + paragraph + sparse, paragraph},
      {"abc", "abcd"},
      {"abc", "c"},
      {"", "x"},
  };
  for (const auto& [haystack, needle] : cases) {
    EXPECT_EQ(FirstOccurrence(haystack, needle), std::string_view(haystack).find(needle))
        << haystack.size() << " bytes, needle " << needle.substr(0, 12);
  }
}

// A line end at, before and past every edge of the sixteen-byte steps, from
// every start before it, and lines that never end.
TEST(LineEnd, FindsTheFirstNewlineOrCarriageReturn) {
  for (const std::string_view end : {"\n", "\r", "\r\n"}) {
    for (std::size_t place = 0; place < 50; ++place) {
      const std::string text = std::string(place, 'x') + std::string(end) + "yy\nzz";
      for (std::size_t from = 0; from <= place; ++from) {
        EXPECT_EQ(LineEnd(text, from), place) << "end at " << place << ", from " << from;
      }
    }
  }
  for (std::size_t size = 0; size < 50; ++size) {
    const std::string text(size, 'x');
    EXPECT_EQ(LineEnd(text, 0), size);
    EXPECT_EQ(LineEnd(text, size), size);
  }
  // Bytes past ASCII and other control bytes are no line ends.
  const std::string other = std::string(40, '\xC3') + "\t\v\f" + std::string(20, '\x8A') + "\r";
  EXPECT_EQ(LineEnd(other, 3), other.size() - 1);
}

}  // namespace
}  // namespace zel::nuvel
