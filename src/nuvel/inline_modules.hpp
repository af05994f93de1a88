// The inline marks that need no converter: escapes, check marks, colour
// samples and excluded text, and the pattern method of bold and italic.
// (Bold, italic, underline, strike, inline code and links convert their
// inner text and are operations of `Nuvel`.)
//
//   ModuleCheckbox(Patterns.Match("[x]", checkbox_pattern), NVL.HTML, "")
//     == "<label class=\"nvl-icon checkbox\"><input type=\"checkbox\" ... checked />...</label>"
//
// Every method returns "" when language lacks NVL.HTML. Pure functions,
// safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "nuvel/module.hpp"
#include "nuvel/patterns.hpp"

namespace zel::nuvel {

// Bold and italic patterns start with "(^|[^\\\\])": the character before
// the mark, consumed so that an escaped mark does not match. The match
// handed on leaves that character out of group 0 and Span, so it stays in
// the output; its groups are group 0 and the inner text. A matcher and a
// group reader of the pattern, when given, find the match and read its
// groups where they can.
PatternMatch BoldOrItalicModelMethod(std::string_view data, const CompiledPatterns& patterns,
                                     std::size_t from = 0, const SearchScope& scope = {},
                                     Matcher matcher = nullptr, GroupReader reader = nullptr);

std::string ModuleSpecialCharacters(const PatternMatch& matches, int language,
                                    std::string_view path);
std::string ModuleCheckbox(const PatternMatch& matches, int language, std::string_view path);
std::string ModuleRadio(const PatternMatch& matches, int language, std::string_view path);
std::string ModuleTick(const PatternMatch& matches, int language, std::string_view path);
std::string ModuleColorSample(const PatternMatch& matches, int language, std::string_view path);
std::string ModuleExclude(const PatternMatch& matches, int language, std::string_view path);

}  // namespace zel::nuvel
