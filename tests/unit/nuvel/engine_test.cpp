/*
 * Tests the converter engine as a whole. It covers the module table and its modes, verbatim
 * copying outside nvl blocks, the options block, line ends, parallel conversions, the nesting
 * limit, long runs of overlapping marks, and whether ChooseMatches agrees with Analyse. Html runs
 * Process on a whole document with a fixed file name, while Raw, Block and Inline from the test
 * support convert block content or inline text. One test calls Converter() from four threads at
 * once and requires every result to equal the single-threaded one, heading ids included.
 */
#include <gtest/gtest.h>

#include <thread>

#include "nuvel/engine.hpp"
#include "nuvel/inline_modules.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Block;
using testing::Converter;
using testing::Raw;

// Only the fenced blocks of the document are converted. language defaults to the HTML bit, and 0
// shows what comes out without it.
std::string Html(std::string_view document, int language = NVL.HTML) {
  return Converter().Process(document, language, "doc.md").html;
}

TEST(NuvelEngine, ModuleTableOrderAndModes) {
  const util::Strings expected{"special_characters",
                               "title",
                               "list",
                               "code_block",
                               "table",
                               "quote",
                               "include",
                               "media",
                               "code_doc",
                               "presentation_links",
                               "code_sample_block",
                               "paragraph",
                               "bold",
                               "italic",
                               "underline",
                               "strike",
                               "code_item",
                               "checkbox",
                               "radio",
                               "tick",
                               "color_sample",
                               "exclude",
                               "link"};
  EXPECT_EQ(Converter().keys, expected);
  ASSERT_EQ(Converter().modules.size(), expected.size());
  EXPECT_EQ(Converter().modules.at("title").mode, NVL.RAW);
  EXPECT_EQ(Converter().modules.at("bold").mode, NVL.SUBITEM | NVL.LINKED);
  EXPECT_EQ(Converter().modules.at("link").mode, NVL.SUBITEM);
  EXPECT_EQ(Converter().modules.at("exclude").mode, NVL.SUBITEM);
}

// Outside any nvl block nothing is converted or escaped, and with no options block the variables
// stay empty.
TEST(NuvelEngine, TextOutsideBlocksIsCopiedVerbatim) {
  const std::string document = "# Not converted\n\n**x** <b>&</b>\n";
  const ProcessResult result = Converter().Process(document, NVL.HTML, "doc.md");
  EXPECT_EQ(result.html, document);
  EXPECT_TRUE(result.variables.empty());
}

// Each line is split at its first '=' and both sides are trimmed, so " a = b = c " gives a → "b =
// c". A line without '=' is skipped, an empty value is kept, and a repeated key keeps its last
// value, "Again".
TEST(NuvelEngine, OptionsBlock) {
  const ProcessResult result = Converter().Process(
      "```nvl-options\ntitle = Home\nempty=\nno equals sign\ntitle = Again\n a = b = c \n```\n"
      "text\n```NUVEL-OPTIONS\nx=y\n```",
      NVL.HTML, "doc.md");
  EXPECT_EQ(result.variables, (util::Dictionary{{"title", util::Value("Again")},
                                                {"empty", util::Value("")},
                                                {"a", util::Value("b = c")}}));
  // Only the first block is read; the second opens a block whose text starts
  // with "-OPTIONS", a list item.
  EXPECT_EQ(result.html, "\ntext\n" + Block("<ul class=\"nvl-list\" data-deployed=\"null\"><li>"
                                            "OPTIONS</li></ul><p>x=y</p>"));
  // Without its closing backticks the options block is not one.
  const ProcessResult open = Converter().Process("```nvl-options\na=b\n", NVL.HTML, "");
  EXPECT_TRUE(open.variables.empty());
}

// The options line is read in any case, the long s standing for "s". (How
// blocks open and close is shown by tests/nuvel_cases/blocks.)
TEST(NuvelEngine, OptionsInAnyCase) {
  // The options word is matched regardless of letter case. The last case shows that dropping the
  // final letter leaves no options block, so the variables stay empty.
  EXPECT_EQ(Converter().Process("```NvL-OptionS\na = 1\n```\n", NVL.HTML, "").variables,
            (util::Dictionary{{"a", util::Value("1")}}));
  EXPECT_EQ(Converter().Process("```nvl-option\xC5\xBF\nb = 2\n```\n", NVL.HTML, "").variables,
            (util::Dictionary{{"b", util::Value("2")}}));
  EXPECT_TRUE(Converter().Process("```nvl-option\nb = 2\n```\n", NVL.HTML, "").variables.empty());
}

// The document mixes a heading, a paragraph over two lines, nested and numbered lists and a second
// title style, so each of these sees CRLF line ends.
TEST(NuvelEngine, CarriageReturnLineFeedGivesTheSameHtml) {
  const std::string document =
      "intro\n```nvl\n# Title\n\nA paragraph\nof two lines with **bold**.\n\n- a\n  + b\n    "
      "- c\n- d\n\n3. x\n4. y\n\n== Two ==\n\ntext\n```\nend\n";
  std::string crlf;
  // Each '\n' becomes "\r\n", giving the same document with CRLF line ends.
  for (const char c : document) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string html = Html(document);
  std::string html_crlf = Html(crlf);
  // The text that stays as written keeps its own line ends.
  std::erase(html_crlf, '\r');
  // After every '\r' is removed, the CRLF result must equal the LF one, so the two outputs may
  // differ only in carriage returns.
  EXPECT_EQ(html_crlf, html);
}

TEST(NuvelEngine, WithoutTheHtmlBitBlocksGiveNothing) {
  // With language 0 the whole block from its opening fence to its closing fence yields nothing,
  // leaving "a\n" and "\nc", that is "a\n\nc".
  EXPECT_EQ(Html("a\n```nvl\n# T\n\n**b**\n```\nc", 0), "a\n\nc");
  Conversion conversion;
  EXPECT_EQ(Converter().Analyse(conversion, "# T\n\n**b** [x]", 0, NVL.RAW, ""), "");
}

// Two headings with the same text make the second one's id "Same-2". Each of four threads converts
// 50 times, and its last result must equal the single-threaded one, so ids must be counted per
// page and not across conversions.
TEST(NuvelEngine, ConversionsRunInParallelWithIdsPerPage) {
  const std::string document = "```nvl\n# Same\n\n# Same\n\ntext **b**\n```";
  const std::string expected = Html(document);
  EXPECT_NE(expected.find("id=\"Same-2\""), std::string::npos);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&result, &document] {
      for (int i = 0; i < 50; ++i) result = Html(document);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

// 160 stars: each inline level turns one star at each end into an italic, up to
// Nuvel::kMaxInlineNesting levels. The 160 − 2 × levels stars left stay as text inside the
// innermost italic.
TEST(NuvelEngine, DeepNestingIsKeptAsWrittenPastTheLimit) {
  // Every level of "*...*" is italic inside italic.
  const std::string stars(4 * 40, '*');
  const std::string html = Raw(stars);
  EXPECT_TRUE(html.starts_with("<p><i><i>"));
  EXPECT_TRUE(html.ends_with("</i></i></p>"));
  std::size_t levels = 0;
  // Counts the opening italic tags; each one is one nesting level.
  for (std::size_t at = html.find("<i>"); at != std::string::npos; at = html.find("<i>", at + 1)) {
    ++levels;
  }
  // Each inline level, the paragraph's own text first, holds one.
  EXPECT_EQ(levels, static_cast<std::size_t>(Nuvel::kMaxInlineNesting));
  EXPECT_NE(html.find("<i>" + std::string(stars.size() - 2 * levels, '*') + "</i>"),
            std::string::npos);
}

// A mark that wins overlaps a longer match of another module, which must
// be found again after it, and again after the next: however long the
// text, all of it is converted.
TEST(NuvelEngine, MarksOverlappingALongerMatchConvertTheWholeText) {
  // Each piece is repeated 213 and 5000 times, and the output must be its HTML piece the same
  // number of times plus the tail's HTML. With "__[[!x__" and the tail "]]", exclude could match
  // from the first "[[!" to the last "]]". The underline wins, so each piece becomes "<u>[[!x</u>"
  // and the final "]]" stays as written.
  struct Case {
    std::string_view name, piece, tail, html_piece, html_tail;
  };
  const Case cases[] = {
      {"underlines overlapping the excluded text up to the last \"]]\"", "__[[!x__", "]]",
       "<u>[[!x</u>", "]]"},
      {"bold marks overlapping the italic mark up to the end", " ** **", "", " <b> </b>", ""},
      {"bold marks overlapping italic marks that end inside them", "**x **x ", "", "<b>x </b>x ",
       ""},
      {"links ending in a backslash before marks", "abc://**\\ ", "",
       "<a href=\"abc://**\\\" target=\"_blank\" title=\"abc://**\\\" data-protocol=\"abc\">"
       "abc://**\\</a> ",
       ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t times : {213, 5'000}) {
      std::string text;
      std::string expected;
      for (std::size_t i = 0; i < times; ++i) {
        text += c.piece;
        expected += c.html_piece;
      }
      EXPECT_EQ(testing::Inline(text + std::string(c.tail)), expected + std::string(c.html_tail))
          << c.name << ", " << times << " times";
    }
  }
}

// The checker walks the engine through ChooseMatches, the converter through
// AnalyseInto: converting the matches ChooseMatches reports, in order, gives
// what Analyse gives, in every mode.
TEST(NuvelEngine, ChooseMatchesReportsWhatAnalyseConverts) {
  // The texts are one that reaches most modules, one with escapes and unpaired marks, plain text,
  // and the empty text. Each is checked in all three modes.
  const std::string_view texts[] = {
      "# Title\n\ntext **b** *i* __u__ ~~s~~ ``c`` [x] (-) {v} [[#fff]] [[!ex]] \\*x*\n"
      "- one\n- two [t](https://a.org/x)\n\n> [!note Label] q https://a.org/y a@b.org\n\n"
      "[|\n|=A|B\n|1|**2**\n|]\n\n'''js\nx < y\n'''\n\n((!image a.png \"alt\"))\n"
      "<code-sample-block>\n'''sh\nls\n'''\n</code-sample-block>\n[[@int f(a)]]\n",
      "x **y *z* __w__** [a (b) c](d e) \\**no** ** ** __[[!x__ ]]",
      "plain text without marks",
      "",
  };
  for (const int mode : {NVL.RAW, NVL.SUBITEM, NVL.SUBITEM | NVL.LINKED}) {
    for (const std::string_view text : texts) {
      Conversion chosen_conversion;
      std::string chosen;
      std::size_t done = 0;
      // The callback gets each chosen match with its [from, to) range. Ranges must be non-empty
      // and in increasing order without overlap. The text before each one is copied and the
      // module's method appends its HTML, and the result must equal what Analyse gives for the
      // same mode.
      ChooseMatches(Converter().AdmittedBy(mode), text,
                    [&](const NVLModule& module, const PatternMatch& matches, std::size_t from,
                        std::size_t to) {
                      EXPECT_LE(done, from);
                      EXPECT_LT(from, to);
                      chosen.append(text.substr(done, from - done));
                      module.method(Converter(), chosen_conversion, matches, NVL.HTML, "doc.md",
                                    chosen);
                      done = to;
                    });
      // The text after the last chosen match is copied too, as Analyse keeps it.
      chosen.append(text.substr(done));
      Conversion conversion;
      EXPECT_EQ(chosen, Converter().Analyse(conversion, text, NVL.HTML, mode, "doc.md"))
          << "mode " << mode << ": " << text;
    }
  }
}

// The engine goes on past each chosen match: a module whose pattern
// matched empty text would be chosen again and again at the same place.
TEST(NuvelEngine, NoModulePatternMatchesEmptyText) {
  // Every pattern of every module is tried, anchored at each position including the end, on short
  // texts of blanks, line ends and lone marks; no match may be empty.
  const std::string_view texts[] = {"", "a", "\n", "\r\n\r\n", " \t", "x\ny", "[(", "** _", "# ="};
  for (const std::string& key : Converter().keys) {
    for (const auto& pattern : Converter().modules.at(key).patterns) {
      for (const std::string_view text : texts) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
          re2::StringPiece match;
          if (pattern->Match(re2::StringPiece(text.data(), text.size()), at, text.size(),
                             RE2::ANCHOR_START, &match, 1)) {
            EXPECT_FALSE(match.empty()) << key << " at " << at << " of \"" << text << "\"";
          }
        }
      }
    }
  }
}

// The first pattern finds an opening tag in any letter case and captures its attributes, and the
// second finds the closing tag. The match runs from the opening tag to the first closing tag after
// it, not the last. Group 1 holds the attributes, group 2 the text between, and Span[0] and
// Span[1] the offsets of the whole match.
TEST(NuvelEngine, PairedTagPatternMethod) {
  CompiledPatterns patterns;
  patterns.emplace_back("(?i)<code\\-sample\\-block([^>]*)>");
  patterns.emplace_back("(?i)<\\/code\\-sample\\-block>");
  const std::string_view data =
      "x <CODE-SAMPLE-BLOCK class=\"a\">in</code-sample-block> y </code-sample-block>";
  const PatternMatch match = PairedTagPatternMethod(data, patterns);
  ASSERT_TRUE(match.Ok);
  EXPECT_EQ(match.Groups[0], "<CODE-SAMPLE-BLOCK class=\"a\">in</code-sample-block>");
  EXPECT_EQ(match.Groups[1], " class=\"a\"");
  EXPECT_EQ(match.Groups[2], "in");
  EXPECT_EQ(data.substr(match.Span[0], match.Span[1] - match.Span[0]), match.Groups[0]);
  // An opening tag with no closing one, or a closing tag alone, gives no match.
  EXPECT_FALSE(PairedTagPatternMethod("<code-sample-block>open", patterns).Ok);
  EXPECT_FALSE(PairedTagPatternMethod("</code-sample-block>", patterns).Ok);
}

}  // namespace
}  // namespace zel::nuvel
