// The text form of values: `ToString` for values written into HTML, headers
// and templates, and the JSON writer behind it.
//
//   ToString(Value(2.5))                        == "2.5"
//   ToString(Value(1e21))                       == "1000000000000000000000"
//   ToString(Value(Array{1.0, "a", nullptr}))   == "[1,\"a\",null]"
//
// The JSON text is compact, with Dictionary keys in byte order, floats in
// their shortest form, and <, >, &, U+2028 and U+2029 escaped, so it can sit
// inside HTML. Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/value.hpp"

namespace zel::util {

// Any value as text; "[object]" for a value that has no JSON form.
std::string ToString(const Value& data);
// The compact JSON text of data; "" when data has no JSON form (a function,
// or a NaN or infinity).
std::string JSONEncode(const Value& data);
// The same, telling apart an empty result from a failure.
std::optional<std::string> WriteJSON(const Value& data);
// Appends text as a JSON string, quoted and escaped as WriteJSON writes it.
void AppendJSONString(std::string_view text, std::string& out);

// The shortest decimal text that reads back to the same value, never with an
// exponent: "0.1", "3", "1000000000000000000000"; "NaN", "+Inf", "-Inf".
std::string FormatShortest(double value);
std::string FormatShortest(float value);

}  // namespace zel::util
