// Small text helpers of the block modules: ASCII lower case for type, kind
// and user words, and splitting a text at the matches of a pattern.
//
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

namespace zel::nuvel {

// Bytes outside ASCII are kept, so UTF-8 text stays valid.
std::string LowerCase(std::string_view text);

// The pieces between the matches of pattern, in order, empty ones kept
// (one more piece than matches); empty matches split nothing.
std::vector<std::string_view> SplitAt(std::string_view text, const RE2& pattern);

}  // namespace zel::nuvel
