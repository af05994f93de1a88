/*
 * Tests the Nuvel checker, which reads pages the way the converter does and reports each place
 * where the text converts into something other than what it seems to say. Each trap case pairs a
 * document with its exact warnings and with a piece of the converter's own HTML, so every message
 * is held to what conversion really produces. A second table lists the writings the messages
 * recommend, together with look-alike Nuvel forms; these must convert as meant and draw no
 * warning. Further tests check that reported places are those of the file as written, that
 * includes are followed by the converter's path, cycle and depth rules, and how DocumentsIn
 * gathers files from folders.
 */
#include "nuvel/check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/choices.hpp"
#include "nuvel_test_support.hpp"
#include "support/temp_folder.hpp"

namespace zel::nuvel {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using testing::Converter;

// The warnings for one page, each as the command prints it.
std::vector<std::string> Check(std::string_view text, std::string_view file = "page.md") {
  // Keeps each warning's printed text in the order CheckDocuments returns them, so the tests
  // compare the whole list, order included.
  std::vector<std::string> lines;
  // A single document checked under the given file name, so by default every warning starts with
  // "page.md:".
  for (const CheckWarning& warning :
       CheckDocuments(Converter(), {{std::string(file), std::string(text)}})) {
    lines.push_back(warning.Text());
  }
  return lines;
}

std::string Converted(std::string_view text, std::string_view file = "page.md") {
  // Uses the same converter as the checker. The file name is passed on, and the include test
  // relies on it to resolve relative include paths.
  return Converter().Process(text, NVL.HTML, file).html;
}

// One trap: a label shown on failure, the document, and every warning expected for it, in order.
struct Case {
  std::string_view name;
  std::string_view document;
  std::vector<std::string> warnings;
  // A piece of what the converter makes of the document, which shows that
  // the warning says what it does ("" when there is nothing to show).
  std::string_view converted;
};

// Each trap, with the exact message, and the converter's own output that
// the message describes: a message can only claim what the converter does.
TEST(NuvelCheck, EachTrapIsReportedAsTheConverterReadsIt) {
  const Case cases[] = {
      {"a Markdown link links to the first word of its text",
       "```nvl\nSee [the docs](/docs) now.\n```\n",
       {"page.md:2:5: warning: \"[the docs](/docs)\" links to \"the\" with the text \"docs\", and "
        "\"(/docs)\" is not part of the link (write \"[/docs the docs]\")"},
       "See <a href=\"the\" target=\"_self\" title=\"docs\" data-protocol=\"http\">docs</a>(/docs) "
       "now."},
      {"a Markdown link of one word links to that word",
       "```nvl\n[Docs](https://example.com/docs)\n```\n",
       {"page.md:2:1: warning: \"[Docs](https://example.com/docs)\" links to \"Docs\", and "
        "\"(https://example.com/docs)\" is not part of the link (write "
        "\"[https://example.com/docs Docs]\")"},
       "<a href=\"Docs\" target=\"_self\" title=\"Docs\" data-protocol=\"http\">Docs</a>("},
      {"a Markdown image is a link",
       "```nvl\n![a cat](cat.png)\n```\n",
       {"page.md:2:1: warning: \"![a cat](cat.png)\" is no image: it links to \"a\" with the text "
        "\"cat\" (write ((!image cat.png \"a cat\")))"},
       "<p>!<a href=\"a\" target=\"_self\" title=\"cat\" "
       "data-protocol=\"http\">cat</a>(cat.png)</p>"},
      {"Markdown links inside list items, bold text and table head cells",
       "```nvl\n- see **[a b](/c)**\n\n[|\n|^x|[d e](/f)\n|]\n```\n",
       {"page.md:2:9: warning: \"[a b](/c)\" links to \"a\" with the text \"b\", and \"(/c)\" is "
        "not "
        "part of the link (write \"[/c a b]\")",
        "page.md:5:5: warning: \"[d e](/f)\" links to \"d\" with the text \"e\", and \"(/f)\" is "
        "not "
        "part of the link (write \"[/f d e]\")"},
       "<th><a href=\"d\" target=\"_self\" title=\"e\" data-protocol=\"http\">e</a>(/f)</th>"},
      {"bold at the start of a line is a nested list item",
       "```nvl\n**Bold** start\nmore\n```\n",
       {"page.md:2:1: warning: the line \"**Bold** start\" becomes a list item reading \"Bold** "
        "start\" (start the line with a space)"},
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li><ul class=\"nvl-list\" "
       "data-deployed=\"true\" data-list-unprocessed=\"true\"><li>Bold** "
       "start</li></ul></li></ul>"},
      {"italic at the start of a line is a list item",
       "```nvl\n*italic* start\n```\n",
       {"page.md:2:1: warning: the line \"*italic* start\" becomes a list item reading \"italic* "
        "start\" (start the line with a space)"},
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li>italic* start</li></ul>"},
      {"a decimal number at the start of a line is a numbered item",
       "```nvl\n1.5 million people\n```\n",
       {"page.md:2:1: warning: the line \"1.5 million people\" becomes an item of a numbered list "
        "reading \"5 million people\" (start the line with a space)"},
       "<ol class=\"nvl-list\" start=\"1\" data-deployed=\"null\"><li>5 million people</li></ol>"},
      {"bold on the line after a list item nests in the list",
       "```nvl\n- a\n**Note** x\n```\n",
       {"page.md:3:1: warning: the line \"**Note** x\" becomes a list item reading \"Note** x\" "
        "(leave an empty line before it, and start it with a space)"},
       "<li>a<ul class=\"nvl-list\" data-deployed=\"false\" "
       "data-list-unprocessed=\"true\"><li>Note** "
       "x</li></ul></li>"},
      {"a title on the last line of a block is a numbered item",
       "```nvl\nText\n\n# Next part\n\n\n```\n",
       {"page.md:4:1: warning: \"# Next part\" is the last line of its block, so it becomes an "
        "item "
        "of a numbered list, not a title (a title needs an empty line after it within its block: "
        "put the text that follows it in the same block)"},
       "<ol class=\"nvl-list\" data-deployed=\"null\"><li>Next part</li></ol>"},
      {"a title with text right under it is a numbered item",
       "```nvl\n## Title\nText under it\n```\n",
       {"page.md:2:1: warning: \"## Title\" becomes an item of a numbered list, not a title, "
        "because no empty line follows it (leave an empty line after it)"},
       "<li>Title</li></ol></li></ol><p>Text under it</p>"},
      {"a title written with equals signs on the last line is a paragraph",
       "```nvl\n== Title ==\n```\n",
       {"page.md:2:1: warning: \"== Title ==\" is the last line of its block, so it becomes a line "
        "of a paragraph, not a title (a title needs an empty line after it within its block: put "
        "the text that follows it in the same block)"},
       "<p>== Title ==</p>"},
      {"a list right after a paragraph is part of the paragraph",
       "```nvl\nIntro:\n- a\n- b\n```\n",
       {"page.md:3:1: warning: this list is read as part of the paragraph above, not as a list "
        "(leave an empty line before it)"},
       "<p>Intro:\n- a\n- b</p>"},
      {"a title right after a paragraph is part of the paragraph",
       "```nvl\nText\n# Title\n\nmore\n```\n",
       {"page.md:3:1: warning: \"# Title\" is read as part of the paragraph above, not as a title "
        "(leave an empty line before it)"},
       "<p>Text\n# Title</p>"},
      {"a code block, a quote and a table right after a paragraph are part of it",
       "```nvl\nText\n'''python\nx = 1\n'''\n[|\n|a\n|]\n> q\n```\n",
       {"page.md:3:1: warning: this code block is read as part of the paragraph above: its fences "
        "and code become text of it (leave an empty line before it)",
        "page.md:6:1: warning: this table is read as part of the paragraph above, not as a table "
        "(leave an empty line before it)",
        "page.md:9:1: warning: this quote is read as part of the paragraph above, not as a quote "
        "(leave an empty line before it)"},
       // One paragraph holds them all (the table's bars even make a link).
       "<p>Text\n'''python\nx = 1\n'''\n<a href=\"|\n|a\n|\" target=\"_self\" title=\"|\n|a\n|\" "
       "data-protocol=\"http\">|\n|a\n|</a>\n> q</p>"},
      {"an include right after a paragraph is part of it",
       "```nvl\nText\n[[include part.md]]\n```\n",
       {"page.md:3:1: warning: \"[[include part.md]]\" is read as part of the paragraph above, not "
        "as an include (leave an empty line before it)"},
       "<p>Text\n<a href=\"[include\""},
      {"a quote's further lines keep their \">\"",
       "```nvl\n> first\n> second\n```\n",
       {"page.md:3:1: warning: the \">\" that starts this line stays in the quote's text (write "
        "the "
        "quote's further lines without \">\")"},
       "<div class=\"text\">first\n> second\n</div>"},
      {"a code block fenced like its block closes the block",
       "```nvl\ntext\n```python\nx = 1\n```\nmore\n```\n",
       {"page.md:3:1: warning: \"```python\" closes the Nuvel block opened at line 1, so the code "
        "and the lines after it are copied to the page unconverted (fence code blocks inside this "
        "block with ''' or \"\"\")"},
       "<p>text</p><div class=\"nvl-process-and-loaded\"></div></div>python\nx = 1\n```\nmore"},
      {"a code block without a language, fenced like its block, closes the block",
       "\"\"\"nvl\ntext\n\n\"\"\"\ncode\n\"\"\"\n",
       {"page.md:4:1: warning: \"\"\"\"\" closes the Nuvel block opened at line 1, and the lines "
        "after it, with the \"\"\"\"\" at line 6, are copied to the page unconverted (fence code "
        "blocks inside this block with ''' or ```)"},
       "<p>text</p><div class=\"nvl-process-and-loaded\"></div></div>\ncode\n\"\"\"\n"},
      {"an opener closes a block left open",
       "```nvl\nA\n```nvl\nB\n```\n",
       {"page.md:3:1: warning: \"```nvl\" opens no block: it closes the Nuvel block opened at line "
        "1, and the lines after it are copied to the page unconverted (close the block above with "
        "a line \"```\" first)"},
       "</div>nvl\nB\n```\n"},
      {"names with double underscores are underlined, in inline code too",
       "```nvl\nCall snake_case__names__ or ``my__var__``, not __init__.\n```\n",
       {"page.md:2:6: warning: in \"snake_case__names__\", \"__names__\" becomes an underlined "
        "\"names\" (write [[!snake_case__names__]] to keep it as written)",
        "page.md:2:31: warning: in \"my__var__\", \"__var__\" becomes an underlined \"var\" (write "
        "[[!my__var__]] to keep it as written)"},
       "Call snake_case<u>names</u> or <code>my<u>var</u></code>, not <u>init</u>."},
      {"a block never closed runs to the end of the file",
       "text\n```nvl\n# Title\n\nbody\n",
       {"page.md:2:1: warning: the Nuvel block opened here is never closed, so it runs to the end "
        "of the file (close it with a line \"```\")"},
       "<p>body</p><div class=\"nvl-process-and-loaded\"></div></div>"},
      {"a fence written with a space is closed only by the same fence",
       "``` nvl\ntext\n```\n",
       {"page.md:1:1: warning: the Nuvel block opened here is never closed, so it runs to the end "
        "of the file (close it with a line that starts with \"``` \": the fence as this line "
        "writes it, its space included)",
        "page.md:3:1: warning: this \"```\" fence is never closed, so the code block is read as "
        "ordinary text (close it with a line that starts with \"```\")"},
       "<p>text\n```</p>"},
      {"a comment block never closed",
       "<!-- [[nvl]] -->\ntext\n",
       {"page.md:1:1: warning: the Nuvel block opened here is never closed, so it runs to the end "
        "of the file (close it with a line \"<!-- [[nvl]] -->\")"},
       "<p>text</p><div class=\"nvl-process-and-loaded\"></div></div>"},
      {"a code fence never closed is text",
       "```nvl\n# Code\n\n'''python\nx = 1\n\nmore\n```\n",
       {"page.md:4:1: warning: this \"'''\" fence is never closed, so the code block is read as "
        "ordinary text (close it with a line that starts with \"'''\")"},
       "<p>'''python\nx = 1</p>"},
      {"a document without a Nuvel block",
       "```nvl-options\ntitle = x\n```\n# Not converted\n",
       {"page.md:1:1: warning: no Nuvel block: the whole file is copied to the page unconverted "
        "(put the Nuvel text between a line \"```nvl\" and a line \"```\")"},
       "\n# Not converted\n"},
  };
  // Each case runs two checks: the exact warning list, and that the converted HTML contains the
  // fragment. On failure the full HTML is printed, so the actual conversion can be compared with
  // the message.
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.document), c.warnings) << c.name;
    // An empty fragment would always be found, so for such a case only the warnings would be
    // checked.
    EXPECT_NE(Converted(c.document).find(c.converted), std::string::npos) << c.name << "\n"
                                                                          << Converted(c.document);
  }
}

// What the messages advise converts as it should, and draws no warning;
// so do Nuvel's own forms that look like the traps.
TEST(NuvelCheck, WritingsThatAreMeantPassClean) {
  // A writing meant as written, with a piece its conversion must contain.
  struct Meant {
    std::string_view name, document, converted;
  };
  // Besides the advised forms, this holds look-alikes the converter treats as meant: "#" lines
  // forming a numbered list, prose lines starting with "--", and traps placed inside a code block
  // or outside any block.
  const Meant cases[] = {
      {"a link with the target first", "```nvl\nSee [/docs the docs] now.\n```\n",
       "<a href=\"/docs\" target=\"_self\" title=\"the docs\" data-protocol=\"http\">the docs</a>"},
      {"a link with a title after the target", "```nvl\n[the docs](/docs The docs)\n```\n",
       "<a href=\"/docs\" target=\"_self\" title=\"The docs\" data-protocol=\"http\">the docs</a>"},
      {"an image", "```nvl\n((!image cat.png \"a cat\"))\n```\n",
       "<img src=\"cat.png\" title=\"a cat\" alt=\"a cat\" />"},
      {"bold after a space at the start of a line", "```nvl\nIntro\n\n **Bold** start\n```\n",
       "<p><b>Bold</b> start</p>"},
      {"bold after a list and an empty line", "```nvl\n- a\n\n **Note** x\n```\n",
       "</ul>\n<p><b>Note</b> x</p>"},
      {"bold further down a paragraph", "```nvl\nText\n**Bold** too\n```\n",
       "<p>Text\n<b>Bold</b> too</p>"},
      {"a title with an empty line and text after it", "```nvl\n# Title\n\nText\n```\n",
       "<h1 class=\"nvl-title\" id=\"Title\""},
      {"a list of \"#\" items", "```nvl\n# one\n# two\n```\n",
       "<ol class=\"nvl-list\" data-deployed=\"null\"><li>one</li><li>two</li></ol>"},
      {"a list after an empty line", "```nvl\nIntro:\n\n- a\n- b\n```\n",
       "<ul class=\"nvl-list\" data-deployed=\"null\"><li>a</li><li>b</li></ul>"},
      {"prose lines that begin like list marks", "```nvl\nIt ended\n-- so it seemed.\n```\n",
       "<p>It ended\n-- so it seemed.</p>"},
      {"an excluded name", "```nvl\n[[!snake_case__names__]]\n```\n",
       "<span class=\"nvl-excluded\">snake_case__names__</span>"},
      {"underlined text", "```nvl\nAn __underlined__ word.\n```\n", "An <u>underlined</u> word."},
      {"a code block fenced otherwise than its block", "```nvl\n'''python\nx = 1\n'''\n```\n",
       "<div class=\"nvl-code-block\" data-type=\"python\""},
      {"Markdown traps inside a code block", "```nvl\n'''md\n**Bold** [a](b)\n'''\n```\n",
       "**Bold** [a](b)"},
      {"Markdown traps outside the blocks", "**Bold** [a](b)\n```nvl\nok\n```\n",
       "**Bold** [a](b)\n"},
      {"a quote's further lines without \">\"", "```nvl\n> first\nsecond\n```\n",
       "<div class=\"text\">first\nsecond\n</div>"},
      {"a block opened and closed with a spaced fence", "``` nvl\ntext\n``` \n", "<p>text</p>"},
      {"two comment openers", "<!-- [[nvl]] -->\ntext\n<!-- [[nvl]] -->\n", "<p>text</p>"},
  };
  for (const Meant& c : cases) {
    // Comparing against an empty vector means that not even one warning is allowed.
    EXPECT_EQ(Check(c.document), std::vector<std::string>()) << c.name;
    EXPECT_NE(Converted(c.document).find(c.converted), std::string::npos) << c.name << "\n"
                                                                          << Converted(c.document);
  }
}

// Lines and columns are those of the file as written, through everything
// the converter changes before it reads a block: the options block taken
// out, the block's indentation, invalid UTF-8, "\r\n" line ends, a head
// row's mark.
TEST(NuvelCheck, PlacesAreThoseOfTheFileAsWritten) {
  // Each case must give exactly one warning, and only its start (file, line, column and quoted
  // text) is compared.
  const struct {
    std::string_view name, document, warning;
  } cases[] = {
      {"after an options block", "```nvl-options\ntitle = x\n```\n```nvl\n[a b](/c)\n```\n",
       "page.md:5:1: warning: \"[a b](/c)\""},
      {"in an indented block", "<div>\n  ```nvl\n    Text\n    [a b](/c)\n  ```\n</div>\n",
       "page.md:4:5: warning: \"[a b](/c)\""},
      {"after invalid UTF-8", "```nvl\n\xE9t\xE9 [a b](/c)\n```\n",
       "page.md:2:5: warning: \"[a b](/c)\""},
      {"after \"\\r\\n\" and lone \"\\r\" line ends", "```nvl\r\nText\r\rx [a b](/c)\r\n```\r\n",
       "page.md:4:3: warning: \"[a b](/c)\""},
      {"in a head row", "```nvl\n[|\n|^Head [a b](/c)\n|]\n```\n",
       "page.md:3:8: warning: \"[a b](/c)\""},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> warnings = Check(c.document);
    // ASSERT ends the test at the first case with a different count, so warnings[0] is never read
    // from an empty list.
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_TRUE(warnings[0].starts_with(c.warning)) << c.name << ": " << warnings[0];
  }
}

// Includes are followed as the converter follows them: from the including
// file's folder, with its cycle and depth bounds. What an included file
// holds is reported in that file, once however often it is met.
TEST(NuvelCheck, IncludesAreFollowedAsTheConverterFollowsThem) {
  // Real files in a temporary folder, so both the checker and the converter have paths to resolve
  // and files to read.
  TempFolder folder;
  // In order, the page includes a missing file, a folder, the same text file twice, and a page
  // that includes this page back.
  const std::string page_text =
      "```nvl\n[[include parts/missing.md]]\n\n[[include parts]]\n\n[[include "
      "parts/text.md]]\n\n[[include parts/text.md]]\n\n[[include parts/loop.n.md]]\n```\n";
  const std::string included_text = "Included as Nuvel text:\n\n**Bold** here\n";
  folder.Write("page.n.md", page_text);
  folder.Write("parts/text.md", included_text);
  folder.Write("parts/loop.n.md", "```nvl\n[[include ../page.n.md]]\n```\n");
  // The text file is also given as a document of its own, yet its trap must appear only once in
  // the list.
  const std::vector<CheckWarning> warnings = CheckDocuments(
      Converter(),
      {{folder.Path("page.n.md"), page_text}, {folder.Path("parts/text.md"), included_text}});
  std::vector<std::string> lines;
  for (const CheckWarning& warning : warnings) lines.push_back(warning.Text());
  // The expected texts are built from the full paths, since warnings name files by the paths they
  // were given or resolved to.
  const std::string page = folder.Path("page.n.md");
  const std::string parts = folder.Path("parts");
  // The order follows the page: the missing file, the folder, the text file's trap (once, though
  // it is met twice and also listed), then the cycle. The cycle is reported in loop.n.md, where
  // the closing include is written, and its message spells out the chain of files.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                page + ":2:1: warning: \"[[include parts/missing.md]]\" names no file (\"" + parts +
                    "/missing.md\" does not exist), so the include shows only its link "
                    "(correct the path: it is taken from the folder of the including file)",
                page + ":4:1: warning: \"[[include parts]]\" names a folder (\"" + parts +
                    "\"), so the include shows only its link (name a file)",
                // The text file is no page: it needs no block, and its
                // trap is reported once, where it is written.
                parts + "/text.md:3:1: warning: the line \"**Bold** here\" becomes a list item "
                        "reading \"Bold** here\" (start the line with a space)",
                parts +
                    "/loop.n.md:2:1: warning: \"[[include ../page.n.md]]\" comes back to a "
                    "file that is already being included (" +
                    page + " -> " + parts + "/loop.n.md -> " + page +
                    "), so the include shows only its link (remove the include that closes "
                    "the circle)",
            }));
  // The converter gives those includes their links and nothing else.
  const std::string html = Converted(page_text, page);
  // The missing include becomes a section marked data-include="false" that holds only a link to
  // the path as written.
  EXPECT_NE(html.find("data-path=\"parts/missing.md\" data-include=\"false\"><div class=\"link\">"
                      "<a href=\"parts/missing.md\" target=\"_self\" title=\"parts/missing.md\">"
                      "parts/missing.md</a></div></section>"),
            std::string::npos);
  // The include that closes the circle is marked data-include="true", yet its section holds only
  // the link.
  EXPECT_NE(html.find("data-path=\"../page.n.md\" data-include=\"true\"><div class=\"link\"><a "
                      "href=\"../page.n.md\" target=\"_self\" title=\"../page.n.md\">../page.n.md"
                      "</a></div></section>"),
            std::string::npos);
}

TEST(NuvelCheck, IncludesNestedPastTheDepthBoundGetNothing) {
  TempFolder folder;
  // The page, then 0.md, 1.md, ...: the include of depth.md is one too deep.
  const std::size_t depth = NVL_CHOICES.max_include_depth;
  // There is one more file than the bound, so the last include, the one of depth.md, is the one
  // that goes too deep. With a bound of 16, the files are 0.md to 16.md and the warning falls in
  // 15.md.
  const std::size_t files = depth + 1;
  for (std::size_t i = 0; i < files; ++i) {
    folder.Write(std::to_string(i) + ".md",
                 i + 1 < files ? "[[include " + std::to_string(i + 1) + ".md]]\n" : "end\n");
  }
  const std::string page = "```nvl\n[[include 0.md]]\n```\n";
  folder.Write("page.n.md", page);
  std::vector<std::string> lines;
  for (const CheckWarning& warning :
       CheckDocuments(Converter(), {{folder.Path("page.n.md"), page}})) {
    lines.push_back(warning.Text());
  }
  // The message states the bound as "16", so this expectation matches only while max_include_depth
  // is 16.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       folder.Path(std::to_string(depth - 1) + ".md") +
                       ":1:1: warning: \"[[include " + std::to_string(depth) +
                       ".md]]\" is nested more than 16 includes deep, so the include shows only "
                       "its link (include it from a shallower file)"}));
  // "end" must be absent from the page's HTML: the contents of the file past the bound are never
  // put in.
  EXPECT_EQ(Converted(page, folder.Path("page.n.md")).find("end"), std::string::npos);
}

// DocumentsIn takes files and folders, walks the folders for .md files and fills errors for
// folders that give none.
TEST(NuvelCheck, DocumentsAreFoundInFoldersInSortedOrder) {
  TempFolder folder;
  // Only names ending in ".md" count, ".n.md" included. "a.txt", "c.md.txt" and the upper-case
  // "a/y.MD" are not picked up from the folder walk.
  for (const char* file : {"b.md", "a/z.n.md", "a/b/c.md", "a.txt", "c.md.txt", "a/y.MD"}) {
    folder.Write(file, "```nvl\nx\n```\n");
  }
  // An empty folder, named directly below, must produce an error.
  fs::create_directories(folder.Path("empty"));
  // A link to a folder is not followed: it could lead back up.
  fs::create_directory_symlink(folder.Path("a"), folder.Path("link"));
  std::vector<std::string> errors;
  // Three arguments are given: the root folder, one file named directly, and the empty folder.
  const std::vector<std::string> found =
      DocumentsIn({folder.Path(), folder.Path("a.txt"), folder.Path("empty")}, errors);
  // Results follow the order of the arguments, and each folder's files come sorted by path
  // ("a/b/c.md" before "a/z.n.md" before "b.md"). "a.txt" is kept because it was named directly,
  // though its extension would exclude it from a folder walk.
  EXPECT_EQ(found, (std::vector<std::string>{folder.Path("a/b/c.md"), folder.Path("a/z.n.md"),
                                             folder.Path("b.md"), folder.Path("a.txt")}));
  // Only the empty folder is reported; a named file that does not end in .md draws no error.
  EXPECT_EQ(errors, std::vector<std::string>{folder.Path("empty") + " holds no .md file"});
}

}  // namespace
}  // namespace zel::nuvel
