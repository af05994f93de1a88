#include "platform/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "util/long_work.hpp"

namespace zel::platform {

namespace fs = std::filesystem;

std::string GetCurrentDirectory() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error && !executable.empty()) return executable.string();
  fs::path working = fs::current_path(error);
  if (!error) return working.string();
  return "";
}

bool FileExists(std::string_view path) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(path), error);
  return !error && fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::chrono::system_clock::time_point> LastDateModified(std::string_view path) {
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(fs::path(path), error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(modified));
}

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  const auto nanoseconds = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  };
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified_ns = nanoseconds(info.st_mtim);
  identity.changed_ns = nanoseconds(info.st_ctim);
  identity.regular = S_ISREG(info.st_mode);
  identity.directory = S_ISDIR(info.st_mode);
  return identity;
}

}  // namespace

bool Settled(const FileIdentity& file, std::chrono::system_clock::time_point at) {
  const std::int64_t limit =
      std::chrono::duration_cast<std::chrono::nanoseconds>((at - kSettleTime).time_since_epoch())
          .count();
  return file.modified_ns < limit && file.changed_ns < limit;
}

std::chrono::system_clock::time_point SystemNow() {
  return std::chrono::system_clock::now();
}

std::optional<FileIdentity> StatFile(std::string_view path) {
  struct stat info {};
  // Every request checks its file: a usual path is terminated on the stack.
  char terminated[512];
  const char* name = terminated;
  std::string long_name;
  if (path.size() < sizeof terminated) {
    path.copy(terminated, path.size());
    terminated[path.size()] = '\0';
  } else {
    long_name = std::string(path);
    name = long_name.c_str();
  }
  if (::stat(name, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileIdentity> StatDescriptor(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  std::optional<FileContent> file = ReadFileContent(path);
  if (!file) return std::nullopt;
  return std::move(file->content);
}

std::optional<FileContent> ReadFileContent(std::string_view path, int* error,
                                           std::size_t max_bytes) {
  // Why there is no content, as it was when the failing step returned: the
  // close that follows may change errno.
  const auto fail = [error](int why, int descriptor) -> std::optional<FileContent> {
    if (descriptor >= 0) ::close(descriptor);
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  util::BeforeLongWork();
  const std::string name(path);
  // Only regular files are read: a FIFO would hold the request's thread
  // until some writer came, a device such as /dev/zero would never end.
  // O_NONBLOCK keeps the open of a FIFO from waiting; a regular file reads
  // as usual with it.
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return fail(errno, -1);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return fail(errno, descriptor);
  if (!S_ISREG(info.st_mode)) return fail(0, descriptor);
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return fail(EFBIG, descriptor);
  std::string content;
  // Read straight into a string of the file's size, and no further: the
  // content is then the one its identity describes. A file that shows no
  // size (as many in /proc do) is read to its end.
  const bool sized = info.st_size > 0;
  if (sized) content.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (true) {
    if (sized && filled == content.size()) break;
    if (filled == content.size()) {
      // Unsized: read on in small probes until the end.
      char probe[4096];
      const ssize_t extra = ::read(descriptor, probe, sizeof probe);
      if (extra < 0 && errno == EINTR) continue;
      // A directory opens but fails its first read; a half-read file is no file.
      if (extra < 0) return fail(errno, descriptor);
      if (extra == 0) break;
      content.append(probe, static_cast<std::size_t>(extra));
      filled = content.size();
      continue;
    }
    const ssize_t got = ::read(descriptor, content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno, descriptor);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  content.resize(filled);
  return FileContent{std::move(content), IdentityOf(info)};
}

}  // namespace zel::platform
