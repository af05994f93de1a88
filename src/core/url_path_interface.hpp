// What services see of the path driver: finding and loading files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.hpp"
#include "util/value.hpp"

namespace zel::core {

class URLPathInterface {
 public:
  virtual ~URLPathInterface() = default;
  virtual std::string FixPath(std::string_view path) const = 0;
  virtual std::string GetAbsolutePath(std::string_view path, const util::Strings& roots) const = 0;
  // Lookups are remembered until the file system reports a change. A
  // request calls Refresh once, before it looks anything up, and passes
  // `refreshed` to its lookups so that they need not read the reports each.
  virtual void Refresh() const = 0;
  // The identity of what is at path (file or folder, links followed), or
  // none. A file's size and times are the ones of its lookup: read them
  // from the open file. `remembered`, when given, tells whether the answer
  // is remembered: it then holds while LookupGeneration stays the same.
  virtual std::optional<platform::FileIdentity> StatPath(std::string_view path, bool refreshed,
                                                         bool* remembered) const = 0;
  // Counts the times remembered lookups were forgotten.
  virtual std::uint64_t LookupGeneration() const = 0;
  // Where GetAbsolutePath finds path, and the identity of what is there (as
  // StatPath gives it; none when nothing is, path then unchanged). A place
  // equal to `missing`, known not to exist, is not examined again.
  struct FoundPath {
    std::string path;
    std::optional<platform::FileIdentity> identity;
    bool remembered = false;  // as for StatPath
  };
  virtual FoundPath FindPath(std::string_view path, const util::Strings& roots,
                             std::string_view missing, bool refreshed) const = 0;
  virtual std::string GetSlash() const = 0;
  virtual util::Bytes LoadBinaryFile(std::string_view path) const = 0;
  virtual std::string LoadFile(std::string_view path) const = 0;
  // Calls callback with every document that inputs names: inline
  // Dictionaries, JSON texts, file paths and nested Arrays of these.
  virtual void LoadJSON(const util::Value& inputs,
                        const std::function<void(const util::Value&)>& callback,
                        bool only_dictionaries) const = 0;
};

}  // namespace zel::core
