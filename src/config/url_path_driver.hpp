// The path driver: the system's only way to find and read files. Its roots
// are "", the executable's own path, its directory, and the two folders above
// that, so configuration paths such as "/JSON/Zel.settings.json" are looked
// for at the top of the file system first and then beside the executable.
//
//   auto driver = NewURLPathDriver(zel);
//   std::string text = driver->LoadFile("/JSON/site.json");
//   driver->LoadJSON(Value("/JSON/site.json"), merge, true);
//
// Nothing here reports an error: a file that cannot be read reads as empty.
// The driver is safe on any thread; what it finds is remembered until the
// file system reports a change (PathLookups).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/path_lookups.hpp"
#include "core/url_path_interface.hpp"
#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::config {

class URLPathDriver : public core::URLPathInterface {
 public:
  // Roots from the path of the running executable.
  explicit URLPathDriver(core::ZelModel zel);
  // Roots from executable_path: "" or a Unix or DOS path.
  URLPathDriver(core::ZelModel zel, std::string_view executable_path);

  // The first existing location of path under roots and then root_paths;
  // path unchanged when there is none.
  std::string GetAbsolutePath(std::string_view path, const util::Strings& roots) const override;
  void Refresh() const override;
  std::uint64_t LookupGeneration() const override;
  std::optional<platform::FileIdentity> StatPath(std::string_view path, bool refreshed,
                                                 bool* remembered) const override;
  FoundPath FindPath(std::string_view path, const util::Strings& roots, std::string_view missing,
                     bool refreshed) const override;
  // Every run of "/" and "\\" made one slash.
  std::string FixPath(std::string_view path) const override;
  std::string GetSlash() const override;
  util::Bytes LoadBinaryFile(std::string_view path) const override;
  std::string LoadFile(std::string_view path) const override;
  void LoadJSON(const util::Value& inputs, const std::function<void(const util::Value&)>& callback,
                bool only_dictionaries) const override;

  const core::ZelModel zel;
  const util::Strings root_paths;
  const bool is_dos;
  const std::string slash;

 private:
  void AppendFixed(std::string& out, std::string_view path) const;

  const std::unique_ptr<PathLookups> lookups_;
};

std::shared_ptr<URLPathDriver> NewURLPathDriver(core::ZelModel zel);
std::shared_ptr<URLPathDriver> NewURLPathDriver(core::ZelModel zel,
                                                std::string_view executable_path);

}  // namespace zel::config
