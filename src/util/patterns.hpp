// The utilities' compiled patterns and the match operations built on them.
//
//   PatternMatch m = Patterns.Match("abc", Patterns.RE_KEY);      // m.Ok, m.Groups, m.Span
//   std::string s = Patterns.Replace("a1b22c", some_pattern, "#");
//
// `Patterns` is built once before main and only read afterwards; each
// pattern is compiled when first used (LazyPattern), safe from many threads. Here `Span` holds the
// start of a match and its length.
#pragma once

#include <re2/re2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/lazy_pattern.hpp"
#include "util/value.hpp"

namespace zel::util {

struct PatternMatch {
  std::string String;              // the searched text; empty when nothing matched
  Strings Groups;                  // group 0, then every capture group ("" when absent)
  std::vector<std::int64_t> Span;  // {start, length}; empty when nothing matched
  bool Ok = false;
};

using Replacer = std::function<std::string(const PatternMatch&)>;
// Writes the replacement of a match at the end of out.
using Appender = std::function<void(const PatternMatch&, std::string& out)>;

class PatternsModel {
 public:
  PatternsModel();

  // The match record for groups (group 0 first) found in text; groups null
  // means no match. The start is the first occurrence of group 0's text.
  PatternMatch GetMatches(std::string_view text, const std::vector<std::string_view>* groups) const;
  // The leftmost match of pattern in text.
  PatternMatch Match(std::string_view text, const RE2& pattern) const;
  // Every match, left to right, replaced by `to`: a string, or a Replacer
  // stored as a function value; any other value drops the matches. What was
  // inserted is never searched again. pattern must not match "".
  std::string Replace(std::string_view text, const RE2& pattern, const Value& to) const;
  std::string Replace(std::string_view text, const RE2& pattern, const Replacer& to) const;
  // The same with the replacement written straight into the result: a long
  // inserted text is copied once.
  std::string ReplaceAppending(std::string_view text, const RE2& pattern, const Appender& to) const;

  const LazyPattern RE_PARENT_PATH;
  const LazyPattern RE_SLASH;
  const LazyPattern RE_KEY;
  const LazyPattern RE_PASCAL_KEY;
  const LazyPattern RE_STRING_VARIABLES;
  const LazyPattern RE_ROUTE;
  const LazyPattern RE_ROUTES_FORMAT;
  const LazyPattern RE_TRACE_STACK;
  const LazyPattern RE_EXTENSION;
  const LazyPattern RE_VIEWS_STRING_VARIABLES;
  const LazyPattern RE_ATTRIBUTE_BAD_SET_CHARACTERS;
  const LazyPattern RE_SPACES;
};

extern const PatternsModel Patterns;

// Compiles a fixed pattern of the system; a pattern that fails to compile
// stops the program at start with the engine's message.
void CheckPattern(const RE2& pattern);

}  // namespace zel::util
