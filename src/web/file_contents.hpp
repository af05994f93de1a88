// Static files kept in memory while they stay as they were. Every read
// examines the file anew (one stat): a file whose identity changed since it
// was kept, or that had changed too recently for its identity to show a
// later change (platform::Settled), is read from the disk again, so a changed
// file is served at once.
//
//   FileContents files;
//   std::optional<KeptFile> file = files.Read("/site/Public/a.css");
//   // file->content: the bytes, shared with the store (never copied)
//
// Safe on many request threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_system.hpp"
#include "util/value.hpp"
#include "web/kept_entries.hpp"

namespace zel::web {

struct KeptFile {
  std::shared_ptr<const util::Bytes> content;
  platform::FileIdentity identity;  // of the file as it was read
};

class FileContents {
 public:
  static constexpr std::size_t kMaxFiles = 4096;
  static constexpr std::size_t kMaxFileBytes = 1u << 20;  // larger files are never kept
  static constexpr std::size_t kMaxBytes = 32u << 20;

  // clock: the time against which files are settled (platform::Settled).
  explicit FileContents(platform::SettleClock clock = platform::SystemNow)
      : clock_(std::move(clock)) {}
  const platform::SettleClock& clock() const { return clock_; }

  // What platform::ReadFileContent(path, error, max_bytes) gives now.
  std::optional<KeptFile> Read(const std::string& path, int* error = nullptr,
                               std::size_t max_bytes = SIZE_MAX);

 private:
  platform::SettleClock clock_;
  KeptEntries<KeptFile> kept_{kMaxFiles, kMaxBytes};
};

}  // namespace zel::web
