/*
 * Tests the code block module: the data item helper, the six fence forms the pattern accepts, and
 * what GetCodeBlockData takes from a match. It also checks that nothing is produced without the
 * HTML bit and where a code sample block ends. CodeBlockPattern takes the first pattern of the
 * converter's "code_block" module, so the tests run the same expression the converter uses.
 */
#include "nuvel/code_blocks.hpp"

#include <gtest/gtest.h>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;
using testing::Raw;

const RE2& CodeBlockPattern() {
  // at() throws if the converter has no "code_block" module, and the pattern list must not be
  // empty.
  return *Converter().modules.at("code_block").patterns.front();
}

TEST(NuvelCodeBlock, DataItem) {
  EXPECT_EQ(code_block_data("lines", "3", NVL.HTML),
            "<li data-i18n=\"lines\" data-i18n-without=\"true\" title=\"lines\"><span "
            "data-icon=\"lines\"></span><span data-i18n=\"lines\">lines</span><span "
            "class=\"value\">3</span></li>");
  // A zero output value gives an empty string: the item is produced only when NVL.HTML is set.
  EXPECT_EQ(code_block_data("lines", "3", 0), "");
}

TEST(NuvelCodeBlock, SixFences) {
  struct Case {
    std::string_view name, document, type, body;
  };
  // The type comes out lower-cased ("Text" gives "text"). The body keeps the newline after the
  // type, and the newline before the closing fence when there is one. The last case closes on
  // "end```", which is mid-line, so its body ends in "end".
  const Case cases[] = {
      {"three double quotes", "\"\"\"sh\nls\n\"\"\"", "sh", "\nls\n"},
      {"spaced double quotes", "\" \" \"sh\nls \"a\"\n\" \" \"", "sh", "\nls \"a\"\n"},
      {"three apostrophes", "'''sh\nls\n'''", "sh", "\nls\n"},
      {"spaced apostrophes", "' ' 'sh\nls\n' ' '", "sh", "\nls\n"},
      {"three backquotes", "```sh\nls\n```", "sh", "\nls\n"},
      {"spaced backquotes", "` ` `sh\nls\n` ` `", "sh", "\nls\n"},
      {"closing fence anywhere, inner pairs kept", "```Text\na `` b\nend```", "text",
       "\na `` b\nend"},
  };
  for (const Case& c : cases) {
    const PatternMatch match = Patterns.Match(c.document, CodeBlockPattern());
    ASSERT_TRUE(match.Ok) << c.name;
    // The match has 16 groups whichever of the six fences opened the block.
    EXPECT_EQ(match.Groups.size(), 16u) << c.name;
    const CodeBlockData data = GetCodeBlockData(match);
    EXPECT_EQ(data.type, c.type) << c.name;
    EXPECT_EQ(data.body, c.body) << c.name;
  }
  // A fence opens only at the start of a line.
  EXPECT_FALSE(Patterns.Match("x ```sh\nls\n```", CodeBlockPattern()).Ok);
}

// The boxes themselves are examples in tests/nuvel_cases/code-blocks.
TEST(NuvelCodeBlock, WithoutTheHtmlBitGivesNothing) {
  Conversion conversion;
  // With NVL.RAW and no HTML bit, Analyse returns an empty string even for a complete code block.
  EXPECT_EQ(Converter().Analyse(conversion, "```sh\nls\n```", 0, NVL.RAW, ""), "");
}

// The HTML that opens a code sample block, up to its open languages list.
std::string SampleStart(std::string_view classes, std::string_view attributes) {
  return "<div class=\"" + std::string(classes) + "\"" + std::string(attributes) +
         " data-processed=\"false\"><nav class=\"languages\"><ul>";
}

TEST(NuvelCodeSampleBlock, TheFirstClosingTagEndsIt) {
  const std::string html = Raw("<code-sample-block>a</code-sample-block>b</code-sample-block>");
  // The languages list and the content div close at the first closing tag, which leaves the later
  // "b</code-sample-block>" outside the block.
  EXPECT_TRUE(html.starts_with(SampleStart("nvl-code-sample-block", "") +
                               "</ul></nav><div class=\"content\"></div></div>"))
      << html;
}

}  // namespace
}  // namespace zel::nuvel
