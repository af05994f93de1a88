/*
 * Builds the two benchmark texts from one markup-free content model. Section(n) turns a seeded
 * word stream into a fixed sequence of blocks, and Writer, visited over each Block, appends that
 * block in Nuvel or in CommonMark. MakeSameContent adds sections 1, 2, 3 and onward, writing each
 * block to both texts, until the Nuvel text is long enough. The only state is Words, which is
 * created fresh for each section, so a section's text depends only on its number.
 */
#include "same_content.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace zel::bench {
namespace {

// The content model: what a section says, independent of any markup.
enum class Mark { kNone, kBold, kItalic, kCode, kLink, kTitledLink };
struct Span {
  Mark mark = Mark::kNone;
  std::string text;  // a link's text, or its title for kTitledLink (whose text is the address)
  std::string url;
};
using Line = std::vector<Span>;
struct Heading {
  int level = 1;
  std::string text;
};
struct Paragraph {
  std::vector<Line> lines;
};
struct ListItem {
  int depth = 1;  // 1 is the outermost level
  Line line;
};
struct List {
  bool ordered = false;
  std::vector<ListItem> items;
};
struct Table {
  std::vector<std::vector<Line>> rows;  // the first row is the head
};
struct CodeBlock {
  std::string language;
  std::vector<std::string> lines;
};
struct Quote {
  std::vector<Line> lines;
};
using Block = std::variant<Heading, Paragraph, List, Table, CodeBlock, Quote>;

// Plain lower-case words only: punctuation, digits or marks at the start of
// a line would turn a paragraph line into a list item or a title in one of
// the two markups.
constexpr std::array<std::string_view, 40> kWords = {
    "server", "request", "page",    "template", "route",   "folder",  "answer",  "header",
    "value",  "option",  "reader",  "writer",   "block",   "table",   "list",    "quote",
    "title",  "link",    "content", "domain",   "port",    "thread",  "memory",  "file",
    "cache",  "module",  "pattern", "match",    "setting", "secret",  "browser", "script",
    "style",  "element", "menu",    "badge",    "license", "version", "project", "document"};

// Deterministic word choice, so that every run converts the same text.
class Words {
 public:
  // Unsigned arithmetic wraps modulo 2^32, so every seed, negative ones included, gives a defined
  // start, and the same seed always yields the same words.
  explicit Words(int seed) : state_(static_cast<std::uint32_t>(seed) * 2654435761U + 1U) {}

  std::string_view Next() {
    // This is a linear congruential step. The word index is taken from bits 16 and up, because the
    // low bits of such a generator repeat with short periods.
    state_ = state_ * 1664525U + 1013904223U;
    return kWords[(state_ >> 16) % kWords.size()];
  }
  std::string Run(int count) {
    std::string run;
    for (int i = 0; i < count; ++i) {
      if (i > 0) run += ' ';
      run += Next();
    }
    return run;
  }
  // Only the first letter of the run is raised, and count must be at least 1; every call here
  // passes 2 or more.
  std::string Capitalized(int count) {
    std::string run = Run(count);
    run[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(run[0])));
    return run;
  }

 private:
  std::uint32_t state_;
};

// A plain sentence is eleven words and a period. A marked one is four words, the two marked words,
// then five words and a period, and only the marked span carries the url.
Line Sentence(Words& words, Mark mark, const std::string& url = "") {
  if (mark == Mark::kNone) return {{Mark::kNone, words.Capitalized(11) + ".", ""}};
  return {{Mark::kNone, words.Capitalized(4) + " ", ""},
          {mark, words.Run(2), url},
          {Mark::kNone, " " + words.Run(5) + ".", ""}};
}

Line Item(Words& words, Mark mark) {
  if (mark == Mark::kNone) return {{Mark::kNone, words.Capitalized(4), ""}};
  return {{Mark::kNone, words.Capitalized(2) + " ", ""},
          {mark, words.Run(2), ""},
          {Mark::kNone, " " + words.Run(2), ""}};
}

Line Plain(std::string text) {
  return {{Mark::kNone, std::move(text), ""}};
}

// Every block draws from one Words stream in a fixed order, starting with the url's word. Adding
// or moving a draw changes the text of every later block in this section, but not in other
// sections.
std::vector<Block> Section(int n) {
  Words words(n);
  const std::string number = std::to_string(n);
  const std::string url = "https://example.org/" + std::string(words.Next()) + "/" + number;
  std::vector<Block> blocks;
  // Every fifth section (5, 10, ...) gets a level 1 heading, and the rest get level 2.
  blocks.emplace_back(Heading{n % 5 == 0 ? 1 : 2, "Chapter " + number + " " + words.Run(3)});
  blocks.emplace_back(Paragraph{{Sentence(words, Mark::kBold), Sentence(words, Mark::kItalic),
                                 Sentence(words, Mark::kCode), Sentence(words, Mark::kLink, url)}});
  blocks.emplace_back(List{false,
                           {{1, Item(words, Mark::kBold)},
                            {1, Item(words, Mark::kNone)},
                            {2, Item(words, Mark::kCode)},
                            {2, Item(words, Mark::kNone)},
                            {3, Item(words, Mark::kItalic)},
                            {1, Item(words, Mark::kNone)}}});
  blocks.emplace_back(
      Paragraph{{Sentence(words, Mark::kTitledLink, url + "/more"), Sentence(words, Mark::kNone)}});
  blocks.emplace_back(List{true,
                           {{1, Item(words, Mark::kNone)},
                            {1, Item(words, Mark::kCode)},
                            {1, Item(words, Mark::kNone)}}});
  Table table{{{Plain("Name"), Plain("Kind"), Plain("Size")}}};
  for (int row = 0; row < 4; ++row) {
    // The size column counts up from n*7: section 3 gives 21, 22, 23 and 24.
    table.rows.push_back({Plain(std::string(words.Next())),
                          {{Mark::kBold, std::string(words.Next()), ""}},
                          Plain(std::to_string(n * 7 + row))});
  }
  blocks.emplace_back(std::move(table));
  const std::string name(words.Next());
  // Even sections get a shell block and odd ones a C++ block. Both hold "<" and "&&", which an
  // HTML writer has to escape.
  if (n % 2 == 0) {
    blocks.emplace_back(
        CodeBlock{"sh",
                  {"for item in " + words.Run(3) + "; do",
                   "  echo \"$item < " + number + " && ready\" >> /tmp/" + name + ".log", "done"}});
  } else {
    blocks.emplace_back(
        CodeBlock{"cpp",
                  {"int Count(const std::vector<int>& " + name + ") {",
                   "  return " + name + ".size() > " + number + " && " + name + "[0] < 3;", "}"}});
  }
  blocks.emplace_back(Quote{{Sentence(words, Mark::kItalic), Sentence(words, Mark::kNone)}});
  return blocks;
}

// Writes blocks in one of the two markups. A Nuvel document is one block
// fenced with backquotes, which a backquote fence inside would end: Nuvel
// code blocks are fenced with apostrophes.
struct Writer {
  bool nuvel;
  std::string& out;

  void Write(const Line& line) {
    for (const Span& span : line) {
      switch (span.mark) {
        case Mark::kNone:
          out += span.text;
          break;
        case Mark::kBold:
          out += "**" + span.text + "**";
          break;
        case Mark::kItalic:
          out += "*" + span.text + "*";
          break;
        case Mark::kCode:
          // Nuvel writes inline code between double backquotes, CommonMark between single ones.
          out += (nuvel ? "``" : "`") + span.text + (nuvel ? "``" : "`");
          break;
        case Mark::kLink:
          out += nuvel ? "[" + span.url + " " + span.text + "]"
                       : "[" + span.text + "](" + span.url + ")";
          break;
        case Mark::kTitledLink:
          // Here the span's text is the title. Nuvel gets "(URL "title")" and CommonMark gets
          // "[URL](URL "title")", where the address is also the link text.
          out += (nuvel ? "(" : "[" + span.url + "](") + span.url + " \"" + span.text + "\")";
          break;
      }
    }
  }
  void WriteLines(const std::vector<Line>& lines, std::string_view prefix) {
    for (const Line& line : lines) {
      out += prefix;
      Write(line);
      out += '\n';
    }
    out += '\n';
  }

  void operator()(const Heading& heading) {
    out += std::string(heading.level, '#') + " " + heading.text + "\n\n";
  }
  void operator()(const Paragraph& paragraph) { WriteLines(paragraph.lines, ""); }
  void operator()(const List& list) {
    int number = 0;
    for (const ListItem& item : list.items) {
      if (list.ordered) {
        out += std::to_string(++number) + ". ";
      } else {
        // Ordered lists ignore depth and number from 1 in each list. For unordered lists, depth is
        // the dash count in Nuvel and two spaces per level in CommonMark: depth 3 gives "--- "
        // against "    - ".
        out += nuvel ? std::string(item.depth, '-') + " "
                     : std::string(2 * (item.depth - 1), ' ') + "- ";
      }
      Write(item.line);
      out += '\n';
    }
    out += '\n';
  }
  // Nuvel marks the head row with "^"; CommonMark has no tables, and the
  // pipe table with its delimiter row is what CommonMark writers put there.
  void operator()(const Table& table) {
    if (nuvel) out += "[|\n";
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
      // For the head row Name, Kind, Size, Nuvel writes "|^Name|Kind|Size". CommonMark writes "|
      // Name | Kind | Size |" followed by the delimiter row "| --- | --- | --- |".
      out += nuvel && row == 0 ? "|^" : "|";
      for (std::size_t cell = 0; cell < table.rows[row].size(); ++cell) {
        if (nuvel && cell > 0) out += '|';
        if (!nuvel) out += ' ';
        Write(table.rows[row][cell]);
        if (!nuvel) out += " |";
      }
      out += '\n';
      if (!nuvel && row == 0) {
        out += "|";
        for (std::size_t cell = 0; cell < table.rows[row].size(); ++cell) out += " --- |";
        out += '\n';
      }
    }
    // Nuvel closes the table with "|]", while the CommonMark table ends at a blank line.
    out += nuvel ? "|]\n\n" : "\n";
  }
  void operator()(const CodeBlock& code) {
    const std::string fence = nuvel ? "'''" : "```";
    out += fence + code.language + "\n";
    for (const std::string& line : code.lines) out += line + "\n";
    out += fence + "\n\n";
  }
  // Only the first line of a Nuvel quote has the mark.
  void operator()(const Quote& quote) {
    if (nuvel) {
      out += "> ";
      WriteLines(quote.lines, "");
    } else {
      WriteLines(quote.lines, "> ");
    }
  }
};

}  // namespace

SameContent MakeSameContent(std::size_t size) {
  SameContent texts;
  texts.nuvel = "```nvl\n";
  // The four bytes are the closing "```\n" added after the loop, so the finished Nuvel text holds
  // at least size bytes. A size of 11 or less adds no section, leaving only the fences and an
  // empty CommonMark text.
  for (int n = 1; texts.nuvel.size() + 4 < size; ++n) {
    for (const Block& block : Section(n)) {
      // Each block goes to both writers before the next one. Only the Nuvel text is wrapped in a
      // fence.
      std::visit(Writer{true, texts.nuvel}, block);
      std::visit(Writer{false, texts.commonmark}, block);
    }
  }
  texts.nuvel += "```\n";
  return texts;
}

}  // namespace zel::bench
