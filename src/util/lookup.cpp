#include "util/lookup.hpp"

#include <algorithm>

#include "util/patterns.hpp"

namespace zel::util {

namespace {

// The pattern is the rule: with (?i) it also takes the letters that fold
// into a to z, such as the Kelvin sign.
bool IsKeyText(const std::string& text) {
  return !text.empty() && RE2::FullMatch(text, Patterns.RE_KEY);
}

void AppendUnique(Strings& keys, const std::string& key) {
  // Key lists hold a handful of names: a scan is cheaper than a set.
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void MergeInto(Dictionary& result, const Value& inputs, bool overwrite) {
  if (const Dictionary* dictionary = inputs.get_if<Dictionary>()) {
    AppendInDictionary(result, *dictionary, overwrite);
  } else if (const Array* array = inputs.get_if<Array>()) {
    // Folding each element straight into the result gives the same keys as
    // merging it into a Dictionary of its own first, without the copy.
    for (const Value& element : *array) MergeInto(result, element, overwrite);
  }
}

}  // namespace

bool IsKey(const Value& item) {
  const std::string* text = item.get_if<std::string>();
  return text != nullptr && IsKeyText(*text);
}

Strings GetKeys(const Value& inputs) {
  Strings keys;
  ForEachString(inputs, [&keys](const std::string& item) {
    if (IsKeyText(item)) AppendUnique(keys, item);
  });
  return keys;
}

Dictionary GetDictionary(const Value& inputs, bool overwrite) {
  Dictionary result;
  MergeInto(result, inputs, overwrite);
  return result;
}

void AppendInDictionary(Dictionary& dictionary, const Dictionary& new_dictionary, bool overwrite) {
  for (const auto& [key, value] : new_dictionary) {
    if (overwrite) {
      dictionary.insert_or_assign(key, value);
    } else {
      dictionary.try_emplace(key, value);
    }
  }
}

Strings GetMapKeys(const Value& value) {
  Strings keys;
  if (const Dictionary* dictionary = value.get_if<Dictionary>()) {
    keys.reserve(dictionary->size());
    for (const auto& entry : *dictionary) keys.push_back(entry.first);
  }
  return keys;
}

Array GetArray(const Value& data) {
  if (const Array* array = data.get_if<Array>()) return *array;
  return Array{data};
}

}  // namespace zel::util
