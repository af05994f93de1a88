#include "web/file_contents.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/clock_ahead.hpp"
#include "support/temp_folder.hpp"

namespace zel::web {
namespace {

namespace fs = std::filesystem;

TEST(FileContents, KeptFilesFollowEveryChange) {
  const test_support::TempFolder folder;
  const fs::path root = folder.root();
  const auto write = [&](const std::string& name, const std::string& content) {
    folder.Write(name, content);
  };
  const std::string path = folder.Path("a.css");
  test_support::ClockAhead clock;
  FileContents files(clock.Function());
  const auto content = [&] {
    const std::optional<KeptFile> file = files.Read(path);
    return file ? file->content->data : std::string("(none)");
  };

  write("a.css", "first");
  write("b.css", "other");
  const auto dated = fs::last_write_time(path);
  EXPECT_EQ(content(), "first");
  // Files count as settled, and are kept, some time after their last change;
  // by then a change stamps a later time.
  clock.Advance(platform::kSettleTime + std::chrono::milliseconds(100));
  ASSERT_TRUE(folder.WaitForTimestampTick());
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
}

}  // namespace
}  // namespace zel::web
