#include "config/path_lookups.hpp"

#include "platform/file_system.hpp"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "config_fixture.hpp"

namespace zel::config {
namespace {

using test_support::ConfigFixture;
namespace fs = std::filesystem;

class PathLookupsTest : public ConfigFixture {
 public:
  using ConfigFixture::Folder;
  using ConfigFixture::Path;
  using ConfigFixture::Write;
};

// What a lookup answers: "file", "folder" or "none".
std::string Kind(const std::optional<platform::FileIdentity>& found) {
  if (!found) return "none";
  return found->directory ? "folder" : "file";
}

struct Change {
  const char* name;
  const char* path;  // under the test folder
  std::function<void(const PathLookupsTest&)> before;
  std::function<void(const PathLookupsTest&)> change;
  const char* found_before;
  const char* found_after;
};

// Every lookup is made twice before the change, so that the second answer
// comes from what was remembered; the change must show at once after it.
TEST_F(PathLookupsTest, AChangeIsSeenByTheNextLookup) {
  const auto write = [](const char* path) {
    return [path](const PathLookupsTest& t) { t.Write(path, "x"); };
  };
  const std::vector<Change> changes = {
      {"file made", "site/a/page.html", [](auto& t) { t.Folder("site/a"); },
       write("site/a/page.html"), "none", "file"},
      {"folder of a file made", "site/b/c/page.html", [](auto&) {}, write("site/b/c/page.html"),
       "none", "file"},
      {"file removed", "site/d/page.html", write("site/d/page.html"),
       [](auto& t) { fs::remove(t.Path("site/d/page.html")); }, "file", "none"},
      {"folder on the way renamed", "site/e/f/page.html", write("site/e/f/page.html"),
       [](auto& t) { fs::rename(t.Path("site/e"), t.Path("site/e2")); }, "file", "none"},
      {"folder on the way replaced by a file", "site/g/page.html", write("site/g/page.html"),
       [](auto& t) {
         fs::remove_all(t.Path("site/g"));
         t.Write("site/g", "now a file");
       },
       "file", "none"},
      {"file replaced by a folder", "site/h/x", write("site/h/x"),
       [](auto& t) {
         fs::remove(t.Path("site/h/x"));
         t.Folder("site/h/x");
       },
       "file", "folder"},
      {"file moved in", "site/i/page.html", write("elsewhere/page.html"),
       [](auto& t) {
         t.Folder("site/i");
         fs::rename(t.Path("elsewhere/page.html"), t.Path("site/i/page.html"));
       },
       "none", "file"},
      // Links lead to folders that are not watched: never remembered.
      {"file made behind a linked folder", "site/link/page.html",
       [](auto& t) {
         t.Folder("target");
         fs::create_directory_symlink(t.Path("target"), t.Path("site/link"));
       },
       write("target/page.html"), "none", "file"},
      {"file removed behind a linked file", "site/link.html",
       [](auto& t) {
         t.Write("target2/page.html", "x");
         fs::create_symlink(t.Path("target2/page.html"), t.Path("site/link.html"));
       },
       [](auto& t) { fs::remove(t.Path("target2/page.html")); }, "file", "none"},
      {"target of a dangling link made", "site/dangling.html",
       [](auto& t) {
         fs::create_symlink(t.Path("target3/page.html"), t.Path("site/dangling.html"));
       },
       write("target3/page.html"), "none", "file"},
  };
  for (const bool refreshed : {false, true}) {
    PathLookups lookups;
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + (refreshed ? ", refreshed" : ""));
      const std::string path = Path(change.path);
      std::error_code ignored;
      fs::remove_all(Path("site"), ignored);
      fs::remove_all(Path("elsewhere"), ignored);
      fs::remove_all(Path("target"), ignored);
      fs::remove_all(Path("target2"), ignored);
      fs::remove_all(Path("target3"), ignored);
      Folder("site");
      change.before(*this);
      const auto look = [&] {
        if (refreshed) lookups.Refresh();
        return Kind(lookups.Stat(path, refreshed));
      };
      EXPECT_EQ(look(), change.found_before);
      EXPECT_EQ(look(), change.found_before);
      change.change(*this);
      EXPECT_EQ(look(), change.found_after);
      EXPECT_EQ(look(), change.found_after);
    }
  }
}

// A folder that was watched and is replaced by a link: lookups through the
// link lead to a folder nobody watches, and must never be remembered.
TEST_F(PathLookupsTest, AWatchedFolderReplacedByALink) {
  Folder("site/j");
  Folder("target");
  const std::string path = Path("site/j/x");
  PathLookups lookups;
  EXPECT_EQ(Kind(lookups.Stat(path, false)), "none");
  EXPECT_EQ(Kind(lookups.Stat(path, false)), "none");
  fs::remove(Path("site/j"));
  fs::create_directory_symlink(Path("target"), Path("site/j"));
  EXPECT_EQ(Kind(lookups.Stat(path, false)), "none");
  EXPECT_EQ(Kind(lookups.Stat(path, false)), "none");
  Write("target/x", "x");
  EXPECT_EQ(Kind(lookups.Stat(path, false)), "file");
}

// Event loops refresh on every request: a report another thread has taken
// from the queue but not yet acted on must still hold back a lookup that
// began after the change it reports.
TEST_F(PathLookupsTest, AChangeIsSeenWhileOtherThreadsReadTheReports) {
  const std::string path = Path("site/page.html");
  Folder("site");
  PathLookups lookups;
  std::atomic<bool> stop = false;
  std::vector<std::jthread> readers;
  for (int reader = 0; reader < 3; ++reader) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        lookups.Refresh();
        lookups.Stat(path, true);
      }
    });
  }
  int stale = 0;
  for (int round = 0; round < 400; ++round) {
    const bool made = round % 2 == 0;
    if (made) {
      Write("site/page.html", "x");
    } else {
      fs::remove(path);
    }
    lookups.Refresh();
    if (Kind(lookups.Stat(path, true)) != (made ? "file" : "none")) ++stale;
  }
  stop = true;
  readers.clear();
  EXPECT_EQ(stale, 0);
}

TEST_F(PathLookupsTest, AnswersAsTheFileSystemDoes) {
  const std::string file = Write("site/page.html", "content");
  PathLookups lookups;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(lookups.Stat(file, false), platform::StatFile(file));
    EXPECT_EQ(Kind(lookups.Stat(Path("site//page.html"), false)), "file");
    EXPECT_EQ(Kind(lookups.Stat(Path("site/page.html/x"), false)), "none");  // not a folder
    EXPECT_EQ(Kind(lookups.Stat(Path("site/"), false)), "folder");
    EXPECT_EQ(Kind(lookups.Stat("", false)), "none");
    EXPECT_EQ(Kind(lookups.Stat("../site/page.html", false)), "file");  // from the working folder
    EXPECT_EQ(Kind(lookups.Stat("../cwd", false)), "folder");
  }
  // A file made in the working folder shows under its relative name.
  EXPECT_EQ(Kind(lookups.Stat("made.html", false)), "none");
  Write("cwd/made.html", "x");
  EXPECT_EQ(Kind(lookups.Stat("made.html", false)), "file");
}

}  // namespace
}  // namespace zel::config
