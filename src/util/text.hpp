// Text helpers shared by every service: key checks, lists of strings, trimming
// and the "{name}" variables of translations and templates.
//
//   StringVariables("Hi {name}", Dictionary{{"name", "Ann"}})   == "Hi Ann"
//   GetStringsFilled(Array{"  a ", Array{"\t", "b"}})            == Strings{"a", "b"}
//
// Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/value.hpp"

namespace zel::util {

// Hashes std::string and std::string_view alike: unordered containers keyed
// by strings are then looked up with views, without making a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
template <class T>
using TextHashed = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// A non-empty string of letters, digits, "_" and "-".
bool IsPascalKey(const Value& item);
// Like GetKeys, with IsPascalKey as the check.
Strings GetPascalKeys(const Value& inputs);
// A reserved key of settings, secrets and translation files: it begins with
// header + "_" and ends with "_start", or it ends with "_end".
bool IsZelKey(const Value& item, std::string_view header);

// The strings of a string, a list of strings or (recursively) an Array.
Strings GetStrings(const Value& inputs);
// GetStrings, each trimmed, the empty ones dropped.
Strings GetStringsFilled(const Value& inputs);
// Without leading and trailing spaces, CRs, tabs and LFs.
std::string Trim(std::string_view text);
// Every character in lower case by Unicode's simple case mapping, one
// character for one: "Ä", "É" and the Kelvin sign give "ä", "é" and "k".
// Bytes that are not well-formed UTF-8 are kept as they are.
std::string LowerCase(std::string_view text);

// Replaces every "{name}" held by the merged variables (first element wins)
// with the value's text form. Unknown names stay as written, or become ""
// when a default is given. Inserted values are never scanned again.
std::string StringVariables(std::string_view text, const Value& variables,
                            const std::optional<Value>& fallback = std::nullopt);

}  // namespace zel::util
