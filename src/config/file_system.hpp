// Questions the request dispatcher and the path driver ask the file system.
// None of them reports an error: a path that cannot be examined is simply
// not there.
//
//   if (FileExists(path)) { auto modified = LastDateModified(path); ... }
//
// Every function goes to the file system anew and is safe on any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zel::config {

// The full path of the running executable; the working directory when that
// is unknown; "" when both are.
std::string GetCurrentDirectory();
// path can be examined (links followed) and is not a directory.
bool FileExists(std::string_view path);
// The modification time of path, or none when it cannot be examined.
std::optional<std::chrono::system_clock::time_point> LastDateModified(std::string_view path);
// The whole content of the file at path, or none when it cannot be read to
// its end (missing, a directory, a read error) or is no regular file (a
// FIFO, a device): reading never waits for a writer or runs on for ever.
std::optional<std::string> ReadWholeFile(std::string_view path);

}  // namespace zel::config
