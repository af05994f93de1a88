// Standard Base64 (RFC 4648, "+" and "/", with "=" padding), and the opaque
// one-string form of a value that pages pass to the browser.
#pragma once

#include <string>
#include <string_view>

#include "util/value.hpp"

namespace zel::util {

std::string Base64Encode(std::string_view text);
// Base64 of the JSON text of value; "" when value has no JSON form.
std::string VariablesEncode(const Value& value);

}  // namespace zel::util
