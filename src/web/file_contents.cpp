/*
 * Read answers from the kept store while a fresh stat still matches the kept identity, and
 * otherwise reads the disk, keeping that read only when it is small and settled.
 */
#include "web/file_contents.hpp"

#include <memory>

namespace zel::web {

std::optional<KeptFile> FileContents::Read(const std::string& path, int* error,
                                           std::size_t max_bytes) {
  if (const std::shared_ptr<const KeptFile> kept = kept_.Find(path)) {
    if (platform::StatFile(path) == kept->identity &&
        static_cast<std::uint64_t>(kept->identity.size) <= max_bytes) {
      return *kept;
    }
  }
  const auto started = clock_();
  std::optional<platform::FileContent> file = platform::ReadFileContent(path, error, max_bytes);
  if (!file) return std::nullopt;
  const std::size_t size = file->content.size();
  KeptFile read{std::make_shared<const util::Bytes>(util::Bytes{std::move(file->content)}),
                file->identity};
  // The clock is read before the disk read, so a file changed meanwhile stays unkept; each entry
  // is charged its bytes plus its path.
  if (size <= kMaxFileBytes && platform::Settled(read.identity, started)) {
    kept_.Keep(path, std::make_shared<const KeptFile>(read), size + path.size());
  }
  return read;
}

}  // namespace zel::web
