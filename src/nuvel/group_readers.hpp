// Capture groups of the converter's most used patterns, read straight from
// a match instead of by a second pass of the pattern engine over it. The
// match itself is still found by the module's pattern, which stays the one
// definition: a reader only knows how that pattern, anchored at both ends
// of a match it found, shares the match out among its groups.
//
//   MatchGroups groups(pattern.NumberOfCapturingGroups() + 1);
//   if (!ReadTableGroups(text, start, end, groups)) { /* read by the engine */ }
//
// A reader fills the groups its module's method reads, as the engine would
// (leftmost-first: greedy parts take all they can), and leaves the others
// empty. It returns false where its case analysis stops: the engine then
// reads all the groups again. Text is valid UTF-8, as all converted text
// is. Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "nuvel/match_groups.hpp"

namespace zel::nuvel {

// Reads the groups of the match [start, end) of text into groups, sized to
// the pattern's groups plus one.
using GroupReader = bool (*)(std::string_view text, std::size_t start, std::size_t end,
                             MatchGroups& groups);

// "__(...)__", "~~(...)~~", "``(...)``": group 1 inside the two-byte marks.
bool ReadMarkedGroups(std::string_view text, std::size_t start, std::size_t end,
                      MatchGroups& groups);
// Bold and italic: group 1 the character before the marks, group 2 inside.
bool ReadBoldGroups(std::string_view text, std::size_t start, std::size_t end, MatchGroups& groups);
bool ReadItalicGroups(std::string_view text, std::size_t start, std::size_t end,
                      MatchGroups& groups);
// Titles: groups 1 and 2 ("#" form) or 3 and 4 ("=" form).
bool ReadTitleGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups);
// Code blocks: the information and the body of each fence's alternative.
bool ReadCodeBlockGroups(std::string_view text, std::size_t start, std::size_t end,
                         MatchGroups& groups);
// Tables: group 1 the opening line's text, group 2 the rows.
bool ReadTableGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups);
// Quotes: groups 2 and 4 of the "[!type label]" header, group 5 the text.
bool ReadQuoteGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups);
// Check marks: the one group of the mark's alternative.
bool ReadCheckGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups);
bool ReadTickGroups(std::string_view text, std::size_t start, std::size_t end, MatchGroups& groups);
// Links: target (4, 11, 14), text (2, 13) and title (6, 8, 10).
bool ReadLinkGroups(std::string_view text, std::size_t start, std::size_t end, MatchGroups& groups);

}  // namespace zel::nuvel
