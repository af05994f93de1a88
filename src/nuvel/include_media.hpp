// Helpers of the include and media modules (the modules themselves are
// `Nuvel::ModuleInclude` and `Nuvel::ModuleMedia`): the file access of
// includes, and the lazy image that media marks and presentation links use.
//
//   GetDirectory("site/docs/page.n.md")  == "site/docs"
//   LoadFile("site/missing.md")          == ""
//   BuildHTMLImage({"a.png"}, "image", "A cat")
//     == "<span class=\"nvl-media emd-image\" data-type=\"image\" ...>...</span>"
//
// Safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/base64.hpp"
#include "util/text_form.hpp"

namespace zel::nuvel {

// The converter writes JSON and Base64 exactly as the utilities do.
using util::Base64Encode;
using util::JSONEncode;

// path itself when it names a directory; otherwise its directory part
// ("." for an empty or one-element path).
std::string GetDirectory(std::string_view path);
// The whole file; "" when path is missing, a directory, or unreadable.
std::string LoadFile(std::string_view path);
// The same, or none when the file holds more than max_bytes (it is then
// read no further).
std::optional<std::string> LoadFileUpTo(std::string_view path, std::size_t max_bytes);
// Whether the file system can report on path (a file or a directory).
bool PathExists(std::string_view path);

// A lazy image: the sources in a no-script part and, as Base64 of their
// JSON array, in the placeholder picture's data-sources.
std::string BuildHTMLImage(const std::vector<std::string>& links, std::string_view type,
                           std::string_view title);

}  // namespace zel::nuvel
