/*
 * Implements key checks, string lists, trimming, lower-casing and "{name}" substitution. The
 * string lists walk their input through ForEachString. StringVariables merges its variables into
 * one Dictionary and hands a Replacer to Patterns.Replace. LowerCase reads UTF-8 one character at
 * a time and maps each through a lookup table.
 */
#include "util/text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "util/ascii.hpp"
#include "util/lookup.hpp"
#include "util/patterns.hpp"
#include "util/text_form.hpp"
#include "util/utf8.hpp"

namespace zel::util {

bool IsPascalKey(const Value& item) {
  const std::string* text = item.get_if<std::string>();
  return text != nullptr && !text->empty() && RE2::FullMatch(*text, Patterns.RE_PASCAL_KEY);
}

Strings GetPascalKeys(const Value& inputs) {
  Strings keys;
  ForEachString(inputs, [&keys](const std::string& item) {
    // The linear search keeps the first occurrence of each key and the input order: {"a", "a-b",
    // "a"} gives {"a", "a-b"}.
    if (IsPascalKey(Value(item)) && std::find(keys.begin(), keys.end(), item) == keys.end()) {
      keys.push_back(item);
    }
  });
  return keys;
}

bool IsZelKey(const Value& item, std::string_view header) {
  const std::string* text = item.get_if<std::string>();
  if (text == nullptr) return false;
  const std::string_view key = *text;
  // With header "app", "app_start" and "app_x_start" qualify but "apps_start" does not; any key
  // ending in "_end" qualifies whatever the header.
  if (key.ends_with("_end")) return true;
  // The "_" after the header may be the first character of "_start".
  return key.starts_with(header) && key.substr(header.size()).starts_with("_") &&
         key.substr(header.size()).ends_with("_start");
}

Strings GetStrings(const Value& inputs) {
  Strings strings;
  // Unlike GetKeys, this keeps duplicates and empty strings, in depth-first order.
  ForEachString(inputs, [&strings](const std::string& item) { strings.push_back(item); });
  return strings;
}

Strings GetStringsFilled(const Value& inputs) {
  Strings strings;
  ForEachString(inputs, [&strings](const std::string& item) {
    std::string trimmed = Trim(item);
    if (!trimmed.empty()) strings.push_back(std::move(trimmed));
  });
  return strings;
}

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlankOrLineBreak(text[first])) ++first;
  while (last > first && IsBlankOrLineBreak(text[last - 1])) --last;
  // Both loops stop when first meets last, so an all-blank text gives "", and Trim(" a \t") gives
  // "a".
  return std::string(text.substr(first, last - first));
}

std::string StringVariables(std::string_view text, const Value& variables,
                            const std::optional<Value>& fallback) {
  // A Dictionary is its own variables, read where it is: a page's variables
  // hold the whole converted document.
  std::optional<Dictionary> merged;
  const Dictionary* dictionary = variables.get_if<Dictionary>();
  // Any other variables are merged here, with earlier elements winning; merged must outlive the
  // Replace call, because the lambda reads through dictionary.
  if (dictionary == nullptr) dictionary = &merged.emplace(GetDictionary(variables, false));
  return Patterns.Replace(
      text, Patterns.RE_STRING_VARIABLES, [&](const PatternMatch& match) -> std::string {
        if (auto found = dictionary->find(match.Groups[1]); found != dictionary->end()) {
          return ToString(found->second);
        }
        // Only whether a default is present counts, never its value: without one "{x}" stays
        // "{x}", and with one it becomes "".
        return fallback ? "" : match.Groups[0];
      });
}

namespace {

struct LowerCasePair {
  char32_t from;
  char32_t to;
};

// Generated at build time from ICU's simple case mapping.
#include "util/lower_case_table.inc"

// Binary search on from, which requires kLowerCaseTable to be sorted by from; a code point with no
// entry maps to itself.
char32_t LowerOf(char32_t code) {
  const auto* end = std::end(kLowerCaseTable);
  const auto* found = std::lower_bound(
      std::begin(kLowerCaseTable), end, code,
      [](const LowerCasePair& pair, char32_t wanted) { return pair.from < wanted; });
  return found != end && found->from == code ? found->to : code;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // Types, kinds and protocols are mostly ASCII: no table for them.
    if (IsASCII(text[at])) {
      lower += ToASCIILower(text[at]);
      ++at;
      continue;
    }
    char32_t code = 0;
    // length is the byte count of the character at at, for example 2 for "É", and 0 when the bytes
    // there are not well-formed.
    const std::size_t length = WellFormedUTF8Length(text, at, &code);
    if (length == 0) {
      // Not UTF-8: the byte stays as it is.
      lower += text[at];
      ++at;
      continue;
    }
    AppendUTF8(lower, LowerOf(code));
    at += length;
  }
  return lower;
}

}  // namespace zel::util
