// Questions the request dispatcher and the path driver ask the file system.
// A path that cannot be examined is simply not there; only ReadFileContent
// tells why a read failed, for answers that must tell a fault from a file
// that is missing.
//
//   if (FileExists(path)) { auto modified = LastDateModified(path); ... }
//
// Every function goes to the file system anew and is safe on any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.hpp"

namespace zel::platform {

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

using FileIdentity = platform::FileIdentity;

// Whether a change of the file after `at` is sure to show in its identity:
// timestamps advance in coarse steps (a clock tick; seconds on some file
// systems), so a file written again within the step in which it was last
// examined could keep its identity. Only files last changed kSettleTime or
// more before `at` qualify.
inline constexpr std::chrono::seconds kSettleTime{2};
bool Settled(const FileIdentity& file, std::chrono::system_clock::time_point at);
// Where a store that keeps files takes `at` from: the system's clock, or in
// a test one set ahead instead of waiting for files to settle.
using SettleClock = std::function<std::chrono::system_clock::time_point()>;
std::chrono::system_clock::time_point SystemNow();
// The identity of the file at path (links followed), or none.
std::optional<FileIdentity> StatFile(std::string_view path);
// The identity of the file open as descriptor, or none.
std::optional<FileIdentity> StatDescriptor(int descriptor);

struct FileContent {
  std::string content;
  FileIdentity identity;  // of the file as it was read
};
// ReadWholeFile with the identity of what was read, from the same open; a
// file larger than max_bytes is not read. When it gives none, *error (when
// given) tells why: the errno of the step that failed (EFBIG: larger than
// max_bytes), or 0 for a path that is no regular file.
std::optional<FileContent> ReadFileContent(std::string_view path, int* error = nullptr,
                                           std::size_t max_bytes = SIZE_MAX);

}  // namespace zel::platform
