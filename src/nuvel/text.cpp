/*
 * Escapes "&", "<" and ">" as entities, swaps matched text for numbered placeholders and later
 * puts it back, walks non-empty lines, and strips the indentation that all lines share.
 * MarkReplace and RestoreMarks share the fragments vector: a placeholder's number is an index into
 * it, so its entries must stay in place between the two calls.
 */
#include "nuvel/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "nuvel/constants.hpp"
#include "nuvel/matchers.hpp"
#include "nuvel/text_pieces.hpp"
#include "util/ascii.hpp"

namespace zel::nuvel {

namespace {

// Placeholders restored with numbers below limit; others become "".
void Restore(std::string_view text, const util::Strings& fragments, std::size_t limit,
             std::string& output) {
  // Each pass copies the text before the next placeholder, then restores that placeholder's
  // fragment recursively with the fragment's own index as the new limit. Limits strictly fall, so
  // the recursion ends: inside fragments[3], only placeholders 0 to 2 expand.
  const RE2& pattern = NVL.item_mark.pattern;
  re2::StringPiece number;
  re2::StringPiece whole;
  std::string_view remainder = text;
  while (true) {
    re2::StringPiece groups[2];
    if (!pattern.Match(re2::StringPiece(remainder.data(), remainder.size()), 0, remainder.size(),
                       RE2::UNANCHORED, groups, 2)) {
      break;
    }
    whole = groups[0];
    number = groups[1];
    output.append(remainder.data(), static_cast<std::size_t>(whole.data() - remainder.data()));
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
    // A number that fails to parse, has characters left over, or is not below limit writes
    // nothing, so that placeholder vanishes from the output.
    if (error == std::errc() && end == number.data() + number.size() && index < limit) {
      Restore(fragments[index], fragments, index, output);
    }
    remainder.remove_prefix(static_cast<std::size_t>(whole.data() - remainder.data()) +
                            whole.size());
  }
  output.append(remainder);
}

}  // namespace

std::string FilterHTMLSpecialCharacters(std::string_view _string) {
  std::string output;
  output.reserve(_string.size());
  AppendFilteredHTML(output, _string);
  return output;
}

void AppendFilteredHTML(std::string& output, std::string_view _string) {
  // The text between special characters is copied a run at a time; each
  // character's entity name is looked up once.
  std::array<const std::string*, 3> names{};  // of "&", "<", ">"
  // done is where the text not yet written begins; each special character first writes the run
  // before it, then its entity.
  std::size_t done = 0;
  for (std::size_t at = 0; at < _string.size(); ++at) {
    const char c = _string[at];
    if (c != '&' && c != '<' && c != '>') continue;
    const std::string*& name = names[c == '&' ? 0 : c == '<' ? 1 : 2];
    // The map is looked up at most once for each of the three characters in a call.
    if (name == nullptr) name = &NVL.html_special_characters.find(std::string_view(&c, 1))->second;
    output.append(_string.substr(done, at - done));
    Append(output, '&', *name, ';');
    done = at + 1;
  }
  output.append(_string.substr(done));
}

std::string MarkReplace(std::string_view _string, const PatternMatch& matches,
                        util::Strings& fragments) {
  if (!matches.Ok) return std::string(_string);
  std::string output(_string.substr(0, matches.Span[0]));
  output += NVL.item_mark.from;
  // The number is fragments.size() read before the emplace below, which is the index the fragment
  // then gets: with two fragments held, the placeholder reads 2 and its text lands at
  // fragments[2].
  output += std::to_string(fragments.size());
  output += NVL.item_mark.to;
  // Span[1] is clamped, so an end past the string leaves nothing after the placeholder.
  output += _string.substr(std::min(matches.Span[1], _string.size()));
  fragments.emplace_back(matches.Groups.front());
  return output;
}

std::string RestoreMarks(std::string_view _string, const util::Strings& fragments) {
  std::string output;
  // A limit of fragments.size() lets the top-level text expand every fragment.
  Restore(_string, fragments, fragments.size(), output);
  return output;
}

// The lines of text, split at "\n", "\r\n" and "\r", empty ones left out.
bool NextNonEmptyLine(std::string_view text, std::size_t& at, std::string_view& line) {
  // Empty lines are left out, so every run of line breaks, "\r\n" or
  // not, only separates two lines.
  while (at < text.size() && util::IsLineBreak(text[at])) ++at;
  if (at >= text.size()) return false;
  const std::size_t start = at;
  at = LineEnd(text, at);
  line = text.substr(start, at - start);
  return true;
}

std::vector<std::string_view> NonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::string_view line;
  for (std::size_t at = 0; NextNonEmptyLine(text, at, line);) lines.push_back(line);
  return lines;
}

std::size_t DefaultTabulation(std::string_view data) {
  // No indentation can exceed data.size(), so the first line that is not a line break sets the
  // real value.
  std::size_t spaces = data.size();
  for (std::size_t at = 0; at < data.size();) {
    if (util::IsLineBreak(data[at])) {
      ++at;
      continue;
    }
    std::size_t indentation = 0;
    // A line of blanks alone counts as well: all its blanks are its indentation.
    while (at + indentation < data.size() && util::IsBlank(data[at + indentation])) {
      ++indentation;
    }
    spaces = std::min(spaces, indentation);
    if (spaces == 0) return 0;
    while (at < data.size() && !util::IsLineBreak(data[at])) ++at;
  }
  return spaces;
}

std::string NVLRemoveDefaultTabulations(std::string_view data) {
  const std::size_t spaces = DefaultTabulation(data);
  std::string output;
  output.reserve(data.size());
  for (std::size_t at = 0; at < data.size();) {
    if (util::IsLineBreak(data[at])) {
      // Line breaks are copied byte by byte, so "\r\n" pairs and empty lines stay as they were.
      output += data[at++];
      continue;
    }
    const std::size_t line_start = at;
    while (at < data.size() && !util::IsLineBreak(data[at])) ++at;
    // spaces is the least leading-blank count over these lines, so each has at least that many
    // characters and the cut stays in range: "  x\n\t\ty" gives 2 and becomes "x\ny".
    output.append(data.substr(line_start + spaces, at - line_start - spaces));
  }
  return output;
}

}  // namespace zel::nuvel
