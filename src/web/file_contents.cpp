#include "web/file_contents.hpp"

#include <chrono>
#include <memory>

namespace zel::web {

std::optional<config::FileContent> FileContents::Read(const std::string& path) {
  if (const std::shared_ptr<const config::FileContent> kept = kept_.Find(path)) {
    if (config::StatFile(path) == kept->identity) return *kept;
  }
  const auto started = std::chrono::system_clock::now();
  std::optional<config::FileContent> file = config::ReadFileContent(path);
  if (file && file->content.size() <= kMaxFileBytes && config::Settled(file->identity, started)) {
    kept_.Keep(path, std::make_shared<const config::FileContent>(*file),
               file->content.size() + path.size());
  }
  return file;
}

}  // namespace zel::web
