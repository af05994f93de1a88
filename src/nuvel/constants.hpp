// The converter's constants: output and mode bits, entity and quote names,
// the placeholder marks, and the byte lists of list and table marks.
//
//   if (language & NVL.HTML) { ... }
//   bool unordered = LIST_MARKS.find(mark.back()) != std::string_view::npos;
//
// Built before main and only read afterwards, from any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "util/lazy_pattern.hpp"

namespace zel::nuvel {

// Placeholders that stand for a protected fragment: from + number + to.
struct ItemMark {
  std::string from = "###@&&_";
  std::string to = "_&&@###";
  // One placeholder; group 1 its decimal number.
  util::LazyPattern pattern{"\\#{3}\\@\\&{2}_([0-9]+)_\\&{2}\\@\\#{3}"};
};

struct NVLConstants {
  // HTML and SUBITEM share the value 1: the first only ever meets a
  // `language`, the second only module modes.
  int HTML = 1;
  int RAW = 0;
  int SUBITEM = 1;
  int LINKED = 2;
  std::map<std::string, std::string, std::less<>> html_special_characters;
  std::map<std::string, std::string, std::less<>> quote_special;
  ItemMark item_mark;

  NVLConstants();
};

extern const NVLConstants NVL;

inline constexpr std::string_view LIST_MARKS = "-*+";
inline constexpr std::string_view LIST_LATIN_MARKS = "aAiI";
inline constexpr std::string_view TABLE_MARKS = "^_=";

// Whether a conversion step whose `language` is language writes HTML:
// without NVL.HTML it writes "".
inline bool WantsHTML(int language) {
  return (language & NVL.HTML) != 0;
}

// The marks a run of which opens a list item: LIST_MARKS and "#", which
// numbers its items.
constexpr bool IsListMark(char c) {
  return c == '-' || c == '*' || c == '+' || c == '#';
}

// The HTML-comment form of the block opener.
inline constexpr std::string_view RE_BLOCK_HTML_PATTERN =
    "^[ \\t]*<\\!\\-{2}[ \\t]*\\[{2}[ \\t]*(nvl|markdown)[ \\t]*\\]{2}[ \\t]*\\-{2}>";

}  // namespace zel::nuvel
