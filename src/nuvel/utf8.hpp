// Makes a document valid UTF-8 before it is converted. The converter's
// patterns match characters, and a byte that starts no valid UTF-8 sequence
// is no character to them: "[^\r\n]+" stops at it, so a Latin-1 word would
// split its paragraph. Each such byte becomes U+FFFD instead.
//
//   ToValidUTF8("caf\xE9 au lait") == "caf\xEF\xBF\xBD au lait"
//
// Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::nuvel {

// The text with every byte that is not part of a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points past U+10FFFF are not)
// replaced by U+FFFD; nullopt when the text is valid already.
std::optional<std::string> ToValidUTF8(std::string_view text);

}  // namespace zel::nuvel
