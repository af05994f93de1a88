// The converter's compiled patterns and the match operations built on them.
//
//   PatternMatch m = Patterns.Match(text, Patterns.RE_OPTIONS);
//   if (m.Ok) use(m.Groups[1], m.Span[0], m.Span[1]);
//   std::string id = Patterns.Replace("a  b", Patterns.RE_CHARACTERS_NO_ID, "-");  // "a-b"
//
// Unlike the utilities' record, `Span` holds start and end (exclusive), and
// the record views the searched text instead of copying it: `String` and
// `Groups` stay valid only while that text lives. `Span` is where the
// matched text first occurs in the searched text, which is earlier than the
// match itself when the same text also stands before it.
//
// `Patterns` is built before main and only read afterwards; each pattern
// is compiled when first used (util::LazyPattern), safe from many threads.
#pragma once

#include <re2/re2.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/group_readers.hpp"
#include "nuvel/matchers.hpp"
#include "util/lazy_pattern.hpp"
#include "util/value.hpp"

namespace zel::nuvel {

struct PatternMatch {
  std::string_view String;            // the searched text
  MatchGroups Groups;                 // group 0, then every capture group ("" when absent)
  std::array<std::size_t, 2> Span{};  // {start, end} of group 0's first occurrence
  bool Ok = false;
  // A failed search that looked only for a match starting before a limit:
  // none does, and one may start at Span[0] or after it.
  bool later = false;

  // What PatternsModel::Find left to ReadGroups: the pattern whose capture
  // groups are not read yet (null once they are), the match itself in
  // String, and the one group kept after group 0 (0: all of them).
  struct Unread {
    const RE2* pattern = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    int keep = 0;
  } unread;

  // The first non-empty group among the numbers in `is`, in that order;
  // numbers beyond Groups are skipped.
  std::string_view GetByGroup(std::initializer_list<std::size_t> is,
                              std::string_view _default) const;
};

using Replacer = std::function<std::string(const PatternMatch&)>;

class PatternsModel {
 public:
  PatternsModel();

  // The match record for the groups one search found in text (group 0
  // first); null groups mean the search found nothing.
  // When `from` is given, group 0's text is known not to occur before it.
  PatternMatch GetMatches(std::string_view text, MatchGroups* groups, std::size_t from = 0) const;
  // The leftmost-first match of pattern in text.
  // With `from`, the search begins there, text before it serving only as
  // context ("^"): for callers that know no match, nor the text of one,
  // starts earlier.
  PatternMatch Match(std::string_view text, const RE2& pattern, std::size_t from = 0) const;
  // The same match with group 0 alone: finding where a match lies takes
  // one fast scan, reading its groups a slower one. The converter finds
  // many matches that it never uses, and reads the groups of those it uses
  // with ReadGroups.
  // A matcher of the pattern, when given, finds it instead where it can,
  // within the scope given: a match that starts at or after its limit is
  // not wanted, and the matcher may report that none starts before it
  // (`later`).
  PatternMatch Find(std::string_view text, const RE2& pattern, std::size_t from = 0,
                    Matcher matcher = nullptr, const SearchScope& scope = {}) const;
  // Find's Span alone, from the start of text: false when there is no
  // match. Callers that read neither groups nor String save the record.
  bool FindSpan(std::string_view text, const RE2& pattern, Matcher matcher,
                std::array<std::size_t, 2>& span) const;
  // Whether pattern matches anywhere in text (RE2::PartialMatch), told by
  // its matcher where it can.
  bool Holds(std::string_view text, const RE2& pattern, Matcher matcher) const;
  // Reads the groups that Find left unread; nothing when there are none.
  // A reader, when given, reads them instead of the engine where it can.
  void ReadGroups(PatternMatch& match, GroupReader reader = nullptr) const;
  // Every match, searched again in what is left after the previous one,
  // replaced by the callback's text or by a fixed text (a Value holding a
  // Replacer function or a string; any other value drops the matches).
  // pattern must not match "".
  std::string Replace(std::string_view text, const RE2& pattern, const Replacer& new_value) const;
  // A matcher of the pattern, when given, finds the matches where it can.
  std::string Replace(std::string_view text, const RE2& pattern, std::string_view new_value,
                      Matcher matcher = nullptr) const;
  std::string Replace(std::string_view text, const RE2& pattern,
                      const util::Value& new_value) const;
  std::string Replace(std::string_view text, const RE2& pattern, const char* new_value) const {
    return Replace(text, pattern, std::string_view(new_value));
  }

  const util::LazyPattern RE_BLOCK_HTML;
  const util::LazyPattern RE_BLOCK_MARK;
  const util::LazyPattern RE_NEW_LINES;
  const util::LazyPattern RE_NEW_LINE;
  const util::LazyPattern RE_STARTED_WHITE_SPACES;
  const util::LazyPattern RE_LINES;
  const util::LazyPattern RE_LIST_LINE;
  const util::LazyPattern RE_TABLE_LINE;
  const util::LazyPattern RE_TABLE_ITEM;
  const util::LazyPattern RE_OPTIONS;
  const util::LazyPattern RE_OPTION;
  const util::LazyPattern RE_EXTENSION;
  const util::LazyPattern RE_CHARACTERS_NO_ID;
  const util::LazyPattern RE_PHONE_NUMBER;
  const util::LazyPattern RE_EMAIL_ADDRESS;
  const util::LazyPattern RE_CLASS_ATTRIBUTE;
  const util::LazyPattern RE_WHITE_SPACES;
  const util::LazyPattern RE_LINE_MARKS;
  const util::LazyPattern RE_INTEGER;
  const util::LazyPattern RE_CODE_DOC;
  const util::LazyPattern RE_CODE_DOC_ARGUMENTS;
  const util::LazyPattern RE_CODE_DOC_SUBARGUMENTS;
  const util::LazyPattern RE_START_WITH_WHITE_SPACES;
  const util::LazyPattern RE_DOMAIN;
  const util::LazyPattern RE_PROTOCOL;
  const util::LazyPattern RE_TRACE_STACK;
};

extern const PatternsModel Patterns;

// Without leading and trailing spaces, CRs, tabs and LFs.
std::string Trim(std::string_view _string);
// The same text as a view into _string.
std::string_view TrimView(std::string_view _string);

}  // namespace zel::nuvel
