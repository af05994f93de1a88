#include "support/temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace zel::test_support {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TempFolder::TempFolder() {
  // The process and a random number: test programs that run side by side
  // never share a folder.
  std::random_device random;
  root_ = std::filesystem::temp_directory_path() /
          ("zel-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" +
           std::to_string(random()));
  std::filesystem::create_directories(root_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::Path(std::string_view relative) const {
  return (root_ / relative).string();
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

std::string TempFolder::Folder(std::string_view relative) const {
  std::filesystem::create_directories(root_ / relative);
  return Path(relative);
}

}  // namespace zel::test_support

namespace zel::test_support {

namespace {

// The change time of path in nanoseconds; -1 when it cannot be examined.
long long ChangeTime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec;
}

}  // namespace

bool TempFolder::WaitForTimestampTick() const {
  const std::string probe = Write(".timestamp-tick", "");
  const long long written = ChangeTime(probe);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool moved = false;
  while (!moved && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::chmod(probe.c_str(), 0644);  // a change of status stamps the time anew
    moved = ChangeTime(probe) > written;
  }
  std::filesystem::remove(probe);
  return moved;
}

}  // namespace zel::test_support
