// Static files kept in memory while they stay as they were. Every read
// examines the file anew (one stat): a file whose identity changed since it
// was kept, or that had changed too recently for its identity to show a
// later change (config::Settled), is read from the disk again, so a changed
// file is served at once.
//
//   FileContents files;
//   std::optional<config::FileContent> file = files.Read("/site/Public/a.css");
//
// Safe on many request threads at once.
#pragma once

#include <optional>
#include <string>

#include "config/file_system.hpp"
#include "web/kept_entries.hpp"

namespace zel::web {

class FileContents {
 public:
  static constexpr std::size_t kMaxFiles = 4096;
  static constexpr std::size_t kMaxFileBytes = 1u << 20;  // larger files are read each time
  static constexpr std::size_t kMaxBytes = 32u << 20;

  // What config::ReadFileContent(path) gives now.
  std::optional<config::FileContent> Read(const std::string& path);

 private:
  KeptEntries<config::FileContent> kept_{kMaxFiles, kMaxBytes};
};

}  // namespace zel::web
