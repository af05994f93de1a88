#include "nuvel/group_readers.hpp"

#include "nuvel/matchers.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

std::string_view Between(std::string_view text, std::size_t from, std::size_t to) {
  return text.substr(from, to - from);
}

// The first line end in [from, to), or to: read many bytes a step.
std::size_t LineEnd(std::string_view text, std::size_t from, std::size_t to) {
  return nuvel::LineEnd(text.substr(0, to), from);
}

std::size_t SkipBlanks(std::string_view text, std::size_t from, std::size_t to) {
  while (from < to && util::IsBlank(text[from])) ++from;
  return from;
}

// Whether [from, to) is "(([^\r\n]+(\r\n|[\r\n])?)*)": non-empty lines,
// each ended by at most one line end.
bool AreLines(std::string_view text, std::size_t from, std::size_t to) {
  while (from < to) {
    if (util::IsLineBreak(text[from])) return false;
    from = LineEnd(text, from, to);
    if (from == to) break;
    from += text[from] == '\r' && from + 1 < to && text[from + 1] == '\n' ? 2 : 1;
  }
  return true;
}

// Whether [from, to) is a non-empty repetition of bold's or italic's inner
// parts: bold's text in which each "*" has a character other than "*"
// after it, italic's text in which runs of "*" come in pairs.
bool IsInnerText(std::string_view text, std::size_t from, std::size_t to, std::size_t marks) {
  if (from >= to) return false;
  for (std::size_t at = from; at < to; ++at) {
    if (text[at] != '*') continue;
    std::size_t run = at;
    while (run < to && text[run] == '*') ++run;
    if (marks == 2 ? run - at > 1 || run == to : (run - at) % 2 != 0) return false;
    at = run - 1;
  }
  return true;
}

// "(^|[^\\])" then marks of the given size, the inner text with an
// optional last "*" (bold) or "**" (italic), the marks again. Past the
// start of the text "^" cannot match, so group 1 is the one character
// before the marks; at the start "^" comes first, and group 1 is empty,
// when the match opens with the marks and inner text lies between them.
bool ReadStarGroups(std::string_view text, std::size_t start, std::size_t end, std::size_t marks,
                    MatchGroups& groups) {
  std::size_t preceding = util::UTF8LengthOfLead(text[start]);
  static constexpr std::string_view kStars = "**";
  if (start == 0 && end >= 2 * marks + 1 && text.substr(0, marks) == kStars.substr(0, marks)) {
    const std::size_t inner_end = end - marks;
    const std::size_t optional = marks == 2 ? 1 : 2;
    const bool opens = IsInnerText(text, marks, inner_end, marks) ||
                       (text.substr(inner_end - optional, optional) == kStars.substr(0, optional) &&
                        IsInnerText(text, marks, inner_end - optional, marks));
    if (opens) preceding = 0;
  }
  if (start + preceding + 2 * marks > end) return false;
  groups[1] = Between(text, start, start + preceding);
  groups[2] = Between(text, start + preceding + marks, end - marks);
  return true;
}

// The body of a link's parenthesised form from its "(" at open: group 4
// the target, then a quoted title (6 or 8) or the rest as the title (10).
bool ReadParenthesisedLink(std::string_view text, std::size_t open, std::size_t end,
                           MatchGroups& groups) {
  std::size_t target = open + 1;
  while (target < end && text[target] != '(' && text[target] != ')' &&
         !util::IsBlank(text[target])) {
    ++target;
  }
  const std::size_t title = SkipBlanks(text, target, end);
  if (target == open + 1 || title == target || title >= end || text[end - 1] != ')') return false;
  groups[4] = Between(text, open + 1, target);
  if (text[title] == '"' || text[title] == '\'') {
    // An escape makes the closing quote depend on what it escapes.
    const std::string_view rest = Between(text, title + 1, end);
    const std::size_t close = rest.find(text[title]);
    if (rest.find('\\') != std::string_view::npos || close == std::string_view::npos) return false;
    if (SkipBlanks(text, title + 1 + close + 1, end) != end - 1) return false;
    groups[text[title] == '"' ? 6 : 8] = rest.substr(0, close);
    return true;
  }
  std::size_t after = title;
  while (after < end && text[after] != '(' && text[after] != ')') ++after;
  if (after != end - 1) return false;
  if (after > title) groups[10] = Between(text, title, after);
  return true;
}

// "[" or "(" or "{", one of marks, the closing bracket: the group of the
// alternative the mark is, in either case.
bool ReadMarkGroups(std::string_view text, std::size_t start, std::size_t end,
                    std::string_view marks, MatchGroups& groups) {
  if (end - start != 3) return false;
  char mark = text[start + 1];
  mark = util::ToASCIILower(mark);
  const std::size_t alternative = marks.find(mark);
  if (alternative == std::string_view::npos) return false;
  groups[alternative + 1] = text.substr(start + 1, 1);
  return true;
}

}  // namespace

bool ReadCheckGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups) {
  return ReadMarkGroups(text, start, end, "-x ", groups);
}

bool ReadTickGroups(std::string_view text, std::size_t start, std::size_t end,
                    MatchGroups& groups) {
  return ReadMarkGroups(text, start, end, "wvx", groups);
}

bool ReadMarkedGroups(std::string_view text, std::size_t start, std::size_t end,
                      MatchGroups& groups) {
  if (end - start < 4) return false;
  groups[1] = Between(text, start + 2, end - 2);
  return true;
}

bool ReadBoldGroups(std::string_view text, std::size_t start, std::size_t end,
                    MatchGroups& groups) {
  return ReadStarGroups(text, start, end, 2, groups);
}

bool ReadItalicGroups(std::string_view text, std::size_t start, std::size_t end,
                      MatchGroups& groups) {
  return ReadStarGroups(text, start, end, 1, groups);
}

bool ReadTitleGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups) {
  const std::size_t line_end = LineEnd(text, start, end);
  if (line_end == end || line_end == start) return false;
  const char mark = text[start];
  std::size_t marks = start;
  while (marks < line_end && text[marks] == mark) ++marks;
  if (mark == '#') {
    // The marks leave at least one character to the title, and so do the
    // blanks after them.
    marks = std::min(marks, start + 6);
    if (marks == line_end) --marks;
    if (marks == start) return false;
    std::size_t title = SkipBlanks(text, marks, line_end);
    if (title == line_end) --title;
    groups[1] = Between(text, start, marks);
    groups[2] = Between(text, title, line_end);
    return true;
  }
  if (mark != '=' || marks - start > 6) return false;
  std::size_t title = SkipBlanks(text, marks, line_end);
  if (title == line_end) return false;
  if (text[title] == '=') {
    if (title == marks) return false;
    --title;
  }
  std::size_t closing = title + 1;
  while (closing < line_end && text[closing] != '=') ++closing;
  if (closing == line_end || line_end - closing > 6) return false;
  for (std::size_t at = closing; at < line_end; ++at) {
    if (text[at] != '=') return false;
  }
  groups[3] = Between(text, start, marks);
  groups[4] = Between(text, title, closing);
  return true;
}

bool ReadCodeBlockGroups(std::string_view text, std::size_t start, std::size_t end,
                         MatchGroups& groups) {
  // Each fence's alternative and its information group; the body follows.
  static constexpr struct {
    std::string_view fence;
    std::size_t group;
  } kFences[] = {{"\"\"\"", 1}, {"\" \" \"", 3}, {"'''", 6},
                 {"' ' '", 8},  {"```", 11},     {"` ` `", 13}};
  const std::string_view match = Between(text, start, end);
  for (const auto& [fence, group] : kFences) {
    if (!match.starts_with(fence)) continue;
    if (match.size() < 2 * fence.size() || !match.ends_with(fence)) return false;
    // The information runs to the first line end; the body from there is
    // a body too, for a body can be cut at any line end.
    const std::size_t body_end = end - fence.size();
    const std::size_t info_end = LineEnd(text, start + fence.size(), body_end);
    groups[group] = Between(text, start + fence.size(), info_end);
    groups[group + 1] = Between(text, info_end, body_end);
    return true;
  }
  return false;
}

bool ReadTableGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups) {
  const std::string_view match = Between(text, start, end);
  if (match.size() < 5 || !match.starts_with("[|") || !match.ends_with("|]")) return false;
  const std::size_t line_end = LineEnd(text, start + 2, end - 2);
  if (line_end == end - 2) return false;
  // The line ends after the first line all go before the rows: the rows
  // can start with line ends of their own, but the greedy run comes first.
  std::size_t rows = line_end;
  while (rows < end - 2 && util::IsLineBreak(text[rows])) ++rows;
  groups[1] = Between(text, start + 2, line_end);
  groups[2] = Between(text, rows, end - 2);
  return true;
}

bool ReadQuoteGroups(std::string_view text, std::size_t start, std::size_t end,
                     MatchGroups& groups) {
  if (start == end || text[start] != '>') return false;
  const std::size_t after = SkipBlanks(text, start + 1, end);
  // The header "[!type label]" ends at its first "]"; without one in the
  // match, the match has no header.
  const std::size_t close = after + 1 < end && text[after] == '[' && text[after + 1] == '!'
                                ? text.substr(0, end).find(']', after + 2)
                                : std::string_view::npos;
  if (close != std::string_view::npos) {
    const std::size_t type = SkipBlanks(text, after + 2, close);
    std::size_t type_end = type;
    while (type_end < close && !util::IsBlank(text[type_end])) ++type_end;
    if (type_end == type || !AreLines(text, close + 1, end)) return false;
    if (type_end < close) {
      std::size_t label = SkipBlanks(text, type_end, close);
      if (label == close) {
        // The label takes the last blank when nothing else is left.
        if (label - type_end < 2) return false;
        --label;
      }
      groups[4] = Between(text, label, close);
    }
    groups[2] = Between(text, type, type_end);
    groups[5] = Between(text, close + 1, end);
    return true;
  }
  if (!AreLines(text, after, end)) return false;
  groups[5] = Between(text, after, end);
  return true;
}

bool ReadLinkGroups(std::string_view text, std::size_t start, std::size_t end,
                    MatchGroups& groups) {
  if (end - start < 2) return false;
  if (text[start] == '(') return ReadParenthesisedLink(text, start, end, groups);
  if (text[start] != '[') {
    // An address or an e-mail: group 14 is the whole match.
    groups[14] = Between(text, start, end);
    return true;
  }
  if (text[end - 1] == ']') {
    // "[target text]": a target that could be a telephone number is left
    // to the engine.
    const char first = text[start + 1];
    if (first == '+' || first == ' ' || util::IsASCIIDigit(first)) return false;
    std::size_t target = start + 1;
    while (target < end - 1 && text[target] != ' ') ++target;
    if (target == start + 1) return false;
    groups[11] = Between(text, start + 1, target);
    if (target < end - 1) groups[13] = Between(text, SkipBlanks(text, target, end - 1), end - 1);
    return true;
  }
  // "[text](target title)".
  std::size_t close = start + 1;
  while (close < end && text[close] != '[' && text[close] != ']') ++close;
  if (close == start + 1 || close + 1 >= end || text[close] != ']' || text[close + 1] != '(') {
    return false;
  }
  groups[2] = Between(text, start + 1, close);
  return ReadParenthesisedLink(text, close + 1, end, groups);
}

}  // namespace zel::nuvel
