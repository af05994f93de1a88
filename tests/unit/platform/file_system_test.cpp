/*
 * Checks the file helpers on real files in a temporary folder set up by the fixture. FileExists is
 * true only for things that are not folders. LastDateModified, ReadWholeFile and ReadFileContent
 * return nothing on failure, and ReadFileContent also reports the errno. StatFile gives a
 * FileIdentity that changes with each new state of a file, while SameFile tells whether it is
 * still the same inode.
 */
#include "platform/file_system.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <tuple>
#include <vector>

#include "unit/config/config_fixture.hpp"

namespace zel::platform {
namespace {

class FileSystem : public test_support::ConfigFixture {};

TEST_F(FileSystem, FileExistsOnlyForThingsThatAreNotFolders) {
  const std::string file = Write("a/file.txt", "x");
  // These links point at a file, at a folder and at a path that does not exist; only the first may
  // count as an existing file.
  std::filesystem::create_symlink(file, Path("link"));
  std::filesystem::create_symlink(Path("a"), Path("folder_link"));
  std::filesystem::create_symlink(Path("gone"), Path("dangling"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(Path("link")));
  EXPECT_TRUE(FileExists("../a/file.txt"));  // relative to the working directory
  EXPECT_FALSE(FileExists(Path("a")));
  EXPECT_FALSE(FileExists(Path("folder_link")));
  EXPECT_FALSE(FileExists(Path("dangling")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FileSystem, LastDateModified) {
  const std::string file = Write("dated.txt", "x");
  // The write time is set 48 hours back, then converted with file_clock::to_sys, and it must come
  // back within one millisecond.
  const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(file, written);
  const auto modified = LastDateModified(file);
  ASSERT_TRUE(modified.has_value());
  const auto expected = std::chrono::file_clock::to_sys(written);
  EXPECT_LT(std::chrono::abs(*modified - expected), std::chrono::milliseconds(1));
  EXPECT_TRUE(LastDateModified(Path("cwd")).has_value());
  EXPECT_FALSE(LastDateModified(Path("missing")).has_value());
}

TEST_F(FileSystem, ReadWholeFileTellsEmptyFromUnreadable) {
  EXPECT_EQ(ReadWholeFile(Write("empty.txt", "")), std::optional<std::string>(""));
  const std::string large(200000, 'z');
  EXPECT_EQ(ReadWholeFile(Write("large.txt", large)), std::optional<std::string>(large));
  // A folder, a missing path and a file whose read fails all give nullopt, while an empty file
  // gives "".
  EXPECT_EQ(ReadWholeFile(Path("cwd")), std::nullopt);
  EXPECT_EQ(ReadWholeFile(Path("missing")), std::nullopt);
  EXPECT_EQ(ReadWholeFile("/proc/self/mem"), std::nullopt);
}

TEST_F(FileSystem, ReadFileContentTellsWhyThereIsNone) {
  const std::string file = Write("four.txt", "four");
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  // Each case lists a path, a byte limit and the errno expected; 0 means no system error, only
  // content that is not a regular file.
  const std::vector<std::tuple<std::string, std::size_t, int>> cases = {
      {Path("missing"), SIZE_MAX, ENOENT},
      {file + "/below", SIZE_MAX, ENOTDIR},
      {"/proc/self/mem", SIZE_MAX, EIO},  // the kernel refuses the read itself
      {file, 3, EFBIG},
      {Path("cwd"), SIZE_MAX, 0},  // no regular file
      {Path("pipe"), SIZE_MAX, 0},
  };
  for (const auto& [path, max_bytes, expected] : cases) {
    // Starting at -1 shows that the call really writes the error, even when it writes 0.
    int error = -1;
    EXPECT_FALSE(ReadFileContent(path, &error, max_bytes)) << path;
    EXPECT_EQ(error, expected) << path;
  }
  // A file of exactly max_bytes still reads.
  EXPECT_EQ(ReadFileContent(file, nullptr, 4).value_or(FileContent{}).content, "four");
}

TEST_F(FileSystem, IdentityChangesWithEveryNewStateOfAFile) {
  namespace fs = std::filesystem;
  const std::string file = Write("page.md", "one");
  // Dating the file an hour back lets the rewrite be set to the same second, differing by a single
  // nanosecond.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(file, past);
  const std::optional<FileIdentity> first = StatFile(file);
  ASSERT_TRUE(first && first->regular && !first->directory);
  const std::optional<FileContent> read = ReadFileContent(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->content, "one");
  EXPECT_EQ(read->identity, *first);

  // Same size, written in place, dated back to the same second: the
  // nanoseconds and the status change still tell it apart.
  Write("page.md", "two");
  fs::last_write_time(file, past + std::chrono::nanoseconds(1));
  const std::optional<FileIdentity> rewritten = StatFile(file);
  ASSERT_TRUE(rewritten);
  EXPECT_NE(*rewritten, *first);
  // The identity differs, but SameFile still holds, because the file was rewritten in place.
  EXPECT_TRUE(rewritten->SameFile(*first));

  // Replaced by another file under the same name: another inode.
  const std::string other = Write("other.md", "two");
  // Renaming another file over the name brings in a new inode, so SameFile is false.
  fs::rename(other, file);
  const std::optional<FileIdentity> replaced = StatFile(file);
  ASSERT_TRUE(replaced);
  EXPECT_FALSE(replaced->SameFile(*rewritten));

  fs::create_symlink(file, Path("link.md"));
  // StatFile follows the link and reports the target.
  EXPECT_EQ(StatFile(Path("link.md")), replaced);
  EXPECT_TRUE(StatFile(Path("cwd")) && StatFile(Path("cwd"))->directory);
  EXPECT_FALSE(StatFile(Path("missing")));
  EXPECT_FALSE(ReadFileContent(Path("missing")));
}

TEST(GetCurrentDirectory, IsTheRunningExecutable) {
  // The returned path must end with the test binary's name and exist as a file.
  const std::string executable = GetCurrentDirectory();
  EXPECT_TRUE(executable.ends_with("/zel_platform_tests")) << executable;
  EXPECT_TRUE(FileExists(executable));
}

}  // namespace
}  // namespace zel::platform
