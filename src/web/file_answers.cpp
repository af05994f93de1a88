#include "web/file_answers.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>

#include "core/zel_model.hpp"
#include "platform/mime.hpp"
#include "web/file_contents.hpp"
#include "web/http_refinements.hpp"
#include "web/response.hpp"

namespace zel::web {

int FileErrorStatus(int error) {
  switch (error) {
    // The file went, or its path stopped leading to it, since it was found.
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 404;
    // Out of descriptors, memory or buffers for now: worth asking again.
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EAGAIN:
      return 503;
    default:
      return 500;
  }
}

bool IsConfigurationFile(const core::ZelModel& zel, const platform::FileIdentity& file,
                         bool* remembered) {
  if (!zel.Settings) return false;
  for (const std::string& path : zel.Settings->ConfigurationFiles()) {
    bool kept = false;
    const std::optional<platform::FileIdentity> configuration =
        zel.Request ? zel.Request->StatPath(path, true, &kept) : platform::StatFile(path);
    if (remembered && !kept) *remembered = false;
    if (configuration && configuration->SameFile(file)) return true;
  }
  return false;
}

int AnswerFile(FileContents& files, const std::string& full, const platform::FileIdentity& identity,
               util::Dictionary& response) {
  // Lets the HTTP layer answer validators and ranges for this file; an
  // earlier route's file no longer counts.
  response.erase(kModifiedKey);
  response.erase(kFileTagKey);
  response.erase(kFileKey);
  // The file and its date from one open, so the validators always describe
  // the content sent. One known to be too large is not even opened; the
  // read checks the size again, as the lookup's may be older than a write.
  const bool known_large =
      identity.regular && static_cast<std::uint64_t>(identity.size) > FileContents::kMaxFileBytes;
  int error = 0;
  std::optional<KeptFile> file;
  if (!known_large) file = files.Read(full, &error, FileContents::kMaxFileBytes);
  const bool large = known_large || (!file && error == EFBIG);
  if (!file && !large && error != 0 && identity.regular) {
    // A fault, not the file: no body of this file or an earlier one.
    response.insert_or_assign(kOkKey, false);
    response.erase(kMimeKey);
    response.erase(kResponseKey);
    return FileErrorStatus(error);
  }
  response.insert_or_assign(kOkKey, true);
  response.insert_or_assign(kMimeKey, platform::GetMime(full));
  if (large) {
    // Too large to hold for every answer waiting on a slow client: the HTTP
    // layer sends it from the disk, with the size, date and validator of
    // the file it opens.
    response.erase(kResponseKey);
    response.insert_or_assign(kFileKey, full);
    return 200;
  }
  if (file) {
    response.insert_or_assign(kModifiedKey,
                              std::int64_t{file->identity.modified_ns / 1'000'000'000});
    // A settled file's identity names its content, so the validator need
    // not be computed from every byte.
    if (platform::Settled(file->identity, files.clock()())) {
      response.insert_or_assign(kFileTagKey, FileTag(file->identity));
    }
  }
  // Bytes for every type, text too: the HTTP layer sends either alike, and
  // Bytes can be shared with the kept file instead of copied for each answer.
  response.insert_or_assign(kResponseKey, util::Value(file ? file->content : nullptr));
  return 200;
}

}  // namespace zel::web
