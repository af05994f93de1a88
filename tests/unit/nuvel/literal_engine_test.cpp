// The engine against a literal reading of its rules. The reference analysis
// below does what the rules say and nothing more: each module whose match
// is not yet known, or was overlapped by the text just consumed, runs its
// pattern method (the pattern engine, all groups, the first occurrence of
// the match's text) on the whole remainder; a module keeps its match while
// it lies ahead and drops out when it finds none; the earliest match wins,
// ties going to the module listed first. No trigger, no matcher, no reuse,
// no bound on what a search reads. It is slow, and it must give the same
// bytes as the engine on every document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;

// A search of the whole text with every group, placed where group 0's text
// first occurs.
PatternMatch LiteralMatch(std::string_view text, const RE2& pattern) {
  const int count = pattern.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
  PatternMatch match;
  if (!pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                     pieces.data(), count)) {
    return match;
  }
  for (const re2::StringPiece& piece : pieces) {
    match.Groups.push_back(piece.data() == nullptr ? std::string_view()
                                                   : std::string_view(piece.data(), piece.size()));
  }
  const std::size_t index = text.find(match.Groups[0]);
  match.String = text;
  match.Span = {index, index + match.Groups[0].size()};
  match.Ok = true;
  return match;
}

// The pattern method of each module as the rules write it.
PatternMatch LiteralPatternMethod(std::string_view key, const NVLModule& module,
                                  std::string_view text) {
  if (key == "bold" || key == "italic") {
    PatternMatch match = LiteralMatch(text, *module.patterns[0]);
    if (!match.Ok) return match;
    const std::size_t preceding = match.Groups[1].size();
    match.Groups[0].remove_prefix(preceding);
    match.Span[0] += preceding;
    match.Groups = {match.Groups[0], match.Groups[2]};
    return match;
  }
  if (key == "code_sample_block") {
    const PatternMatch opening = LiteralMatch(text, *module.patterns[0]);
    if (!opening.Ok) return PatternMatch();
    const std::size_t from = opening.Span[0];
    const std::size_t a = opening.Span[1];
    const PatternMatch closing = LiteralMatch(text.substr(a), *module.patterns[1]);
    if (!closing.Ok) return PatternMatch();
    const std::string_view element = text.substr(from, a + closing.Span[1] - from);
    PatternMatch match;
    match.Ok = true;
    match.Groups = {element, opening.Groups[1], text.substr(a, closing.Span[0])};
    match.Span = {from, a + closing.Span[1]};
    match.String = element;
    return match;
  }
  return LiteralMatch(text, *module.patterns[0]);
}

void LiteralAnalyse(const Nuvel& nuvel, Conversion& conversion, std::string_view data, int language,
                    int mode, std::string_view path, std::string& output) {
  struct Item {
    const std::string* key;
    const NVLModule* module;
    bool exists = true;
    long from = -1;
    long to = -1;
    PatternMatch matches;
  };
  std::vector<Item> items;
  for (const std::string& key : nuvel.keys) {
    const NVLModule& module = nuvel.modules.at(key);
    if (mode != NVL.RAW && (module.mode & mode) != mode) continue;
    items.push_back({&key, &module});
  }
  std::string_view remainder = data;
  while (true) {
    auto best = static_cast<long>(remainder.size());
    Item* selected = nullptr;
    for (Item& item : items) {
      if (!item.exists) continue;
      if (item.from < 0) {
        item.matches = LiteralPatternMethod(*item.key, *item.module, remainder);
        if (!item.matches.Ok) {
          item.exists = false;
          continue;
        }
        item.from = static_cast<long>(item.matches.Span[0]);
        item.to = static_cast<long>(item.matches.Span[1]);
      }
      if (item.from < best) {
        best = item.from;
        selected = &item;
      }
    }
    if (selected == nullptr) {
      output.append(remainder);
      return;
    }
    output.append(remainder.substr(0, static_cast<std::size_t>(selected->from)));
    selected->module->method(nuvel, conversion, selected->matches, language, path, output);
    const long to = selected->to;
    for (Item& item : items) {
      if (!item.matches.Ok) continue;
      item.from -= to;
      item.to -= to;
    }
    remainder.remove_prefix(static_cast<std::size_t>(to));
  }
}

std::string Convert(std::string_view document, bool literal, std::string_view path = "doc.md") {
  Conversion conversion;
  if (literal) conversion.analyser = LiteralAnalyse;
  return Converter().Process(conversion, document, NVL.HTML, path).html;
}

// Compares and reports the first place where the two differ.
void ExpectSameAsLiteral(std::string_view document, std::string_view path = "doc.md") {
  const std::string engine = Convert(document, false, path);
  const std::string literal = Convert(document, true, path);
  if (engine == literal) return;
  std::size_t at = 0;
  while (at < engine.size() && at < literal.size() && engine[at] == literal[at]) ++at;
  const std::size_t from = at < 80 ? 0 : at - 80;
  ADD_FAILURE() << "document (" << document.size() << " bytes):\n"
                << (document.size() > 600 ? std::string(document.substr(0, 600)) + "..."
                                          : std::string(document))
                << "\nfirst difference at " << at << "\nengine:  " << engine.substr(from, 200)
                << "\nliteral: " << literal.substr(from, 200);
}

// Whatever opens a line: the marks of every block construct.
const std::vector<std::string>& LineOpeners() {
  static const std::vector<std::string> openers = {
      "",
      "",
      "",
      "",
      "# ",
      "## ",
      "#",
      "= ",
      "== ",
      "- ",
      "* ",
      "+ ",
      "1. ",
      "b. ",
      "  - ",
      "\t* ",
      "> ",
      ">",
      "> [!! Careful] ",
      "> [!@Ann x",
      "[|",
      "[|class=\"g\"",
      "|",
      "|=",
      "|_",
      "|]",
      "```",
      "```sh",
      "'''",
      "\"\"\"",
      "` ` `",
      "' ' '",
      "[[include ",
      "[[include parts/intro.md]]",
      "[[@",
      "[[@A.f(int x, string y = \"a\")]]",
      "[[\"\"\"",
      "\"\"\"]]",
      "<code-sample-block>",
      "<code-sample-block class=\"a\">",
      "</code-sample-block>",
      "((!image a.png))",
      "  ",
      "\t",
      "\\",
      "\\*",
  };
  return openers;
}

// What a line holds: every inline mark, parts of the block marks, and
// characters of one to four bytes.
const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "**",
      "*",
      "***",
      "__",
      "_",
      "~~",
      "~",
      "``",
      "`",
      "\\",
      "\\*",
      "\\\\",
      "\\[",
      "[",
      "]",
      "(",
      ")",
      "[[",
      "]]",
      "[[!",
      "[[#0af]]",
      "[[color red]]",
      "[[#",
      "{v}",
      "{w}",
      "{",
      "}",
      "[x]",
      "[ ]",
      "[-]",
      "(x)",
      "( )",
      "https://ex.org/p",
      "abc://x",
      "a@b.co",
      "[t](/u t)",
      "[/u text]",
      "(/u \"t\")",
      "[+1 555 0100 Call]",
      "\"",
      "'",
      "<",
      ">",
      "!",
      "@",
      "|",
      "=",
      "#",
      ".",
      "x",
      "word",
      "a b",
      " ",
      " ",
      " ",
      "\t",
      "\xC3\xA9",
      "\xE2\x84\xAA",
      "\xC5\xBF",
      "\xF0\x9F\x98\x80",
      "\xFF",
      "((!image ",
      "((!sound 'x y' t))",
      "))",
      "<code-sample-block>",
      "</code-sample-block>",
      "\"\"\"",
      "'''",
      "```",
      "\n",
  };
  return pieces;
}

const std::vector<std::string>& LineEnds() {
  static const std::vector<std::string> ends = {"\n", "\n",   "\n",   "\n",     "\r\n",
                                                "\r", "\n\n", "\n\n", "\n\n\n", "\r\n\r\n"};
  return ends;
}

template <class List>
const std::string& Any(std::mt19937& random, const List& list) {
  return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

// Lines of random openers and pieces, or one random run of them repeated
// (where marks overlap, nest and leave each other open again and again).
std::string RandomBody(std::mt19937& random) {
  std::string body;
  const bool repeated = random() % 4 == 0;
  const std::size_t lines = repeated ? 1 + random() % 2 : random() % 12;
  const bool indented = random() % 8 == 0;
  for (std::size_t line = 0; line < lines; ++line) {
    if (indented) body += "  ";
    if (!repeated || random() % 2 == 0) body += Any(random, LineOpeners());
    for (std::size_t i = random() % (repeated ? 4 : 9); i > 0; --i) body += Any(random, Pieces());
    if (!repeated || random() % 2 == 0) body += Any(random, LineEnds());
  }
  if (repeated) {
    const std::string piece = body;
    for (std::size_t times = 10 + random() % 60; times > 0; --times) body += piece;
  }
  return body;
}

// A document: a random body, mostly inside a block (some indented, some
// after an options block), sometimes without one.
std::string RandomDocument(std::mt19937& random) {
  const std::string body = RandomBody(random);
  switch (random() % 10) {
    case 0:
      return "<!-- [[nvl]] -->\n" + body;
    case 1:
      return "```nvl-options\na = 1\n```\n'''nvl\n" + body + "'''\nafter";
    case 2:
      return body;
    default:
      return "```nvl\n" + body + (random() % 2 == 0 ? "\n```\nafter" : "");
  }
}

TEST(NuvelLiteralEngine, GeneratedDocumentsConvertAsTheRulesSay) {
  std::mt19937 random(20261216);
  for (int n = 0; n < 10'000; ++n) {
    ExpectSameAsLiteral(RandomDocument(random));
    if (::testing::Test::HasFailure()) return;
  }
}

// Block texts of many kilobytes, where the engine finds the next trigger
// of each module from the places of every trigger in the text rather than
// by reading on from where the last block ended: random bodies one after
// the other, some parted by blank lines.
TEST(NuvelLiteralEngine, LongGeneratedDocumentsConvertAsTheRulesSay) {
  std::mt19937 random(20261217);
  for (int n = 0; n < 60; ++n) {
    std::string body;
    const std::size_t size = 5'000 + random() % 20'000;
    while (body.size() < size) {
      body += RandomBody(random);
      if (random() % 2 == 0) body += "\n\n";
    }
    ExpectSameAsLiteral("```nvl\n" + body + "\n```");
    if (::testing::Test::HasFailure()) return;
  }
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Long runs of marks, marks that never close, marks whose matches overlap
// and nest: what makes modules search again and again.
TEST(NuvelLiteralEngine, HostileDocumentsConvertAsTheRulesSay) {
  const std::string bodies[] = {
      Repeat("__[[!x__", 213) + "]]",
      Repeat("[[!", 300) + "]]",
      Repeat("[[!x", 200),
      Repeat("*", 600),
      Repeat("**", 300) + "x",
      Repeat("* ", 300),
      Repeat("** ", 300),
      Repeat(" **", 300),
      "text " + Repeat("x **x **", 150),
      Repeat("**x ", 200),
      Repeat("***x", 200),
      Repeat("\\*", 400),
      Repeat("\\\\", 400) + "**x**",
      Repeat("\\**", 300),
      Repeat("abc://**\\ ", 150),
      Repeat("_", 500),
      Repeat("__x", 300),
      Repeat("~~x ", 300),
      Repeat("``x ", 300),
      Repeat("[", 500),
      Repeat("(", 500),
      Repeat("[[", 400),
      Repeat("((", 400),
      Repeat("((!image ", 100),
      Repeat("((!image \"", 100) + "\"))",
      Repeat("[a](b ", 200),
      Repeat("(a \"", 200) + ")",
      Repeat("a@", 300) + "a.b",
      Repeat("ab://", 300),
      Repeat("[[color ", 200) + "]]",
      "**" + Repeat("word ", 300),
      Repeat("**word\n", 200),
      Repeat("- item\n", 200),
      "[|\n" + Repeat("|a|b\n", 200),
      "[|\n" + Repeat("|it's\n", 200) + "|]",
      "'''sh\n" + Repeat("line\n", 200),
      Repeat("> [!! x] text\n", 100),
      "[[@A.f(" + Repeat("<a>, \"b\", ", 100) + "int x)]]",
      "[[@A.f(" + Repeat("<", 300) + "int x)]]",
      Repeat("<code-sample-block>", 100),
      "[[\"\"\"\n" + Repeat("name\n  *a.png\n", 100),
      Repeat("`", 500),
      Repeat("'''\n", 200),
      Repeat("> ", 300),
      Repeat(">\n", 300),
      Repeat("# ", 300),
      Repeat("#\n\n", 200),
      Repeat("[[include ", 200) + "]]",
      Repeat("[[@", 200) + "]]",
      Repeat("\n[[@x", 200) + "]]",
      Repeat("**a __b ~~c ``d [[!e (f ", 50) + "]] ) `` ~~ __ **",
      Repeat("x\\\n", 200),
      Repeat("\\\\**x", 200),
      // Found by searching for texts whose cost grows faster than their size.
      Repeat("\xC3\xA9__x", 300) + "(",
      Repeat("1. \n>\r# ", 150),
      "``" + Repeat("\xC3\xA9**[[\"\"\"a@b.co", 80),
      Repeat("(a \"https://e.org/p[</code-sample-block>\xC3\xA9", 30) + "\\",
      Repeat("[[!a@b.co=", 150),
      Repeat("~~[", 400),
      Repeat("(( __[a __", 120) + "]",
      Repeat("[ __[a __", 120) + "]",
      Repeat("((!x __((!image a __", 60) + "))",
      Repeat("a\r- b\r", 200),
      Repeat("\\\\\r\\*\n", 200),
      Repeat("> \r\\a@b.co-\n", 100),
      Repeat("' ' '\r\\\\*\r'''|[[!#\n", 60),
      Repeat("> [!x \n\n", 150),
      Repeat("\\[[#0af]]", 150),
      Repeat("#\\[a](b \n'''\r", 80),
      Repeat("` ` `\r[|\r\\\\'''ab'''\n", 50),
      "[" + Repeat("\r((!x \r\n", 100) + "](/u t)",
      "[" + Repeat("\r(x)\n\n", 100) + "](/u t)",
      "[" + Repeat("\ra@b.co{v}|\"\n\n", 60) + "](/u t)",
      Repeat("[[@\n\n\rxhttps://e.org/p", 50) + "\n\n=",
  };
  for (const std::string& body : bodies) {
    ExpectSameAsLiteral("```nvl\n" + body + "\n```");
    ExpectSameAsLiteral("```nvl\nword " + body + "\n```");
  }
}

// The example documents, with their included files.
TEST(NuvelLiteralEngine, CaseDocumentsConvertAsTheRulesSay) {
  const std::filesystem::path cases =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "nuvel_cases";
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cases)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".md") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    ExpectSameAsLiteral(text.str(), entry.path().string());
    ++pages;
  }
  EXPECT_GT(pages, 0U);
}

}  // namespace
}  // namespace zel::nuvel
