/*
 * Tests the helpers that find a path's folder and read files, the include mark that inserts other
 * files into a page, and the media mark's HTML. Each include test writes files into a TempFolder,
 * converts a page with Converter().Process in NVL.HTML mode and the page's own path, and compares
 * the HTML with strings built by Section and Block. Includes resolve against the folder of the
 * file that holds them. The cycle, depth, count, byte and refusal cases show where an include
 * keeps only its link, with no content.
 */
#include "nuvel/include_media.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "nuvel/choices.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"
#include "support/temp_folder.hpp"

namespace zel::nuvel {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using testing::Block;
using testing::Converter;

// Expected wrapper for one include: the path exactly as written in the mark, used as data-path,
// href, title and link text, then the content. data-include is "false" for a missing or refused
// file and "true" otherwise, even when the content is empty (a folder, a blocked cycle, a file
// past the byte total). For example, Section("a.md", false, "") is a section with
// data-include="false" and only its link.
std::string Section(std::string_view relative, bool included, std::string_view content) {
  const std::string r(relative);
  return "<section data-path=\"" + r + "\" data-include=\"" + (included ? "true" : "false") +
         "\"><div class=\"link\"><a href=\"" + r + "\" target=\"_self\" title=\"" + r + "\">" + r +
         "</a></div>" + std::string(content) + "</section>";
}

// Writes the document to its page path before converting it, so that relative includes resolve
// from the page's folder. Only the HTML of the result is returned.
std::string Page(const TempFolder& folder, std::string_view page, std::string_view document) {
  folder.Write(page, document);
  return Converter().Process(document, NVL.HTML, folder.Path(page)).html;
}

// GetDirectory gives a file's parent, gives an existing folder itself, and gives the parent of a
// path that does not exist. It also folds "//" and "./" ("a//b/./c.md" gives "a/b"). A bare name
// or an empty path gives ".". LoadFile gives "" for a folder or a missing path.
TEST(NuvelFiles, DirectoryLoadAndExists) {
  TempFolder folder;
  folder.Write("docs/page.md", "text");
  EXPECT_EQ(GetDirectory(folder.Path("docs/page.md")), folder.Path("docs"));
  EXPECT_EQ(GetDirectory(folder.Path("docs")), folder.Path("docs"));
  EXPECT_EQ(GetDirectory(folder.Path("docs/missing/x.md")), folder.Path("docs/missing"));
  EXPECT_EQ(GetDirectory("a/b/c.md"), "a/b");
  EXPECT_EQ(GetDirectory("a//b/./c.md"), "a/b");
  EXPECT_EQ(GetDirectory("/c.md"), "/");
  EXPECT_EQ(GetDirectory("c.md"), ".");
  EXPECT_EQ(GetDirectory(""), ".");
  EXPECT_EQ(LoadFile(folder.Path("docs/page.md")), "text");
  EXPECT_EQ(LoadFile(folder.Path("docs")), "");
  EXPECT_EQ(LoadFile(folder.Path("missing")), "");
  EXPECT_TRUE(PathExists(folder.Path("docs/page.md")));
  EXPECT_TRUE(PathExists(folder.Path("docs")));
  EXPECT_FALSE(PathExists(folder.Path("missing")));
  EXPECT_FALSE(PathExists(""));
}

// A FIFO with no writer and the endless /dev/zero both load as "". The test finishes only if
// LoadFile does not block on the pipe or read the device without end.
TEST(NuvelFiles, PipesAndDevicesReadAsEmptyWithoutWaiting) {
  TempFolder folder;
  // If the pipe cannot be created, the test stops here rather than checking LoadFile on a missing
  // path.
  ASSERT_EQ(::mkfifo(folder.Path("pipe").c_str(), 0600), 0);
  EXPECT_EQ(LoadFile(folder.Path("pipe")), "");
  EXPECT_EQ(LoadFile("/dev/zero"), "");
}

TEST(NuvelInclude, KindsOfFiles) {
  TempFolder folder;
  folder.Write("docs/parts/intro.md", "# Intro\n\nSome **bold** text.");
  folder.Write("docs/parts/upper.MD", "**not converted**");
  folder.Write("docs/notes.txt", "<b>raw</b> **text**");
  folder.Write("docs/whole.n.md", "before\n```nvl\nx **in**\n```\nafter");
  folder.Write("docs/n.md", "```nvl\nx\n```");
  folder.Write("docs/no-extension", "**plain**");
  fs::create_directories(folder.Path("docs/folder"));
  struct Case {
    std::string_view name, mark;
    std::string html;
  };
  const std::string intro =
      "<h1 class=\"nvl-title\" id=\"Intro\" title=\"Intro\" data-test=\"mimo\"><span>Intro</span>"
      "</h1><p>Some <b>bold</b> text.</p>";
  // Only a lower-case ".md" counts as Markdown. Plain ".md" files are converted whole; ".n.md"
  // files keep their text and convert only their nvl blocks. A trailing slash or trailing blanks
  // stay part of the path shown in the section.
  const Case cases[] = {
      {".md: converted as block content, without the block's wrapper", "[[include parts/intro.md]]",
       Section("parts/intro.md", true, intro)},
      {".MD is no Markdown extension", "[[include parts/upper.MD]]",
       Section("parts/upper.MD", true, "**not converted**")},
      {"other files are inserted as written", "[[include notes.txt]]",
       Section("notes.txt", true, "<b>raw</b> **text**")},
      {".n.md: a whole document, only its blocks converted", "[[include whole.n.md]]",
       Section("whole.n.md", true, "before\n" + Block("\n<p>x <b>in</b></p>") + "\nafter")},
      {"a file named n.md", "[[include n.md]]", Section("n.md", true, Block("\n<p>x</p>"))},
      {"no extension", "[[include no-extension]]", Section("no-extension", true, "**plain**")},
      {"a folder exists but has no content", "[[include folder]]", Section("folder", true, "")},
      {"a path ending in a slash", "[[include folder/]]", Section("folder/", true, "")},
      {"a missing file", "[[include missing.md]]", Section("missing.md", false, "")},
      {"the path is kept exactly, trailing blanks too", "[[include missing.md  ]]",
       Section("missing.md  ", false, "")},
  };
  // Each mark is the only line of an nvl block in docs/page.n.md, so "parts/intro.md" means
  // docs/parts/intro.md. The expected section sits inside the block wrapper, between the block's
  // newlines.
  for (const Case& c : cases) {
    EXPECT_EQ(Page(folder, "docs/page.n.md", "```nvl\n" + std::string(c.mark) + "\n```"),
              Block("\n" + c.html + "\n"))
        << c.name;
  }
}

// docs/parts/a.md includes sub/b.md, found as docs/parts/sub/b.md, which includes ../c.txt, found
// back as docs/parts/c.txt. Each section still shows the path as it was written.
TEST(NuvelInclude, NestedIncludesResolveAgainstTheIncludedFile) {
  TempFolder folder;
  folder.Write("docs/parts/a.md", "A\n\n[[include sub/b.md]]");
  folder.Write("docs/parts/sub/b.md", "# Same\n\n[[include ../c.txt]]");
  folder.Write("docs/parts/c.txt", "C");
  const std::string html =
      Page(folder, "docs/page.n.md", "```nvl\n# Same\n\n[[include parts/a.md]]\n```");
  const std::string title2 =
      "<h1 class=\"nvl-title\" id=\"Same-2\" title=\"Same\" data-test=\"mimo\"><span>Same</span>"
      "</h1>";
  // Ids stay unique over the page and its included files.
  EXPECT_EQ(html,
            Block("\n<h1 class=\"nvl-title\" id=\"Same\" title=\"Same\" data-test=\"mimo\"><span>"
                  "Same</span></h1>" +
                  Section("parts/a.md", true,
                          "<p>A</p>\n" +
                              Section("sub/b.md", true, title2 + Section("../c.txt", true, "C"))) +
                  "\n"));
}

// a.md is included twice but listed once. Each path is the includer's folder plus "/" plus the
// written path, with no normalising. missing.md is listed although it was never found.
TEST(NuvelInclude, ReportsEveryFileItReadOrLookedFor) {
  TempFolder folder;
  folder.Write("docs/parts/a.md", "[[include sub/b.md]]\n\n[[include missing.md]]");
  folder.Write("docs/parts/sub/b.md", "B");
  const std::string document = "```nvl\n[[include parts/a.md]]\n\n[[include parts/a.md]]\n```";
  folder.Write("docs/page.n.md", document);
  const ProcessResult page = Converter().Process(document, NVL.HTML, folder.Path("docs/page.n.md"));
  // Each once, as the include named it, nested ones against their includer.
  EXPECT_EQ(page.files, (util::Strings{folder.Path("docs") + "/parts/a.md",
                                       folder.Path("docs/parts") + "/sub/b.md",
                                       folder.Path("docs/parts") + "/missing.md"}));
  // With no include marks, the list of files stays empty.
  EXPECT_TRUE(Converter().Process("```nvl\ntext\n```", NVL.HTML, "").files.empty());
}

TEST(NuvelInclude, CyclesEndInTheBlockedInclude) {
  TempFolder folder;
  folder.Write("a.n.md", "```nvl\nA\n\n[[include b.md]]\n```");
  folder.Write("b.md", "B\n\n[[include a.n.md]]");
  folder.Write("self.md", "S\n\n[[include self.md]]");
  // The page a includes b, which comes back to a: that include is blocked.
  const std::string a = LoadFile(folder.Path("a.n.md"));
  // Converting a.n.md itself: its include of b.md works, and b.md's include of a.n.md gets an
  // empty section, because a.n.md is already open.
  EXPECT_EQ(Converter().Process(a, NVL.HTML, folder.Path("a.n.md")).html,
            Block("\n<p>A</p>\n" +
                  Section("b.md", true, "<p>B</p>\n" + Section("a.n.md", true, "")) + "\n"));
  // Seen from a page that is no part of the cycle, it turns once.
  EXPECT_EQ(Page(folder, "other.n.md", "```nvl\n[[include a.n.md]]\n```"),
            Block("\n" +
                  Section("a.n.md", true,
                          Block("\n<p>A</p>\n" +
                                Section("b.md", true, "<p>B</p>\n" + Section("a.n.md", true, "")) +
                                "\n")) +
                  "\n"));
  // A file that includes itself converts once; the inner include is empty.
  EXPECT_EQ(
      Page(folder, "page.md", "```nvl\n[[include self.md]]\n```"),
      Block("\n" + Section("self.md", true, "<p>S</p>\n" + Section("self.md", true, "")) + "\n"));
}

TEST(NuvelInclude, DeepChainsStop) {
  TempFolder folder;
  // Each file includes the next one, in a folder of its own.
  std::string relative;
  // Writes f.md, d/f.md, d/d/f.md and so on, twenty deep. File i holds the paragraph "i" and
  // includes d/f.md, which resolves to the next file down.
  for (int i = 0; i < 20; ++i) {
    folder.Write(relative + "f.md", std::to_string(i) + "\n\n[[include d/f.md]]");
    relative += "d/";
  }
  const std::string html = Page(folder, "page.n.md", "```nvl\n[[include f.md]]\n```");
  std::size_t sections = 0;
  // Counts every opened section, content or not. Levels 0 to 15 each add one with content, and
  // level 16 adds one with only its link, so the total is 17.
  for (std::size_t at = html.find("<section"); at != std::string::npos;
       at = html.find("<section", at + 1)) {
    ++sections;
  }
  // Sixteen levels converted, the seventeenth keeps only its link.
  EXPECT_EQ(sections, 17u);
  EXPECT_NE(html.find("<p>15</p>"), std::string::npos);
  EXPECT_EQ(html.find("<p>16</p>"), std::string::npos);
}

// Counts occurrences that do not overlap, because each search resumes past the whole match. For
// example, "aaaa" holds "aa" twice.
std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The same bytes give the same HTML in the page and in every file it
// includes: bytes that are no UTF-8 become U+FFFD before either converts.
TEST(NuvelInclude, IncludedFilesAreCleanedAsThePageIs) {
  TempFolder folder;
  struct Case {
    std::string_view name, file, content;
    std::string html;
  };
  // Each bad byte becomes one U+FFFD. The cut-off sequence "\xF0\x9F" gives two of them, as does
  // "\xC0\xAF". Plain text files are cleaned too, though they are not converted.
  const Case cases[] = {
      {"a Latin-1 word stays in its paragraph", "latin.md", "caf\xE9 au lait",
       "<p>caf\xEF\xBF\xBD au lait</p>"},
      {"excluded text holding a stray byte", "excluded.md", "[[!a\xFF]]",
       "<p><span class=\"nvl-excluded\">a\xEF\xBF\xBD</span></p>"},
      {"a whole document", "whole.n.md", "```nvl\n\xC0\xAF **b**\n```",
       Block("\n<p>\xEF\xBF\xBD\xEF\xBF\xBD <b>b</b></p>")},
      {"a file inserted as written", "notes.txt", "end\xF0\x9F", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    folder.Write(c.file, c.content);
    const std::string mark = "[[include " + std::string(c.file) + "]]";
    EXPECT_EQ(Page(folder, "page.n.md", "```nvl\n" + mark + "\n```"),
              Block("\n" + Section(c.file, true, c.html) + "\n"))
        << c.name;
  }
  // The page itself, for comparison.
  EXPECT_EQ(Page(folder, "page.n.md", "```nvl\n[[!a\xFF]]\n```"),
            Block("\n<p><span class=\"nvl-excluded\">a\xEF\xBF\xBD</span></p>"));
}

// A page whose includes each include the next several times grows as a
// power of the depth: the page's includes stop at a count.
TEST(NuvelInclude, IncludeTreesStopAtTheCountPerPage) {
  // The limit on reads counted over all of a page's includes, nested ones too.
  const std::size_t most = NVL_CHOICES.max_includes_per_page;
  struct Case {
    std::size_t fan_out, depth;
  };
  // The sums of fan_out^1 ... fan_out^depth: 510, 992, 1000 (the page's
  // 1000 includes of one file), then 1022, 1110, 2^17 - 2 and more.
  const Case cases[] = {{2, 8}, {31, 2}, {1000, 1}, {2, 9}, {10, 3}, {2, 17}, {3, 17}, {1001, 1}};
  for (const Case& c : cases) {
    TempFolder folder;
    std::string leaf = "leaf";
    // Works from the deepest level up. f{depth}.md holds "leaf", and each shallower file holds
    // fan_out includes of the next. The last includes string, fan_out includes of f1.md, becomes
    // the page body.
    for (std::size_t level = c.depth; level > 0; --level) {
      std::string includes;
      for (std::size_t i = 0; i < c.fan_out; ++i) {
        includes += "[[include f" + std::to_string(level) + ".md]]\n";
      }
      folder.Write("f" + std::to_string(level) + ".md", leaf);
      leaf = includes;
    }
    std::size_t tree = 0;
    std::size_t leaves = 1;
    // tree sums fan_out^1 to fan_out^depth, and leaves ends at fan_out^depth. For {2, 8}, that is
    // 2+4+…+256 = 510 reads and 256 leaves.
    for (std::size_t level = 0; level < c.depth; ++level) tree += leaves *= c.fan_out;
    const std::string name = std::to_string(c.fan_out) + "^" + std::to_string(c.depth);

    // The Conversion is passed in so that its includes_read counter can be read after conversion.
    Conversion conversion;
    const std::string html =
        Converter()
            .Process(conversion, "```nvl\n" + leaf + "```", NVL.HTML, folder.Path("page.n.md"))
            .html;
    EXPECT_EQ(conversion.includes_read, std::min(tree, most)) << name;
    // Within the count, every include gives a section and every leaf appears. Past it, some leaves
    // are missing. Blocked includes still give their sections, so the number of sections is not
    // checked past the count.
    if (tree <= most) {
      EXPECT_EQ(Occurrences(html, "<section"), tree) << name;
      EXPECT_EQ(Occurrences(html, "<p>leaf</p>"), leaves) << name;
    } else {
      EXPECT_LT(Occurrences(html, "<p>leaf</p>"), leaves) << name;
    }
  }
}

// The bytes that a page's includes read are bounded too: an include that
// would pass the total keeps its link and gets no content.
TEST(NuvelInclude, IncludedBytesStopAtTheTotalPerPage) {
  // bulk plus forty reaches the total exactly, and forty-one passes it by one byte.
  const std::size_t most = NVL_CHOICES.max_included_bytes_per_page;
  TempFolder folder;
  const std::string bulk(most - 40, 'a');
  const std::string forty(40, '4');
  folder.Write("bulk.txt", bulk);
  folder.Write("forty.txt", forty);
  folder.Write("forty-one.txt", forty + "1");
  folder.Write("two.txt", "22");
  // over.txt alone exceeds the total. Its bytes are not counted, so two.txt still fits after it.
  folder.Write("over.txt", std::string(most + 1, 'o'));
  // nested.md's own 21 bytes count. bulk plus nested.md is total − 19, so adding forty.txt would
  // reach total + 21, and the nested include gets nothing.
  folder.Write("nested.md", "[[include forty.txt]]");
  struct Case {
    std::string_view name, marks;
    std::string html;
  };
  const Case cases[] = {
      {"up to the total exactly", "[[include bulk.txt]]\n[[include forty.txt]]",
       Section("bulk.txt", true, bulk) + "\n" + Section("forty.txt", true, forty)},
      {"one byte past it", "[[include bulk.txt]]\n[[include forty-one.txt]]",
       Section("bulk.txt", true, bulk) + "\n" + Section("forty-one.txt", true, "")},
      {"a file past it alone; smaller ones still fit", "[[include over.txt]]\n[[include two.txt]]",
       Section("over.txt", true, "") + "\n" + Section("two.txt", true, "22")},
      {"the includes of included files count", "[[include bulk.txt]]\n[[include nested.md]]",
       Section("bulk.txt", true, bulk) + "\n" +
           Section("nested.md", true, Section("forty.txt", true, ""))},
  };
  for (const Case& c : cases) {
    const std::string html = Page(folder, "page.n.md", "```nvl\n" + std::string(c.marks) + "\n```");
    // Not EXPECT_EQ: a failure would print megabytes.
    EXPECT_TRUE(html == Block("\n" + c.html + "\n")) << c.name << ": " << html.size() << " bytes";
  }
}

// An include the conversion is told not to read is given nothing, as for a
// missing file, at any depth and under any name that reaches the file.
TEST(NuvelInclude, RefusedFilesReadAsMissing) {
  TempFolder folder;
  folder.Write("secrets.json", "{\"token\": \"s3cret\"}");
  folder.Write("docs/part.md", "**part**");
  folder.Write("docs/nested.md", "[[include ../secrets.json]]");
  // A symbolic link is a further name for the refused file.
  fs::create_symlink(folder.Path("secrets.json"), folder.Path("docs/linked.json"));
  const fs::path secrets = fs::canonical(folder.Path("secrets.json"));
  // fs::equivalent compares the files that the paths reach, not their spelling, so dot segments
  // and links match too. The error_code overload gives false for a missing path instead of
  // throwing.
  const FileRefusal refuses = [&secrets](std::string_view path) {
    std::error_code error;
    return fs::equivalent(fs::path(std::string(path)), secrets, error);
  };
  struct Case {
    std::string_view name, mark;
    std::string html;
  };
  const Case cases[] = {
      {"the file", "[[include ../secrets.json]]", Section("../secrets.json", false, "")},
      {"another name for it", "[[include ./../docs/../secrets.json]]",
       Section("./../docs/../secrets.json", false, "")},
      {"a link to it", "[[include linked.json]]", Section("linked.json", false, "")},
      {"an include of an include", "[[include nested.md]]",
       Section("nested.md", true, Section("../secrets.json", false, ""))},
      {"other files as ever", "[[include part.md]]",
       Section("part.md", true, "<p><b>part</b></p>")},
  };
  // The refusal is passed to every conversion, nested includes included. A refused file gives
  // data-include="false" like a missing one, while other files convert as usual.
  for (const Case& c : cases) {
    const std::string document = "```nvl\n" + std::string(c.mark) + "\n```";
    folder.Write("docs/page.n.md", document);
    EXPECT_EQ(Converter().Process(document, NVL.HTML, folder.Path("docs/page.n.md"), refuses).html,
              Block("\n" + c.html + "\n"))
        << c.name;
  }
}

TEST(NuvelInclude, OnlyAtTheStartOfALineAndNotWithoutTheHtmlBit) {
  // A mark that does not open its line gives no section.
  EXPECT_EQ(testing::Raw("x [[include a.md]]").find("<section"), std::string::npos);
  Conversion conversion;
  // Analysed in NVL.RAW mode, the mark gives empty output.
  EXPECT_EQ(Converter().Analyse(conversion, "[[include a.md]]", 0, NVL.RAW, ""), "");
}

// Puts the kind first, then reorders the arguments for BuildHTMLImage, which takes the sources
// first.
std::string Image(std::string_view type, const std::vector<std::string>& sources,
                  std::string_view title) {
  return BuildHTMLImage(sources, type, title);
}

TEST(NuvelMedia, BuildHTMLImage) {
  // ["a.png","b.png"]
  EXPECT_EQ(BuildHTMLImage({"a.png", "b.png"}, "image", "A cat"),
            "<span class=\"nvl-media emd-image\" data-type=\"image\" "
            "data-status=\"unprocessed\"><noscript><img src=\"a.png\" title=\"A cat\" alt=\"A "
            "cat\" /><img src=\"b.png\" title=\"A cat\" alt=\"A cat\" /></noscript><img "
            "src=\"/images/Nuvel.png\" title=\"A cat\" alt=\"A cat\" "
            "data-sources=\"WyJhLnBuZyIsImIucG5nIl0=\" data-i=\"0\" /><span "
            "class=\"image\"></span><span class=\"text\">A cat</span></span>");
  // ["<&>"] with the HTML-safe escapes.
  EXPECT_EQ(BuildHTMLImage({"<&>"}, "icon", ""),
            "<span class=\"nvl-media emd-image\" data-type=\"icon\" "
            "data-status=\"unprocessed\"><noscript><img src=\"<&>\" /></noscript><img "
            "src=\"/images/Nuvel.png\" data-sources=\"WyJcdTAwM2NcdTAwMjZcdTAwM2UiXQ==\" "
            "data-i=\"0\" /><span class=\"image\"></span></span>");
  // The same JSON-then-Base64 path that fills data-sources, checked on an empty list.
  EXPECT_EQ(Base64Encode(JSONEncode(util::Value(util::Strings{}))), "W10=");
}

// Kinds, sources, titles and media inside paragraphs are examples in
// tests/nuvel_cases/media.
TEST(NuvelMedia, InsideLinksAndWhatIsNoMediaMark) {
  const std::string image = Image("image", {"a.png"}, "");
  // An external link opens in a new tab, and its text holds the same media span that
  // BuildHTMLImage makes for a single source.
  const std::string linked = testing::Inline("[https://x.org ((!image a.png))]");
  EXPECT_TRUE(linked.starts_with("<a href=\"https://x.org\" target=\"_blank\"")) << linked;
  EXPECT_NE(linked.find(">" + image + "</a>"), std::string::npos) << linked;
  // Not a media mark: an unknown kind, or no source.
  EXPECT_EQ(testing::Inline("((!photo a.png))").find("nvl-media"), std::string::npos);
  EXPECT_EQ(testing::Inline("((!image ))").find("nvl-media"), std::string::npos);
}

}  // namespace
}  // namespace zel::nuvel
