// Where the values of a JSON text stand, for messages that point into
// configuration files the way a compiler points into sources:
//
//   JSONPlaces places(text);   // text already read well by ReadJSON
//   TextPosition at = places.Find({"http_servers", "main", "port"}, JSONPlaces::kValue);
//   // at.line, at.column: where the value of "port" begins
//
// A place is the path of object keys and array indexes (in decimal) that
// leads to a value, as a configuration walk reports it. A key given twice
// stands where it is written last, as the reader keeps its last value.
// Immutable once built; safe to share between threads.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>

#include "util/value.hpp"

namespace zel::util {

struct TextPosition {
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, in bytes
};

class JSONPlaces {
 public:
  // Which end of a member to point at: its key, or its value.
  enum Part { kKey, kValue };

  explicit JSONPlaces(std::string_view text);

  // The position of the value at place (or of its member's key), else of
  // the nearest enclosing value that the text holds: a place that goes on
  // inside a string (a JSON text or a path) points at that string.
  TextPosition Find(const Strings& place, Part part) const;

 private:
  // Each place to its key's position and its value's; for array elements
  // and the root the key's is the value's.
  std::map<Strings, std::pair<TextPosition, TextPosition>> positions_;
};

}  // namespace zel::util
