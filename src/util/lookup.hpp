// Lookups and merges over dynamic values: how every service reads its
// configuration.
//
//   Value inputs = Array{Dictionary{{"port", 80.0}}, Dictionary{{"http_port", 8080.0}}};
//   double port = GetValue<double>(Strings{"http_port", "port"}, inputs);   // 80
//
// Lookups search an Array of inputs element by element and the first element
// holding any wanted key decides (element-major, key-minor); a present key
// whose value is null or of another kind gives the empty value of the wanted
// kind, not the default. Merges fold inputs into one Dictionary, sharing the
// nested values. Everything here is a pure function, safe on any thread.
//
// The wanted kind W is `Value` (any non-null value), one of the kinds of
// Value (bool, double, float, std::int64_t, std::string, Bytes, Strings,
// Array, Dictionary, ArrayList, Function, Reference), or a callable type
// stored with `Value::FromFunction`. A default is a `std::optional<W>`:
// std::nullopt stands for "no default".
#pragma once

#include <optional>
#include <utility>

#include "util/value.hpp"

namespace zel::util {

// Calls visit with every string inputs holds: itself when it is one, each
// of a list of strings, and (depth first) those of an Array's elements;
// every other kind holds none.
template <class Visit>
void ForEachString(const Value& inputs, Visit&& visit) {
  if (const std::string* text = inputs.get_if<std::string>()) {
    visit(*text);
  } else if (const Strings* list = inputs.get_if<Strings>()) {
    for (const std::string& item : *list) visit(item);
  } else if (const Array* array = inputs.get_if<Array>()) {
    for (const Value& element : *array) ForEachString(element, visit);
  }
}

// item is a non-empty string of ASCII letters, digits and underscores.
bool IsKey(const Value& item);
// The keys of a string, a list of strings or (recursively) an Array of them,
// in order, without duplicates; every other string and kind is dropped.
Strings GetKeys(const Value& inputs);

namespace detail {
// value itself when it is of kind W (any non-null value when W is Value).
template <class W>
std::optional<W> Extract(const Value& value) {
  if constexpr (std::is_same_v<W, Value>) {
    if (value.is_null()) return std::nullopt;
    return value;
  } else if constexpr (Value::is_kind_type<W>) {
    if (const W* held = value.get_if<W>()) return *held;
    return std::nullopt;
  } else {
    const Function* function = value.get_if<Function>();
    if (function == nullptr || !function->callable) return std::nullopt;
    if (const W* held = std::any_cast<W>(function->callable.get())) return *held;
    return std::nullopt;
  }
}
}  // namespace detail

// inputs when it is of kind W or refers to a value of kind W; else the
// default, or the empty value of W.
template <class W>
W Get(const Value& inputs, const std::optional<W>& fallback = std::nullopt) {
  if (auto direct = detail::Extract<W>(inputs)) return *std::move(direct);
  if (const Reference* reference = inputs.get_if<Reference>();
      reference != nullptr && reference->target) {
    if (auto referenced = detail::Extract<W>(*reference->target)) return *std::move(referenced);
  }
  return fallback ? *fallback : W{};
}

// The search behind GetValue: the value found for the first key present in
// the first element that holds any of keys, and whether one was found.
template <class W>
std::pair<W, bool> get_value(const Strings& keys, const Value& inputs,
                             const std::optional<W>& fallback = std::nullopt) {
  if (const Dictionary* dictionary = inputs.get_if<Dictionary>()) {
    for (const std::string& key : keys) {
      if (auto found = dictionary->find(key); found != dictionary->end()) {
        return {Get<W>(found->second), true};
      }
    }
  } else if (const Array* array = inputs.get_if<Array>()) {
    for (const Value& element : *array) {
      auto [value, found] = get_value<W>(keys, element);
      if (found) return {std::move(value), true};
    }
  }
  return {fallback ? *fallback : W{}, false};
}

// keys is a string, a list of strings or an Array of them (see GetKeys).
template <class W>
W GetValue(const Value& keys, const Value& inputs,
           const std::optional<W>& fallback = std::nullopt) {
  return get_value<W>(GetKeys(keys), inputs, fallback).first;
}

// A new Dictionary merging a Dictionary or (recursively) an Array of inputs;
// with overwrite later elements win, without it earlier ones do.
Dictionary GetDictionary(const Value& inputs, bool overwrite);
// Stores each key of new_dictionary in dictionary when overwrite is set or
// the key is new. Shallow: nested values are shared, never merged.
void AppendInDictionary(Dictionary& dictionary, const Dictionary& new_dictionary, bool overwrite);
// The keys of a Dictionary (in key order); empty for every other kind.
Strings GetMapKeys(const Value& value);
// data when it is an Array, else an Array holding data.
Array GetArray(const Value& data);

// Element i of arguments when it is of kind W (or refers to one); otherwise
// the default, which may be none.
template <class W>
std::optional<W> GetArgument(const Array& arguments, std::size_t i,
                             const std::optional<W>& fallback = std::nullopt) {
  if (i >= arguments.size() || arguments[i].is_null()) return fallback;
  if (auto direct = detail::Extract<W>(arguments[i])) return direct;
  if (const Reference* reference = arguments[i].get_if<Reference>();
      reference != nullptr && reference->target) {
    if (auto referenced = detail::Extract<W>(*reference->target)) return referenced;
  }
  return fallback;
}

// A default made from a constant: `GetArgument<bool>(args, 0, GetPointer(false))`.
template <class W>
std::optional<W> GetPointer(W value) {
  return std::optional<W>(std::move(value));
}

}  // namespace zel::util
