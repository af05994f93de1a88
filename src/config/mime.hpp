// The MIME type of a file by its extension: a built-in table, overridden by
// the system register /etc/mime.types, overridden in turn by the types that
// the HTTP layer registers while it starts.
//
//   GetMime("site/style.CSS")     == "text/css; charset=utf-8"
//   GetMime("dir.v2/README")      == "application/octet-stream"
//   RegisterMime(".js", "application/javascript");
//
// The built-in table and the register are read once, on first use, and never
// change; registrations are guarded, so GetMime is safe from any thread, even
// while a registration runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zel::config {

using MimeTable = std::map<std::string, std::string, std::less<>>;

// The type for the extension of path's last component, tried as written and
// then in lower case; "application/octet-stream" when there is none.
std::string GetMime(std::string_view path);
// The extension GetMime looks up (without its dot): what follows the last
// "." of path when no "/" or "\\" follows it and it is not empty.
std::optional<std::string_view> MimeExtension(std::string_view path);
// Makes extension (with its dot, e.g. ".js") give type from now on.
void RegisterMime(std::string_view extension, std::string_view type);

// The entries of a register in the mime.types form: "type ext ext ..." per
// line, "#" comments; later lines win. A "text/" type without parameters gets
// "; charset=utf-8", as the built-in text types have.
MimeTable ParseMimeTypes(std::string_view text);

}  // namespace zel::config
