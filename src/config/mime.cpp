/*
 * Maps a path's extension to a Content-Type in layers: types registered at run time, then a base
 * table of the system register merged over built-in entries. Each layer is tried with the
 * extension as written and then lowercased. The base table is built once on the first lookup and
 * never changes. Registrations sit behind a shared mutex, so lookups can run together while
 * RegisterMime excludes them. A path without a recognised extension gets application/octet-stream.
 */
#include "config/mime.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "config/file_system.hpp"
#include "util/patterns.hpp"

namespace zel::config {

namespace {

// Read only once, on the first GetMime; if it is missing or unreadable, only the built-in table is
// used.
constexpr std::string_view kSystemRegister = "/etc/mime.types";
constexpr std::string_view kUnknownType = "application/octet-stream";

MimeTable BuiltInTable() {
  return {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
}

// Built on first use and immutable afterwards; C++ makes the first use
// thread-safe.
const MimeTable& BaseTable() {
  static const MimeTable table = [] {
    MimeTable merged = BuiltInTable();
    if (std::optional<std::string> text = ReadWholeFile(kSystemRegister)) {
      // Entries from the register override the built-in ones for the same extension.
      for (auto& [extension, type] : ParseMimeTypes(*text)) merged[extension] = type;
    }
    return merged;
  }();
  return table;
}

struct Registrations {
  std::shared_mutex mutex;
  MimeTable types;
};

Registrations& RegisteredTypes() {
  static Registrations registrations;
  return registrations;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::optional<std::string> Find(const MimeTable& table, std::string_view extension) {
  if (auto found = table.find(extension); found != table.end()) return found->second;
  return std::nullopt;
}

}  // namespace

std::string GetMime(std::string_view path) {
  const util::PatternMatch match = util::Patterns.Match(path, util::Patterns.RE_EXTENSION);
  if (!match.Ok) return std::string(kUnknownType);
  // The tables key on a leading dot, so "." is put before the captured group.
  const std::string extension = "." + match.Groups[1];
  const MimeTable& base = BaseTable();
  Registrations& registrations = RegisteredTypes();
  std::shared_lock lock(registrations.mutex);
  // Exact case comes first: for "photo.PNG", ".PNG" is tried in both tables and then ".png", so a
  // registration for ".PNG" beats the base ".png".
  for (const std::string& candidate : {extension, Lower(extension)}) {
    if (auto type = Find(registrations.types, candidate)) return *type;
    if (auto type = Find(base, candidate)) return *type;
  }
  return std::string(kUnknownType);
}

void RegisterMime(std::string_view extension, std::string_view type) {
  Registrations& registrations = RegisteredTypes();
  std::unique_lock lock(registrations.mutex);
  // Replaces any earlier registration. The key is stored exactly as given and is compared with
  // GetMime's dotted candidates.
  registrations.types.insert_or_assign(std::string(extension), std::string(type));
}

MimeTable ParseMimeTypes(std::string_view text) {
  MimeTable table;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // Everything from '#' on is dropped, so a comment line becomes empty and is skipped when the
    // type is read.
    if (const auto comment = line.find('#'); comment != std::string::npos) line.erase(comment);
    std::istringstream fields(line);
    std::string type;
    if (!(fields >> type)) continue;
    // A text type without parameters gets the UTF-8 charset, like the built-in entries:
    // "text/plain" becomes "text/plain; charset=utf-8".
    if (type.starts_with("text/") && type.find(';') == std::string::npos) {
      type += "; charset=utf-8";
    }
    std::string extension;
    while (fields >> extension) table.insert_or_assign("." + extension, type);
  }
  return table;
}

}  // namespace zel::config
