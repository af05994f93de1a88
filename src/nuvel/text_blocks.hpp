// Helpers of the text block modules (titles, paragraphs and lists; the
// modules themselves are operations of `Nuvel`): the record of one open
// list while a list is converted, and the attributes of a list's tag.
//
//   list_start(false, "03.")                       == " start=\"03\""
//   list_deployed(NewNVLListLevel(0, 'u', "+"), "+", 1)
//     == " data-deployed=\"true\" data-list-unprocessed=\"true\""
//
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

// One open list.
struct NVLListLevel {
  int separator = 0;    // the nesting measure of its items
  char _type = 'u';     // 'u' or 'o': the letter in "<ul>" or "<ol>"
  std::string subtype;  // the mark of the item last read at this level
};

NVLListLevel NewNVLListLevel(int separator, char _type, std::string subtype);

// " start=\"n\"" for an ordered item whose mark is digits and "."; else "".
std::string list_start(bool unordered, std::string_view _type);

// Whether a list nested in level (the enclosing list) can fold, and how it
// starts: under "+" items unfolded, under "-" items folded; an outermost
// list (l == 0) or one under other marks does not fold.
std::string_view list_deployed(const NVLListLevel& level, std::string_view last_mark,
                               std::size_t l);

// A list line without line breaks read as Patterns.RE_LIST_LINE reads it.
PatternMatch ReadListLine(std::string_view line);

}  // namespace zel::nuvel
