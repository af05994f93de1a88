/*
 * Thin wrappers over std::filesystem and C stdio that use the error_code overloads, so a path that
 * cannot be examined gives an empty or absent result instead of an exception.
 */
#include "config/file_system.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace zel::config {

namespace fs = std::filesystem;

std::string GetCurrentDirectory() {
  std::error_code error;
  // /proc/self/exe is Linux's link to the running binary; where it is missing or unreadable, the
  // working directory is used instead.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error && !executable.empty()) return executable.string();
  fs::path working = fs::current_path(error);
  if (!error) return working.string();
  return "";
}

bool FileExists(std::string_view path) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(path), error);
  // status follows links, so a dangling link fails and counts as absent, while a link to a file
  // counts as a file.
  return !error && fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::chrono::system_clock::time_point> LastDateModified(std::string_view path) {
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(fs::path(path), error);
  if (error) return std::nullopt;
  // file_clock and system_clock may count in different units, so the converted point is cast to
  // system_clock's own duration.
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(modified));
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  const std::string name(path);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[1 << 16];
  std::size_t read = 0;
  // Reads 64 KiB chunks from the stack buffer until fread returns 0, at end of file or on the
  // first error; ferror below tells the two apart.
  while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    content.append(buffer, read);
  // A directory opens but fails its first read; a half-read file is no file.
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

}  // namespace zel::config
