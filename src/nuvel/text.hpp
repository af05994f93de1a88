// Text functions that several converter modules share: escaping, protected
// fragments behind placeholder marks, and removing a block's indentation.
//
//   FilterHTMLSpecialCharacters("a<b & \"c\">")        == "a&lt;b &amp; \"c\"&gt;"
//   NVLRemoveDefaultTabulations("    a\n      b")     == "a\n  b"
//   Strings fragments;
//   std::string s = MarkReplace("f(<a, b>)", match_of_angle_text, fragments);
//   RestoreMarks(s, fragments)                          == "f(<a, b>)"
//
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nuvel/patterns.hpp"
#include "util/value.hpp"

namespace zel::nuvel {

// "&", "<" and ">" as entities; everything else, quotes included, unchanged.
std::string FilterHTMLSpecialCharacters(std::string_view _string);
// The same text written at the end of output.
void AppendFilteredHTML(std::string& output, std::string_view _string);

// _string with the text at matches.Span replaced by the placeholder of the
// next fragment, whose text (group 0) is appended to fragments. A failed
// match leaves _string unchanged.
std::string MarkReplace(std::string_view _string, const PatternMatch& matches,
                        util::Strings& fragments);

// Every placeholder replaced by its fragment, placeholders inside restored
// fragments too. A placeholder inside fragment n is restored only when its
// number is below n, which is all real fragments ever hold, so restoring
// always ends; any other placeholder becomes "".
std::string RestoreMarks(std::string_view _string, const util::Strings& fragments);

// The lines of text, split at "\n", "\r\n" and "\r", empty ones left out,
// as views into it.
std::vector<std::string_view> NonEmptyLines(std::string_view text);
// The same lines one at a time: the next one from at (which moves past
// it) into line, false when none is left.
bool NextNonEmptyLine(std::string_view text, std::size_t& at, std::string_view& line);

// data without the indentation (spaces and tabs, one each) that all its
// non-empty lines share; line breaks stay as they were.
std::string NVLRemoveDefaultTabulations(std::string_view data);
// How much indentation that is: 0 means the text needs no copy.
std::size_t DefaultTabulation(std::string_view data);

}  // namespace zel::nuvel
