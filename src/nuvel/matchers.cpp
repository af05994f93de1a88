#include "nuvel/matchers.hpp"

#include <cstring>

namespace zel::nuvel {

namespace {

constexpr std::size_t kNoMark = std::string_view::npos;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

bool IsListMark(char c) {
  return c == '-' || c == '*' || c == '#' || c == '+';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the letter of "(?i)[a-z]" at at, or 0: ASCII letters, the
// long s (U+017F) and the Kelvin sign (U+212A), which fold to "s" and "k".
std::size_t LetterLength(std::string_view text, std::size_t at) {
  const char c = text[at];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 1;
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xC5\xBF")) return 2;
  if (rest.starts_with("\xE2\x84\xAA")) return 3;
  return 0;
}

// Where "([\-\*#\+]+|([0-9]+|[a-z]+)\.)" ends when it starts at at, or
// kNoMark. Its exact end does not matter to the match, which runs on to
// the line end.
std::size_t MarkEnd(std::string_view text, std::size_t at) {
  std::size_t end = at;
  if (end < text.size() && IsListMark(text[end])) {
    while (end < text.size() && IsListMark(text[end])) ++end;
    return end;
  }
  if (end < text.size() && IsDigit(text[end])) {
    while (end < text.size() && IsDigit(text[end])) ++end;
  } else {
    for (std::size_t length = 0; end < text.size() && (length = LetterLength(text, end)) > 0;) {
      end += length;
    }
  }
  return end > at && end < text.size() && text[end] == '.' ? end + 1 : kNoMark;
}

std::size_t LineEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !IsLineEnd(text[from])) ++from;
  return from;
}

// Past the line end "\n", "\r\n" or "\r" at at.
std::size_t PastLineEnd(std::string_view text, std::size_t at) {
  return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

// The next line start after at, or npos.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
  return found == nullptr
             ? std::string_view::npos
             : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

}  // namespace

Found FindList(std::string_view text, std::size_t from, std::size_t& start, std::size_t& end) {
  if (from > text.size()) return Found::kNone;
  // "(?m)^" holds at the start of the text and after "\n" only.
  std::size_t line = from == 0 || text[from - 1] == '\n' ? from : NextLineStart(text, from);
  for (; line != std::string_view::npos && line < text.size(); line = NextLineStart(text, line)) {
    const std::size_t mark = MarkEnd(text, line);
    if (mark == kNoMark) continue;
    const std::size_t line_end = LineEnd(text, mark);
    if (line_end == text.size()) return Found::kNone;
    // Then every line opened by blanks and a mark, each with its line end
    // when it has one.
    std::size_t after = PastLineEnd(text, line_end);
    while (after < text.size()) {
      std::size_t next = after;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
      const std::size_t next_mark = MarkEnd(text, next);
      if (next_mark == kNoMark) break;
      const std::size_t next_end = LineEnd(text, next_mark);
      after = next_end == text.size() ? next_end : PastLineEnd(text, next_end);
    }
    start = line;
    end = after;
    return Found::kMatch;
  }
  return Found::kNone;
}

}  // namespace zel::nuvel
