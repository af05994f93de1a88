// Small text helpers of the modules: lower case for type, kind, user and
// protocol words, splitting a text at the matches of a pattern, and writing
// several pieces at the end of an output.
//
//   Append(html, "<h", level, ">");    // no temporary string per "+"
//   LowerCase("Python") == "python"
//   SplitAt("a.png  b.png", Patterns.RE_WHITE_SPACES) == {"a.png", "b.png"}
//   SplitAt("", Patterns.RE_WHITE_SPACES)             == {""}
//
// Pure functions, safe on any thread.
#pragma once

#include <re2/re2.h>

#include <string>
#include <string_view>
#include <vector>

#include "util/text.hpp"

namespace zel::nuvel {

// Every character, by Unicode's simple case mapping.
using util::LowerCase;

// The pieces between the matches of pattern, in order, empty ones kept
// (one more piece than matches); empty matches split nothing.
std::vector<std::string_view> SplitAt(std::string_view text, const RE2& pattern);

// Each piece (texts or characters) appended to output, in order.
template <class... Pieces>
void Append(std::string& output, const Pieces&... pieces) {
  (output += ... += pieces);
}

}  // namespace zel::nuvel
