// One state of one file, as the file system describes it: a file written,
// replaced or linked elsewhere since has another identity (within the file
// system's timestamp precision).
#pragma once

#include <cstdint>

namespace zel::platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // since the epoch
  std::int64_t changed_ns = 0;   // status change, since the epoch
  bool regular = false;
  bool directory = false;
  bool operator==(const FileIdentity&) const = default;
  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

}  // namespace zel::platform
