// The replace loop of both pattern records: every match in a text, each
// searched again in what is left after the previous one, replaced by what
// the caller writes.
//
//   ReplaceEach(text,
//               [&](std::string_view rest, std::size_t& start, std::size_t& end) {...},
//               [&](std::string& out) { out += "#"; });
//
// A pure function of its arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::util {

// find(rest, start, end) tells whether rest holds a match and where it
// starts and ends (end exclusive, both in rest); emit(out) appends what
// takes its place. An empty match would never shrink the rest: the text
// after it moves on by one byte, so a pattern that matches "" (which no
// caller's should) cannot hang the caller.
template <class FindNext, class Emit>
std::string ReplaceEach(std::string_view text, FindNext find, Emit emit) {
  std::string output;
  std::string_view rest = text;
  std::size_t start = 0;
  std::size_t end = 0;
  while (find(rest, start, end)) {
    output.append(rest.substr(0, start));
    emit(output);
    rest.remove_prefix(end);
    if (end == start) {
      if (rest.empty()) break;
      output.push_back(rest.front());
      rest.remove_prefix(1);
    }
  }
  output.append(rest);
  return output;
}

}  // namespace zel::util
