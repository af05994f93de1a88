#include "nuvel/code_blocks.hpp"

#include <gtest/gtest.h>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;
using testing::Raw;

const RE2& CodeBlockPattern() {
  return *Converter().modules.at("code_block").patterns.front();
}

// The whole box a code block gives, built from its parts.
std::string Box(std::string_view type, std::size_t characters, int lines,
                std::string_view escaped_body) {
  std::string html = "<div class=\"nvl-code-block\" data-type=\"" + std::string(type) +
                     "\" data-processed=\"false\"><ul class=\"data\"><li><span data-icon=\"" +
                     std::string(type) + "\"></span></li>" +
                     code_block_data("type", type, NVL.HTML) +
                     code_block_data("characters", std::to_string(characters), NVL.HTML) +
                     code_block_data("lines", std::to_string(lines), NVL.HTML) +
                     "</ul><div class=\"code\"><ol class=\"lines\">";
  for (int i = 0; i < lines; ++i) html += "<li></li>";
  return html + "</ol><pre class=\"content\">" + std::string(escaped_body) + "</pre></div></div>";
}

TEST(NuvelCodeBlock, DataItem) {
  EXPECT_EQ(code_block_data("lines", "3", NVL.HTML),
            "<li data-i18n=\"lines\" data-i18n-without=\"true\" title=\"lines\"><span "
            "data-icon=\"lines\"></span><span data-i18n=\"lines\">lines</span><span "
            "class=\"value\">3</span></li>");
  EXPECT_EQ(code_block_data("lines", "3", 0), "");
}

TEST(NuvelCodeBlock, SixFences) {
  struct Case {
    std::string_view name, document, type, body;
  };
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
    EXPECT_EQ(match.Groups.size(), 16u) << c.name;
    const CodeBlockData data = GetCodeBlockData(match);
    EXPECT_EQ(data.type, c.type) << c.name;
    EXPECT_EQ(data.body, c.body) << c.name;
  }
  // A fence opens only at the start of a line.
  EXPECT_FALSE(Patterns.Match("x ```sh\nls\n```", CodeBlockPattern()).Ok);
}

TEST(NuvelCodeBlock, Boxes) {
  struct Case {
    std::string_view name, document;
    std::string html;
  };
  const Case cases[] = {
      {"type in lower case; bytes and lines counted", "```Python\nprint(1)\n```",
       Box("python", 10, 1, "\nprint(1)\n")},
      {"no info line", "```\nx\n```", Box("unamed", 3, 1, "\nx\n")},
      {"trailing blanks of the info line stay", "```js  \na\nb\n```",
       Box("js  ", 5, 2, "\na\nb\n")},
      {"CR LF counts once; bytes count both", "'''c\r\na\r\nb\r\n'''",
       Box("c", 8, 2, "\r\na\r\nb\r\n")},
      {"lone CR breaks lines", "'''c\ra\rb\r'''", Box("c", 5, 2, "\ra\rb\r")},
      {"special characters escaped, quotes kept", "\"\"\"html\n<a href=\"x\">&</a>\n\"\"\"",
       Box("html", 19, 1, "\n&lt;a href=\"x\"&gt;&amp;&lt;/a&gt;\n")},
      {"bytes, not characters", "```txt\n\xC3\xA9\n```", Box("txt", 4, 1, "\n\xC3\xA9\n")},
      {"a body without line break shows no lines", "```abc```", Box("abc", 0, 0, "")},
      {"an empty block", "``````", "UNKNOWN_BLOCK"},
      {"an empty block of spaced fences", "` ` `` ` `", "UNKNOWN_BLOCK"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raw(c.document), c.html) << c.name;
  Conversion conversion;
  EXPECT_EQ(Converter().Analyse(conversion, "```sh\nls\n```", 0, NVL.RAW, ""), "");
}

TEST(NuvelCodeBlock, InsideABlockFencedWithBackquotesUseAnotherFence) {
  const std::string html =
      Converter().Process("```nvl\n'''sh\nls\n'''\n```\nafter", NVL.HTML, "doc.md").html;
  EXPECT_EQ(html, testing::Block("\n" + Box("sh", 4, 1, "\nls\n") + "\n") + "\nafter");
}

std::string SampleStart(std::string_view classes, std::string_view attributes) {
  return "<div class=\"" + std::string(classes) + "\"" + std::string(attributes) +
         " data-processed=\"false\"><nav class=\"languages\"><ul>";
}

std::string LanguageItem(std::string_view type) {
  const std::string t(type);
  return "<li data-language=\"" + t + "\" data-i18n=\"" + t + "\" title=\"" + t +
         "\" data-selected=\"true\">" + t + "</li>";
}

TEST(NuvelCodeSampleBlock, Boxes) {
  struct Case {
    std::string_view name, document;
    std::string html;
  };
  const Case cases[] = {
      {"two languages, text between dropped",
       "<code-sample-block>\n```PHP\n<?php\n```\nsome text\n'''js\nx\n'''\n</code-sample-block>",
       SampleStart("nvl-code-sample-block", "") + LanguageItem("php") + LanguageItem("js") +
           "</ul></nav><div class=\"content\">" + Box("php", 7, 1, "\n&lt;?php\n") +
           Box("js", 3, 1, "\nx\n") + "</div></div>"},
      {"tag in any case", "<CODE-SAMPLE-BLOCK>\n```sh\nls\n```\n</Code-Sample-Block>",
       SampleStart("nvl-code-sample-block", "") + LanguageItem("sh") +
           "</ul></nav><div class=\"content\">" + Box("sh", 4, 1, "\nls\n") + "</div></div>"},
      {"own classes, attribute written again",
       "<code-sample-block class=\" a  b \" id=\"s\"></code-sample-block>",
       SampleStart("a b", " class=\" a  b \" id=\"s\"") +
           "</ul></nav><div class=\"content\"></div></div>"},
      {"a class of blanks is one empty name",
       "<code-sample-block class=\"   \"></code-sample-block>",
       SampleStart("", " class=\"   \"") + "</ul></nav><div class=\"content\"></div></div>"},
      {"data-class is no class attribute",
       "<code-sample-block data-class=\"x\"></code-sample-block>",
       SampleStart("nvl-code-sample-block", " data-class=\"x\"") +
           "</ul></nav><div class=\"content\"></div></div>"},
      {"an empty block inside", "<code-sample-block>``````</code-sample-block>",
       SampleStart("nvl-code-sample-block", "") + LanguageItem("") +
           "</ul></nav><div class=\"content\">UNKNOWN_BLOCK</div></div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raw(c.document), c.html) << c.name;
}

TEST(NuvelCodeSampleBlock, TheFirstClosingTagEndsItAndAnUnclosedOneIsText) {
  const std::string html = Raw("<code-sample-block>a</code-sample-block>b</code-sample-block>");
  EXPECT_TRUE(html.starts_with(SampleStart("nvl-code-sample-block", "") +
                               "</ul></nav><div class=\"content\"></div></div>"))
      << html;
  EXPECT_EQ(Raw("<code-sample-block>a"), "<p><code-sample-block>a</p>");
}

}  // namespace
}  // namespace zel::nuvel
