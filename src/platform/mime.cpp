#include "platform/mime.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "platform/file_system.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"

namespace zel::platform {

namespace {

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

// The types of every file served, over the system's register.
MimeTypes& SystemTypes() {
  static MimeTypes types(std::string(kSystemRegister),
                         [] { return std::chrono::steady_clock::now(); });
  return types;
}

// The table entry for "." + extension; the key fits the string's own room
// for extensions of up to 14 characters, so a lookup allocates nothing.
const std::string* Find(const util::TextHashed<std::string>& table, std::string_view extension,
                        bool lower) {
  std::string key(".");
  key += extension;
  if (lower) {
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  const auto found = table.find(key);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::string_view> MimeExtension(std::string_view path) {
  // The pattern's meaning spelled out for the common case: GetMime runs for
  // every file served. The last dot is the only one the pattern can match
  // from. A tail with bytes beyond ASCII is left to the pattern, which reads
  // it as UTF-8.
  std::size_t last = path.size();
  while (last > 0 && path[last - 1] != '.' && path[last - 1] != '/' && path[last - 1] != '\\') {
    --last;
  }
  if (last == 0 || path[last - 1] != '.' || last == path.size()) return std::nullopt;
  --last;
  const std::string_view tail = path.substr(last + 1);
  if (std::all_of(tail.begin(), tail.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return tail;
  }
  const util::PatternMatch match = util::Patterns.Match(path, util::Patterns.RE_EXTENSION);
  if (!match.Ok) return std::nullopt;
  return path.substr(path.size() - match.Groups[1].size());
}

std::string GetMime(std::string_view path) {
  return SystemTypes().Get(path);
}

void RegisterMime(std::string_view extension, std::string_view type) {
  SystemTypes().Register(extension, type);
}

MimeTypes::MimeTypes(std::string register_path, Clock clock)
    : register_path_(std::move(register_path)), clock_(std::move(clock)) {
  for (const auto& [extension, type] : BuiltInTable()) types_.emplace(extension, type);
}

std::string MimeTypes::Get(std::string_view path) {
  const std::optional<std::string_view> extension = MimeExtension(path);
  if (!extension) return std::string(kUnknownType);
  // Once the register was read, this one load is all its reading costs.
  if (!register_read_.load(std::memory_order_acquire)) ReadRegisterWhenDue();
  const bool has_upper = std::any_of(extension->begin(), extension->end(),
                                     [](char c) { return c >= 'A' && c <= 'Z'; });
  std::shared_lock lock(tables_);
  // As written first, then in lower case (when that is another text).
  for (const bool lower : {false, true}) {
    if (lower && !has_upper) break;
    if (const std::string* type = Find(types_, *extension, lower)) return *type;
  }
  return std::string(kUnknownType);
}

void MimeTypes::Register(std::string_view extension, std::string_view type) {
  std::unique_lock lock(tables_);
  registered_.insert_or_assign(std::string(extension), std::string(type));
  types_.insert_or_assign(std::string(extension), std::string(type));
}

void MimeTypes::ReadRegisterWhenDue() {
  const std::chrono::steady_clock::duration now = clock_().time_since_epoch();
  if (now < next_attempt_.load(std::memory_order_relaxed)) return;
  // Callers that come while the register is read wait for it, so the first
  // answers already have its types.
  std::lock_guard reading(reading_);
  if (register_read_.load(std::memory_order_relaxed)) return;
  if (now < next_attempt_.load(std::memory_order_relaxed)) return;
  std::optional<std::string> text = ReadWholeFile(register_path_);
  if (!text) {
    next_attempt_.store(now + kMimeRegisterRetry, std::memory_order_relaxed);
    return;
  }
  const MimeTable entries = ParseMimeTypes(*text);
  std::unique_lock lock(tables_);
  for (const auto& [extension, type] : entries) {
    if (!registered_.contains(extension)) types_.insert_or_assign(extension, type);
  }
  register_read_.store(true, std::memory_order_release);
}

MimeTable ParseMimeTypes(std::string_view text) {
  MimeTable table;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    line = line.substr(0, std::min(line.find('#'), line.size()));
    // Fields are separated by runs of white space.
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size();) {
      if (util::IsASCIISpace(line[at])) {
        ++at;
        continue;
      }
      std::size_t stop = at;
      while (stop < line.size() && !util::IsASCIISpace(line[stop])) ++stop;
      fields.push_back(line.substr(at, stop - at));
      at = stop;
    }
    if (fields.empty()) continue;
    std::string type(fields.front());
    if (type.starts_with("text/") && type.find(';') == std::string::npos) {
      type += "; charset=utf-8";
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      table.insert_or_assign("." + std::string(fields[i]), type);
    }
  }
  return table;
}

}  // namespace zel::platform
