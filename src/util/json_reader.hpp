// Reads JSON text into a Value: objects become Dictionaries, arrays Arrays,
// and every number a 64-bit float (number), never an integer: the double
// nearest to the number's text, so that any double written by its shortest
// text reads back bit for bit.
//
//   JSONError error;
//   if (auto value = ReadJSON(text, &error)) { ... } else { report(error); }
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/value.hpp"

namespace zel::util {

struct JSONError {
  std::string message;
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes
};

// The value of text, or nullopt when text is not one complete JSON value
// (then error, when given, says why and where).
std::optional<Value> ReadJSON(std::string_view text, JSONError* error = nullptr);

}  // namespace zel::util
