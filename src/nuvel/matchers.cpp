#include "nuvel/matchers.hpp"

#include <string.h>  // memmem

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

#include "nuvel/constants.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

constexpr std::size_t kNoMark = std::string_view::npos;
// Marks whose inner text would be empty: no match there.
constexpr std::size_t kEmpty = std::string_view::npos - 1;

// Needles up to this long are compared at every place that holds their
// first byte, each comparison bounded by it.
constexpr std::size_t kShortNeedle = 16;

// Whether the bytes at place, past the first one (already found equal),
// are those of needle: a short needle compared in line, without a call.
bool SameAfterFirst(const char* place, std::string_view needle) {
  if (needle.size() > kShortNeedle) return std::memcmp(place, needle.data(), needle.size()) == 0;
  for (std::size_t i = 1; i < needle.size(); ++i) {
    if (place[i] != needle[i]) return false;
  }
  return true;
}

// The length of the letter of "(?i)[a-z]" at at, or 0: ASCII letters, the
// long s (U+017F) and the Kelvin sign (U+212A), which fold to "s" and "k".
std::size_t LetterLength(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (util::IsASCIILetter(c)) return 1;
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xC5\xBF")) return 2;
  if (rest.starts_with("\xE2\x84\xAA")) return 3;
  return 0;
}

// Past word (lower-case ASCII) at at, matched as "(?i)" matches it:
// letters in either case, the long s for "s", the Kelvin sign for "k"; or
// npos.
std::size_t PastWord(std::string_view text, std::size_t at, std::string_view word) {
  for (const char letter : word) {
    if (at >= text.size()) return std::string_view::npos;
    if (util::ToASCIILower(text[at]) == letter) {
      ++at;
      continue;
    }
    const std::size_t length = LetterLength(text, at);
    if (length > 1 && ((letter == 's' && length == 2) || (letter == 'k' && length == 3))) {
      at += length;
      continue;
    }
    return std::string_view::npos;
  }
  return at;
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
  if (end < text.size() && util::IsASCIIDigit(text[end])) {
    while (end < text.size() && util::IsASCIIDigit(text[end])) ++end;
  } else {
    for (std::size_t length = 0; end < text.size() && (length = LetterLength(text, end)) > 0;) {
      end += length;
    }
  }
  return end > at && end < text.size() && text[end] == '.' ? end + 1 : kNoMark;
}

}  // namespace

// Where needle first occurs in haystack, or npos.
std::size_t FirstOccurrence(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  // memmem first reads the whole needle (a match's text, often a paragraph
  // or a list) to prepare its search. Mostly the needle's first byte occurs
  // a few times at most where it could start, so those places are compared
  // first; past a few, memmem keeps the search linear. A short needle (a
  // trigger such as "**" or "[[") is compared at every place its first
  // byte holds: memchr reads many bytes a step, where memmem reads short
  // needles a byte at a time, and each comparison is bounded.
  const std::size_t last = haystack.size() - needle.size();
  const int max_tries = needle.size() <= kShortNeedle ? std::numeric_limits<int>::max() : 4;
  std::size_t at = 0;
  for (int tries = 0; tries < max_tries; ++tries) {
    const void* found = std::memchr(haystack.data() + at, needle.front(), last - at + 1);
    if (found == nullptr) return std::string_view::npos;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
    if (SameAfterFirst(haystack.data() + at, needle)) return at;
    if (++at > last) return std::string_view::npos;
  }
  const void* found =
      memmem(haystack.data() + at, haystack.size() - at, needle.data(), needle.size());
  if (found == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
}

std::size_t LineEnd(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
  // Both bytes sixteen at a step, in line: most lines are a few dozen
  // bytes, where two memchr calls a line (one for each byte) cost more in
  // calls than in reading.
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, newline), _mm_cmpeq_epi8(chunk, carriage))));
    if (mask != 0) return from + static_cast<unsigned>(__builtin_ctz(mask));
  }
  while (from < text.size() && text[from] != '\n' && text[from] != '\r') ++from;
  return from;
#else
  // Sought with memchr, which reads many bytes a step: "\r" only before
  // the first "\n", which nearly always ends the line. Both through
  // windows that double, so that lines ended by "\r" alone do not each
  // read on to a "\n" far away.
  for (std::size_t window = 256; from < text.size(); window *= 2) {
    const char* const begin = text.data() + from;
    const std::size_t length = std::min(window, text.size() - from);
    const void* const newline = std::memchr(begin, '\n', length);
    const std::size_t before =
        newline == nullptr ? length
                           : static_cast<std::size_t>(static_cast<const char*>(newline) - begin);
    const void* const carriage = std::memchr(begin, '\r', before);
    if (carriage != nullptr) {
      return from + static_cast<std::size_t>(static_cast<const char*>(carriage) - begin);
    }
    if (newline != nullptr) return from + before;
    from += length;
  }
  return std::min(from, text.size());
#endif
}

namespace {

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

// Where the inner text of bold that starts at inner ends in its closing
// "**": "(?:[^\*]+|[\n\r]+|\*[^\*])+" takes every "*" that a character
// other than "*" follows, so it runs to the first "**"; "\*?" takes one
// more "*" when three stand there. kEmpty when the inner text is empty,
// npos when no "**" follows.
std::size_t BoldEnd(std::string_view text, std::size_t inner) {
  const std::size_t closing = text.find("**", inner);
  if (closing == std::string_view::npos) return closing;
  if (closing == inner) return kEmpty;
  return closing + 2 < text.size() && text[closing + 2] == '*' ? closing + 3 : closing + 2;
}

// The same for italic: "(?:[^\*]+|[\r\n]+|\*{2})+" takes pairs of "*"
// and runs to the first "*" that stands alone, the closing one. When the
// text ends first, the repetition gives back its last pair, whose first
// "*" closes: the match ends there, unless that pair was all the inner
// text. kEmpty when the inner text is empty.
std::size_t ItalicEnd(std::string_view text, std::size_t inner) {
  std::size_t at = inner;
  std::size_t last_pair = std::string_view::npos;
  while (true) {
    const void* found = std::memchr(text.data() + at, '*', text.size() - at);
    if (found == nullptr) {
      return last_pair == std::string_view::npos || last_pair == inner ? kEmpty : last_pair + 1;
    }
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (at + 1 < text.size() && text[at + 1] == '*') {
      last_pair = at;
      at += 2;
      continue;
    }
    return at == inner ? kEmpty : at + 1;
  }
}

// "(^|[^\\])" and marks stars, then the inner text up to what closing
// says: the first start from `from` on whose marks close. No closing
// (npos, bold only) means no match at all: no "**" is left.
Found FindStars(std::string_view text, std::size_t from, std::size_t limit, std::size_t marks,
                std::size_t (*closing)(std::string_view, std::size_t), std::size_t& start,
                std::size_t& end) {
  for (std::size_t at = from; at < text.size(); ++at) {
    const void* found = std::memchr(text.data() + at, '*', text.size() - at);
    if (found == nullptr) return Found::kNone;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (marks == 2 && (at + 1 == text.size() || text[at + 1] != '*')) continue;
    std::size_t before = at;
    if (at > 0) {
      // The character before the marks, which must start at from or later.
      before = util::CharacterStart(text, at - 1);
      if (before < from || text[before] == '\\') continue;
    }
    if (before >= limit) {
      start = before;
      return Found::kLater;
    }
    const std::size_t close = closing(text, at + marks);
    if (close == std::string_view::npos) return Found::kNone;
    if (close == kEmpty) continue;
    start = before;
    end = close;
    return Found::kMatch;
  }
  return Found::kNone;
}

// Past the string quoted by the quote at at, whose text holds any
// character but the quote and the backslash, and pairs of backslashes each
// escaping the character after them. npos when the string does not close,
// a lone backslash standing in its way.
std::size_t PastQuoted(std::string_view text, std::size_t at) {
  const char quote = text[at];
  for (++at; at < text.size(); ++at) {
    if (text[at] == quote) return at + 1;
    if (text[at] != '\\') continue;
    if (at + 2 >= text.size() || text[at + 1] != '\\') return std::string_view::npos;
    at += 2;
  }
  return std::string_view::npos;
}

// What each byte is to the text of a table row or cell: text, a quote that
// opens a string, or a stop. One lookup a byte: rows and cells are most of
// a table's bytes.
class CellBytes {
 public:
  enum Kind : unsigned char { kText, kQuote, kStop };
  constexpr explicit CellBytes(std::string_view stops) {
    for (const char stop : stops) kinds_[static_cast<unsigned char>(stop)] = kStop;
    kinds_['"'] = kinds_['\''] = kQuote;
  }
  constexpr Kind operator[](char c) const { return kinds_[static_cast<unsigned char>(c)]; }

 private:
  std::array<Kind, 256> kinds_{};
};

constexpr CellBytes kRowText("\r\n");
constexpr CellBytes kCellText("|");

// Past the text and quoted strings from at: the repetition stops at a stop
// byte, at the end, or at a quote whose string does not close.
std::size_t PastCellText(std::string_view text, std::size_t at, const CellBytes& bytes) {
  while (at < text.size()) {
    const CellBytes::Kind kind = bytes[text[at]];
    if (kind == CellBytes::kText) {
      ++at;
    } else if (kind == CellBytes::kStop) {
      return at;
    } else {
      const std::size_t past = PastQuoted(text, at);
      if (past == std::string_view::npos) return at;
      at = past;
    }
  }
  return at;
}

// "mm((?:[^m]+|m[^m])+)mm" for the mark m: the first doubled mark from
// `from` on whose text runs, through single marks each followed by another
// character, to the next doubled mark. The first doubled mark after a text
// closes it, so when none follows, nothing later can match either.
Found FindDoubled(std::string_view text, std::size_t from, char mark, std::size_t& start,
                  std::size_t& end) {
  const char doubled[] = {mark, mark};
  const std::string_view marks(doubled, 2);
  for (std::size_t at = from; at < text.size(); ++at) {
    at = text.find(marks, at);
    if (at == std::string_view::npos) return Found::kNone;
    const std::size_t close = text.find(marks, at + 2);
    if (close == std::string_view::npos) return Found::kNone;
    if (close == at + 2) continue;
    start = at;
    end = close + 2;
    return Found::kMatch;
  }
  return Found::kNone;
}

// The first line start from `from` on ("(?m)^": the start of the text or
// after "\n") whose byte is not a line end and passes keep, or npos.
template <class Keep>
std::size_t FirstLine(std::string_view text, std::size_t from, Keep keep) {
  if (from > text.size()) return std::string_view::npos;
  std::size_t line = from == 0 || text[from - 1] == '\n' ? from : NextLineStart(text, from);
  while (line != std::string_view::npos &&
         (line >= text.size() || util::IsLineBreak(text[line]) || !keep(text[line]))) {
    if (line >= text.size()) return std::string_view::npos;
    line = NextLineStart(text, line);
  }
  return line;
}

// FirstLine through the line start kept under kind by earlier searches of
// the text: from any place after where such a search began, up to the line
// start it found, that line start is the first; only the start of the
// text, a line start of its own, is looked at again.
template <class Keep>
std::size_t KeptFirstLine(std::string_view text, std::size_t from, ReadRuns* runs, std::size_t kind,
                          Keep keep) {
  if (runs == nullptr || from > text.size()) return FirstLine(text, from, keep);
  ReadRuns::Run& known = (*runs)[kind];
  const char* const place = text.data() + from;
  if (known.from != nullptr && place >= known.from && place <= known.end) {
    if (from == 0 && !text.empty() && !util::IsLineBreak(text[0]) && keep(text[0])) return 0;
    return known.end == text.data() + text.size()
               ? std::string_view::npos
               : static_cast<std::size_t>(known.end - text.data());
  }
  const std::size_t line = FirstLine(text, from, keep);
  // A line found where the search began may be a line start only there.
  if (line != from) {
    known = {place,
             line == std::string_view::npos ? text.data() + text.size() : text.data() + line};
  }
  return line;
}

// Whether the match that starts at the line start `start`, at or past the
// scope's limit, is also placed there or later: it is placed where its text
// first occurs, which can be before start only where the text's first line,
// which the text holds whatever follows, occurs (sought by its first bytes,
// which are enough mostly). When it is, start moves to the first place the
// match or its text can start, at or past the limit: where a later search
// may begin.
bool ReportedLater(std::string_view text, std::size_t from, const SearchScope& scope,
                   std::size_t& start) {
  if (start < scope.limit) return false;
  if (start > from) {
    static constexpr std::size_t kPrefix = 64;
    const std::size_t line = LineEnd(text.substr(0, std::min(text.size(), start + kPrefix)), start);
    const std::string_view prefix = text.substr(start, line - start);
    if (prefix.empty()) return false;
    const std::string_view before = text.substr(from, start - from + prefix.size() - 1);
    const void* found = memmem(before.data(), before.size(), prefix.data(), prefix.size());
    if (found != nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (at < scope.limit) return false;
      start = at;
    }
  }
  return true;
}

// Past "(([^\r\n]+(\n|\r\n|\r)?)*)" from at: the non-empty lines from
// there, each with its line end.
std::size_t PastLines(std::string_view text, std::size_t at) {
  while (at < text.size() && !util::IsLineBreak(text[at])) {
    at = LineEnd(text, at);
    if (at < text.size()) at = PastLineEnd(text, at);
  }
  return at;
}

// Where the run of characters from at ends, step giving the length of the
// character at a place when it belongs to the run (0 when not), `read`
// counting the bytes read. With runs, the run kept under kind by earlier
// searches of the text is not read again: read from within it, it ends
// where it ended; read from before it, it is read only up to it.
template <class Step>
std::size_t KeptRun(std::string_view text, std::size_t at, ReadRuns* runs, std::size_t kind,
                    Step step, std::size_t& read) {
  ReadRuns::Run unkept{nullptr, nullptr};
  ReadRuns::Run& known = runs == nullptr ? unkept : (*runs)[kind];
  const char* const place = text.data() + at;
  if (known.from != nullptr && place >= known.from && place <= known.end) {
    ++read;
    return static_cast<std::size_t>(known.end - text.data());
  }
  const bool before = known.from != nullptr && place < known.from;
  const std::size_t stop =
      before ? static_cast<std::size_t>(known.from - text.data()) : text.size();
  std::size_t end = at;
  for (std::size_t length = 0; end < stop && (length = step(end)) > 0;) end += length;
  read += end - at + 1;
  if (before && end == stop) end = static_cast<std::size_t>(known.end - text.data());
  known = {place, text.data() + end};
  return end;
}

// Past a quote's header "\[\![\t ]*([^\] \t]+)([ \t]+([^\]]+))?\]" at at,
// or npos: it ends at the first "]"; its type cannot be empty, and a label
// needs a character, which may be the last of two blanks before the "]".
// The first "]" is sought through runs kept for the next searches: a text
// of quotes whose headers never close must not be read to its end for each.
std::size_t PastQuoteHeader(std::string_view text, std::size_t at, ReadRuns* runs) {
  if (!text.substr(at).starts_with("[!")) return std::string_view::npos;
  std::size_t read = 0;
  const std::size_t close = KeptRun(
      text, at + 2, runs, 0, [&](std::size_t i) -> std::size_t { return text[i] != ']' ? 1 : 0; },
      read);
  if (close == text.size()) return std::string_view::npos;
  const auto blanks = [&](std::size_t from) {
    while (from < close && util::IsBlank(text[from])) ++from;
    return from;
  };
  const std::size_t type = blanks(at + 2);
  std::size_t type_end = type;
  while (type_end < close && !util::IsBlank(text[type_end])) ++type_end;
  if (type_end == type) return std::string_view::npos;
  if (type_end < close && blanks(type_end) == close && close - type_end < 2) {
    return std::string_view::npos;
  }
  return close + 1;
}

// The first "open", one of marks (in either case), "close" from `from`.
Found FindMark(std::string_view text, std::size_t from, char open, std::string_view marks,
               char close, std::size_t& start, std::size_t& end) {
  for (std::size_t at = from; at + 2 < text.size(); ++at) {
    const void* found = std::memchr(text.data() + at, open, text.size() - 2 - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    char mark = text[at + 1];
    mark = util::ToASCIILower(mark);
    if (text[at + 2] == close && marks.find(mark) != std::string_view::npos) {
      start = at;
      end = at + 3;
      return Found::kMatch;
    }
  }
  return Found::kNone;
}

}  // namespace

Found FindUnderline(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                    std::size_t& start, std::size_t& end) {
  return FindDoubled(text, from, '_', start, end);
}

Found FindStrike(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                 std::size_t& start, std::size_t& end) {
  return FindDoubled(text, from, '~', start, end);
}

Found FindCodeItem(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                   std::size_t& start, std::size_t& end) {
  return FindDoubled(text, from, '`', start, end);
}

Found FindParagraph(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end) {
  start = KeptFirstLine(text, from, scope.runs, 0, [](char) { return true; });
  if (start == std::string_view::npos) return Found::kNone;
  if (ReportedLater(text, from, scope, start)) return Found::kLater;
  end = PastLines(text, start);
  return Found::kMatch;
}

Found FindQuote(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end) {
  start = KeptFirstLine(text, from, scope.runs, 1, [](char c) { return c == '>'; });
  if (start == std::string_view::npos) return Found::kNone;
  if (ReportedLater(text, from, scope, start)) return Found::kLater;
  std::size_t at = start + 1;
  while (at < text.size() && util::IsBlank(text[at])) ++at;
  const std::size_t header = PastQuoteHeader(text, at, scope.runs);
  end = PastLines(text, header == std::string_view::npos ? at : header);
  return Found::kMatch;
}

namespace {

// Where the title line that starts at line (with "#" or "=") ends with
// its line ends, or npos. Its text is "#" marks and at least one more
// character, or one to six "=", a text without "=", and one to six "=";
// at least two line-end characters follow (a "\r\n" alone counts as two
// line ends), all of them taken.
std::size_t PastTitle(std::string_view text, std::size_t line) {
  const std::size_t line_end = LineEnd(text, line);
  if (text[line] == '#') {
    if (line_end - line < 2) return std::string_view::npos;
  } else {
    std::size_t inner = line;
    while (inner < line_end && text[inner] == '=') ++inner;
    std::size_t closing = line_end;
    while (closing > inner && text[closing - 1] == '=') --closing;
    if (inner - line > 6 || line_end - closing > 6 || closing == inner || closing == line_end ||
        std::memchr(text.data() + inner, '=', closing - inner) != nullptr) {
      return std::string_view::npos;
    }
  }
  std::size_t end = line_end;
  while (end < text.size() && util::IsLineBreak(text[end])) ++end;
  return end - line_end >= 2 ? end : std::string_view::npos;
}

}  // namespace

Found FindTitle(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                std::size_t& start, std::size_t& end) {
  const auto opens = [](char c) { return c == '#' || c == '='; };
  for (std::size_t line = FirstLine(text, from, opens); line != std::string_view::npos;
       line = FirstLine(text, line + 1, opens)) {
    end = PastTitle(text, line);
    if (end != std::string_view::npos) {
      start = line;
      return Found::kMatch;
    }
  }
  return Found::kNone;
}

namespace {

// Where the first run of three or more marks from at starts, or npos.
std::size_t FirstTripleMark(std::string_view text, std::size_t at, char mark) {
  while (at < text.size()) {
    const void* found = std::memchr(text.data() + at, mark, text.size() - at);
    if (found == nullptr) return std::string_view::npos;
    const auto run = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    at = run;
    while (at < text.size() && text[at] == mark) ++at;
    if (at - run >= 3) return run;
  }
  return std::string_view::npos;
}

}  // namespace

Found FindCodeBlock(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                    std::size_t& start, std::size_t& end) {
  const auto opens = [](char c) { return c == '"' || c == '\'' || c == '`'; };
  for (std::size_t line = FirstLine(text, from, opens); line != std::string_view::npos;
       line = FirstLine(text, line + 1, opens)) {
    const char mark = text[line];
    const std::size_t opening = line + 1;
    if (opening < text.size() && text[opening] == ' ') {
      // A fence of marks and blanks: its body has rules of its own.
      if (text.substr(line, 5) == std::string{mark, ' ', mark, ' ', mark}) return Found::kUnknown;
      continue;
    }
    if (text.substr(line, 3) != std::string(3, mark)) continue;
    // The information takes the whole first line when a body that runs
    // from its end meets a closing fence: the body takes any text but
    // runs of three marks, so it ends at the first such run. Without one,
    // a shorter information might still end the block on its first line.
    const std::size_t closing = FirstTripleMark(text, LineEnd(text, line + 3), mark);
    if (closing == std::string_view::npos) return Found::kUnknown;
    start = line;
    end = closing + 3;
    return Found::kMatch;
  }
  return Found::kNone;
}

Found FindTable(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                std::size_t& start, std::size_t& end) {
  const auto opens = [](char c) { return c == '['; };
  std::size_t line = FirstLine(text, from, opens);
  while (line != std::string_view::npos && (line + 1 == text.size() || text[line + 1] != '|')) {
    line = FirstLine(text, line + 1, opens);
  }
  if (line == std::string_view::npos) return Found::kNone;
  // Rows of bars and plain text, lines ended by "\n": each row reads to
  // its line end, and the first "|]" that opens a line closes the table.
  // Quotes (strings that span lines), lines ended by "\r" and a row of a
  // bar alone (whose line end may join the next line to it) can make the
  // engine read the rows otherwise: left to it.
  std::size_t at = line + 2;
  bool header = true;
  while (true) {
    const std::size_t line_end = LineEnd(text, at);
    if (line_end == text.size() || text[line_end] == '\r') return Found::kUnknown;
    if (!header && (std::memchr(text.data() + at, '"', line_end - at) != nullptr ||
                    std::memchr(text.data() + at, '\'', line_end - at) != nullptr)) {
      return Found::kUnknown;
    }
    header = false;
    at = line_end;
    while (at < text.size() && text[at] == '\n') ++at;
    if (at + 1 >= text.size() || text[at] != '|' || util::IsLineBreak(text[at + 1])) {
      return Found::kUnknown;
    }
    if (text[at + 1] == ']') {
      start = line;
      end = at + 2;
      return Found::kMatch;
    }
    ++at;
  }
}

Found FindCheckbox(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                   std::size_t& start, std::size_t& end) {
  return FindMark(text, from, '[', "-x ", ']', start, end);
}

Found FindRadio(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                std::size_t& start, std::size_t& end) {
  return FindMark(text, from, '(', "-x ", ')', start, end);
}

Found FindTick(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
               std::size_t& start, std::size_t& end) {
  return FindMark(text, from, '{', "wvx", '}', start, end);
}

Found FindTableLine(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                    std::size_t& start, std::size_t& end) {
  if (from > text.size()) return Found::kNone;
  std::size_t line = from == 0 || text[from - 1] == '\n' ? from : NextLineStart(text, from);
  while (line != std::string_view::npos && line < text.size() && text[line] != '|') {
    line = NextLineStart(text, line);
  }
  if (line == std::string_view::npos || line >= text.size()) return Found::kNone;
  end = PastCellText(text, line + 1, kRowText);
  while (end < text.size() && util::IsLineBreak(text[end])) ++end;
  start = line;
  return Found::kMatch;
}

Found FindTableItem(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                    std::size_t& start, std::size_t& end) {
  start = from > text.size() ? std::string_view::npos : text.find('|', from);
  if (start == std::string_view::npos) return Found::kNone;
  end = start;
  while (end < text.size() && text[end] == '|') ++end;
  end = PastCellText(text, end, kCellText);
  return Found::kMatch;
}

Found FindBold(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end) {
  return FindStars(text, from, scope.limit, 2, BoldEnd, start, end);
}

Found FindItalic(std::string_view text, std::size_t from, const SearchScope& scope,
                 std::size_t& start, std::size_t& end) {
  return FindStars(text, from, scope.limit, 1, ItalicEnd, start, end);
}

Found FindList(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
               std::size_t& start, std::size_t& end) {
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
      while (next < text.size() && util::IsBlank(text[next])) ++next;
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

Found FindIdBreak(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                  std::size_t& start, std::size_t& end) {
  const auto kind = [&](std::size_t at) {  // 0 letter or digit, 1 other, 2 past ASCII
    const char c = text[at];
    if (!util::IsASCII(c)) return 2;
    return util::IsASCIIDigit(c) || LetterLength(text, at) != 0 ? 0 : 1;
  };
  for (start = from; start < text.size(); ++start) {
    const int first = kind(start);
    if (first == 2) return Found::kUnknown;
    if (first == 0) continue;
    for (end = start + 1; end < text.size(); ++end) {
      const int next = kind(end);
      if (next == 2) return Found::kUnknown;
      if (next == 0) break;
    }
    return Found::kMatch;
  }
  return Found::kNone;
}

namespace {

// A whole-text match of text, when from lets one start and every byte of
// text from skip on is in keep.
template <class Keep>
Found WholeText(std::string_view text, std::size_t from, std::size_t skip, Keep keep,
                std::size_t& start, std::size_t& end) {
  if (from > 0) return Found::kNone;
  for (std::size_t at = skip; at < text.size(); ++at) {
    if (!keep(text[at])) return Found::kNone;
  }
  start = 0;
  end = text.size();
  return Found::kMatch;
}

bool IsLowerDigitOr(char c, std::string_view others) {
  return util::IsASCIILower(c) || util::IsASCIIDigit(c) || others.find(c) != std::string_view::npos;
}

// Whether text[from, to) is all lower-case ASCII letters, digits and others.
bool AllLowerDigitOr(std::string_view text, std::size_t from, std::size_t to,
                     std::string_view others) {
  for (std::size_t at = from; at < to; ++at) {
    if (!IsLowerDigitOr(text[at], others)) return false;
  }
  return true;
}

}  // namespace

Found FindInteger(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                  std::size_t& start, std::size_t& end) {
  if (text.empty()) return Found::kNone;
  return WholeText(text, from, 0, util::IsASCIIDigit, start, end);
}

Found FindPhoneNumber(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                      std::size_t& start, std::size_t& end) {
  // "\+?" takes a leading "+", which no digit or space could stand for.
  const std::size_t skip = text.starts_with('+') ? 1 : 0;
  if (text.size() - skip < 5 || text.size() - skip > 22) return Found::kNone;
  return WholeText(
      text, from, skip, [](char c) { return util::IsASCIIDigit(c) || c == ' '; }, start, end);
}

Found FindEmailAddress(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                       std::size_t& start, std::size_t& end) {
  if (from > 0) return Found::kNone;
  // No class holds "@": it is the one at. The domain's last dot ends the
  // part "[a-z\\.0-9_\\-]+" before the final "\\.[a-z0-9]+", which holds
  // no dot; an earlier dot would leave the last one in that final part.
  const std::size_t at = text.find('@');
  const std::size_t dot = text.rfind('.');
  if (at == std::string_view::npos || at == 0 || dot == std::string_view::npos || dot < at + 2 ||
      dot + 1 == text.size() || !AllLowerDigitOr(text, 0, at, "._-") ||
      !AllLowerDigitOr(text, at + 1, dot, "._-") ||
      !AllLowerDigitOr(text, dot + 1, text.size(), "")) {
    return Found::kNone;
  }
  start = 0;
  end = text.size();
  return Found::kMatch;
}

Found FindProtocol(std::string_view text, std::size_t from, const SearchScope& /*scope*/,
                   std::size_t& start, std::size_t& end) {
  if (from > 0) return Found::kNone;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (!util::IsASCII(c)) return Found::kUnknown;
    if (!IsLowerDigitOr(c, "_-ABCDEFGHIJKLMNOPQRSTUVWXYZ")) break;
  }
  if (at == 0 || at == text.size() || text[at] != ':') return Found::kNone;
  start = 0;
  end = at + 1;
  return Found::kMatch;
}

Found FindCodeSampleOpening(std::string_view text, std::size_t from, const SearchScope& scope,
                            std::size_t& start, std::size_t& end) {
  static constexpr std::string_view kName = "code-sample-block";
  for (std::size_t at = from; at < text.size(); ++at) {
    const void* found = std::memchr(text.data() + at, '<', text.size() - at);
    if (found == nullptr) return Found::kNone;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (at >= scope.limit) {
      start = at;
      return Found::kLater;
    }
    const std::size_t name = PastWord(text, at + 1, kName);
    if (name == std::string_view::npos) continue;
    // "([^>]*)>": the first ">" after the name; without one no later "<"
    // has one either.
    const std::size_t close = text.find('>', name);
    if (close == std::string_view::npos) return Found::kNone;
    start = at;
    end = close + 1;
    return Found::kMatch;
  }
  return Found::kNone;
}

namespace {

// Past the kind of media at at ("(?i)(image|icon|video|audio|sound|picture)"),
// or npos.
std::size_t PastMediaKind(std::string_view text, std::size_t at) {
  for (const std::string_view kind : {"image", "icon", "video", "audio", "sound", "picture"}) {
    const std::size_t past = PastWord(text, at, kind);
    if (past != std::string_view::npos) return past;
  }
  return std::string_view::npos;
}

}  // namespace

Found FindMedia(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& /*end*/) {
  for (std::size_t at = from; at < text.size(); ++at) {
    at = text.find("((!", at);
    if (at == std::string_view::npos) return Found::kNone;
    const std::size_t kind = PastMediaKind(text, at + 3);
    if (kind == std::string_view::npos || kind == text.size() || !util::IsBlank(text[kind])) {
      continue;
    }
    if (at >= scope.limit) {
      start = at;
      return Found::kLater;
    }
    return Found::kUnknown;
  }
  return Found::kNone;
}

namespace {

constexpr std::size_t kNoLink = std::string_view::npos;

// The runs a link's reading may take far, each with its place in ReadRuns.
enum LinkRun : std::size_t {
  kTarget,         // "[^\(\) \t]": a target in parentheses
  kTitle,          // "[^\(\)]": a title without quotes
  kText,           // "[^\[\]]": a link's text in brackets
  kDigits,         // "[0-9 ]": a phone number
  kBracketTarget,  // "[^ \]]": a target in brackets
  kToClose,        // "[^\]]": up to the closing bracket
  kAddress,        // "[^ \(\[\)\]>]": the rest of an address
  kAlnum,          // letters and digits: a scheme
  kEmailPart,      // "[a-z\.0-9_\-]" in any case: an e-mail's name or domain
  kLinkRuns
};
static_assert(kLinkRuns <= ReadRuns::kKinds);

// Reads the link pattern's alternatives at one place of a text, counting
// the bytes it reads so that the search can stop past its bound.
struct LinkReader {
  std::string_view text;
  ReadRuns* runs = nullptr;
  std::size_t read = 0;

  // Where the run of bytes from at that keep accepts ends.
  template <class Keep>
  std::size_t Run(std::size_t at, Keep keep) {
    const std::size_t from = at;
    while (at < text.size() && keep(text[at])) ++at;
    read += at - from + 1;
    return at;
  }
  // The same for a run of characters that earlier searches of the text may
  // have read (KeptRun).
  template <class Step>
  std::size_t Characters(LinkRun kind, std::size_t at, Step step) {
    return KeptRun(text, at, runs, kind, step, read);
  }
  // A run of bytes that keep accepts, kept as Characters keeps its runs.
  template <class Keep>
  std::size_t Run(LinkRun kind, std::size_t at, Keep keep) {
    return Characters(kind, at,
                      [&](std::size_t i) -> std::size_t { return keep(text[i]) ? 1 : 0; });
  }

  // "\"(([^\\\\\"]+|\\\\.|[\r\n]+)*)\"" (or with "'") at at: past its
  // closing quote, or kNoLink. Backslashes go in pairs, each pair with the
  // character after it, which is no line feed.
  std::size_t Quoted(std::size_t at) {
    const char quote = text[at];
    for (std::size_t i = at + 1; i < text.size(); ++read) {
      if (text[i] == quote) return i + 1;
      if (text[i] != '\\') {
        ++i;
        continue;
      }
      if (i + 2 >= text.size() || text[i + 1] != '\\' || text[i + 2] == '\n') return kNoLink;
      i += 3;
    }
    return kNoLink;
  }

  // "\((([^\(\) \t]+)[ \t]+(quoted|quoted|([^\(\)]+)?))[ \t]*\)" at the "("
  // at at: past the ")", or kNoLink.
  std::size_t Parenthesised(std::size_t at) {
    const std::size_t target =
        Run(kTarget, at + 1, [](char c) { return c != '(' && c != ')' && !util::IsBlank(c); });
    if (target == at + 1 || target == text.size() || !util::IsBlank(text[target])) return kNoLink;
    const std::size_t title = Run(target, util::IsBlank);
    if (title < text.size() && (text[title] == '"' || text[title] == '\'')) {
      const std::size_t quoted = Quoted(title);
      if (quoted != kNoLink) {
        const std::size_t close = Run(quoted, util::IsBlank);
        if (close < text.size() && text[close] == ')') return close + 1;
      }
    }
    // Any other title runs to the next parenthesis, which must close.
    const std::size_t close = Run(kTitle, title, [](char c) { return c != '(' && c != ')'; });
    return close < text.size() && text[close] == ')' ? close + 1 : kNoLink;
  }

  // "([\t ]+([^\]]*))?\]" at at: past the "]", or kNoLink.
  std::size_t Closing(std::size_t at) {
    if (at >= text.size()) return kNoLink;
    if (text[at] == ']') return at + 1;
    if (!util::IsBlank(text[at])) return kNoLink;
    const std::size_t close = Run(kToClose, at, [](char c) { return c != ']'; });
    return close == text.size() ? kNoLink : close + 1;
  }

  // "\[(\+?[0-9 ]{5,22}|[^ \]]+)([\t ]+([^\]]*))?\]" at the "[" at at.
  std::size_t Bracketed(std::size_t at) {
    const std::size_t digits = at + 1 + (at + 1 < text.size() && text[at + 1] == '+' ? 1 : 0);
    const std::size_t run =
        Run(kDigits, digits, [](char c) { return util::IsASCIIDigit(c) || c == ' '; });
    // Fewer digits and spaces are tried while five or more remain.
    for (std::size_t count = std::min<std::size_t>(run - digits, 22); count >= 5; --count) {
      const std::size_t close = Closing(digits + count);
      if (close != kNoLink) return close;
    }
    // "[^ \]]+": a shorter run leaves a tab before the rest, which then
    // needs a "]" after it as the longest does.
    const std::size_t target =
        Run(kBracketTarget, at + 1, [](char c) { return c != ' ' && c != ']'; });
    if (target == at + 1) return kNoLink;
    return Closing(target);
  }

  // Alternatives "[text](...)", "(...)" and "[target text]" at at.
  std::size_t Marked(std::size_t at) {
    if (text[at] == '(') return Parenthesised(at);
    const std::size_t close = Run(kText, at + 1, [](char c) { return c != '[' && c != ']'; });
    if (close > at + 1 && close + 1 < text.size() && text[close] == ']' && text[close + 1] == '(') {
      const std::size_t link = Parenthesised(close + 1);
      if (link != kNoLink) return link;
    }
    return Bracketed(at);
  }
};

// The length of the character at at that "(?i)[a-z0-9]" takes (letters and
// digits of ASCII, the long s, the Kelvin sign), or 0.
std::size_t AlnumLength(std::string_view text, std::size_t at) {
  return util::IsASCIIDigit(text[at]) ? 1 : LetterLength(text, at);
}

// The same for "(?i)[a-z\.0-9_\-]".
std::size_t AddressLength(std::string_view text, std::size_t at) {
  const char c = text[at];
  return c == '.' || c == '_' || c == '-' ? 1 : AlnumLength(text, at);
}

}  // namespace

Found FindLink(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end) {
  LinkReader reader{text, scope.runs};
  // Past a bound of work proportional to the places it may look at, the
  // engine searches instead, once, without a limit: a place before the
  // limit whose reading runs far and fails (a "[" whose target runs to the
  // end of the text) must not be read again from each next limit.
  const std::size_t limit = std::min(scope.limit, text.size());
  const std::size_t bound = 4 * (limit - std::min(from, limit)) + 256;
  // The address alternatives depend on runs, each read once: where the
  // letters and digits from a place end, and where an e-mail's name ending
  // there was found to fail.
  std::size_t alnum_end = 0;
  std::size_t name_fails_until = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    if (reader.read > bound) return Found::kUnknown;
    if (at >= limit) {
      start = at;
      return Found::kLater;
    }
    const char c = text[at];
    if (c == '[' || c == '(') {
      const std::size_t link = reader.Marked(at);
      if (link != kNoLink) {
        start = at;
        end = link;
        return Found::kMatch;
      }
      continue;
    }
    // Addresses start at a letter, a digit, ".", "_" or "-"; past ASCII
    // only at the long s and the Kelvin sign, which are letters to them.
    if (AddressLength(text, at) == 0) continue;
    const auto alnum = [&](std::size_t i) { return AlnumLength(text, i); };
    const auto address = [&](std::size_t i) { return AddressLength(text, i); };
    // "[a-z0-9]{3,8}\:\/{2}[^ \(\[\)\]>]+".
    if (alnum(at) > 0) {
      if (alnum_end <= at) alnum_end = reader.Characters(kAlnum, at, alnum);
      // Characters take up to three bytes: past 24 there are more than 8.
      std::size_t letters = 0;
      for (std::size_t i = at; i < alnum_end && alnum_end - at <= 24; i += alnum(i)) ++letters;
      if (letters >= 3 && letters <= 8 && text.substr(alnum_end).starts_with("://")) {
        const std::size_t rest = reader.Run(kAddress, alnum_end + 3, [](char b) {
          return std::string_view(" ([)]>").find(b) == std::string_view::npos;
        });
        if (rest > alnum_end + 3) {
          start = at;
          end = rest;
          return Found::kMatch;
        }
      }
    }
    // "[a-z\.0-9_\-]+@[a-z\.0-9_\-]+\.[a-z0-9]+": the name runs to an "@",
    // the domain's part before the last dot that a letter or digit
    // follows is as long as it can be, that letter or digit's run ends it.
    if (at < name_fails_until) continue;
    const std::size_t name = reader.Characters(kEmailPart, at, address);
    name_fails_until = name;
    if (name == text.size() || text[name] != '@') continue;
    const std::size_t domain = reader.Characters(kEmailPart, name + 1, address);
    // dot - 2 is the dot, after a part of at least one byte; a character
    // starts right after it.
    for (std::size_t dot = domain; dot > name + 3; --dot) {
      if (text[dot - 2] != '.' || alnum(dot - 1) == 0) continue;
      start = at;
      end = reader.Characters(kAlnum, dot - 1, alnum);
      return Found::kMatch;
    }
  }
  return Found::kNone;
}

}  // namespace zel::nuvel
