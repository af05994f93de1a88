#include "support/temp_folder.hpp"

#include <unistd.h>

#include <fstream>
#include <random>

namespace zel::test_support {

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
