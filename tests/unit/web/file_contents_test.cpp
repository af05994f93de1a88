#include "web/file_contents.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace zel::web {
namespace {

namespace fs = std::filesystem;

TEST(FileContents, KeptFilesFollowEveryChange) {
  std::random_device random;
  const fs::path root = fs::temp_directory_path() / ("zel-files-" + std::to_string(random()));
  fs::create_directories(root);
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(root / name, std::ios::binary) << content;
  };
  const std::string path = (root / "a.css").string();
  FileContents files;
  const auto content = [&] {
    const std::optional<KeptFile> file = files.Read(path);
    return file ? file->content->data : std::string("(none)");
  };

  write("a.css", "first");
  write("b.css", "other");
  const auto dated = fs::last_write_time(path);
  EXPECT_EQ(content(), "first");
  // Files count as settled, and are kept, some time after their last change.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(content(), "first");
  EXPECT_EQ(content(), "first");

  // Rewritten in place with the same size and dated back: the status
  // change still shows.
  write("a.css", "again");
  fs::last_write_time(path, dated);
  EXPECT_EQ(content(), "again");
  // Replaced under its name by another file, removed, made a folder.
  fs::rename(root / "b.css", path);
  EXPECT_EQ(content(), "other");
  fs::remove(path);
  EXPECT_EQ(content(), "(none)");
  fs::create_directory(path);
  EXPECT_EQ(content(), "(none)");

  fs::remove_all(root);
}

}  // namespace
}  // namespace zel::web
