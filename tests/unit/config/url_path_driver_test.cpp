/*
 * Checks the URL path driver, which resolves names against roots built from the executable path.
 * The roots are the empty root for the working folder, the executable itself, then its folder and
 * two higher ancestors. The root tests use literal Unix and DOS paths, and the file tests use the
 * fixture's executable under site/bin. Later tests cover slash normalising, finding and loading
 * files, and LoadJSON, which turns inline JSON, paths and nested arrays into documents for a
 * callback and never enters a file that is already being walked.
 */
#include "config/url_path_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "config/json_loader.hpp"

#include "config_fixture.hpp"

namespace zel::config {
namespace {

using test_support::ConfigFixture;
using test_support::Json;
using util::Array;
using util::Dictionary;
using util::Strings;
using util::Value;

TEST(URLPathDriverRoots, FromUnixAndDOSExecutablePaths) {
  struct Case {
    std::string executable;
    Strings roots;
    std::string slash;
  };
  // The roots are "", the executable, then up to three parent folders. When a parent would be
  // empty, the previous root repeats, as /opt does for /opt/site/server. An empty executable gives
  // only the empty root. The DOS path gives a backslash as the slash and sets is_dos.
  const std::vector<Case> cases = {
      {"C:\\Apps\\Site\\server.exe",
       {"", "C:\\Apps\\Site\\server.exe", "C:\\Apps\\Site", "C:\\Apps", "C:"},
       "\\"},
      {"/opt/site/server", {"", "/opt/site/server", "/opt/site", "/opt", "/opt"}, "/"},
      {"/srv/a/b/c/server", {"", "/srv/a/b/c/server", "/srv/a/b/c", "/srv/a/b", "/srv/a"}, "/"},
      {"/server", {"", "/server", "/server", "/server", "/server"}, "/"},
      {"", {""}, "/"},
  };
  for (const Case& c : cases) {
    const URLPathDriver driver({}, c.executable);
    EXPECT_EQ(driver.root_paths, c.roots) << c.executable;
    EXPECT_EQ(driver.GetSlash(), c.slash) << c.executable;
    EXPECT_EQ(driver.is_dos, c.slash == "\\") << c.executable;
  }
}

TEST(URLPathDriverRoots, RunningExecutableIsTheSecondRoot) {
  // Stderr is captured because building from the running executable prints one debug line with the
  // roots.
  testing::internal::CaptureStderr();
  const auto driver = NewURLPathDriver({});
  const std::string debug = testing::internal::GetCapturedStderr();
  // Only the first two roots are checked exactly, because the others depend on where the test
  // binary lives.
  ASSERT_EQ(driver->root_paths.size(), 5u);
  EXPECT_EQ(driver->root_paths[0], "");
  EXPECT_TRUE(driver->root_paths[1].ends_with("/zel_config_tests")) << driver->root_paths[1];
  EXPECT_EQ(driver->GetSlash(), "/");
  // The roots are announced on one debug line.
  EXPECT_TRUE(debug.starts_with(">[DEV]>[")) << debug;
  EXPECT_NE(debug.find(driver->root_paths[2]), std::string::npos) << debug;
}

TEST(URLPathDriverFixPath, RunsOfSlashesBecomeTheDriversSlash) {
  const URLPathDriver unix_driver({}, "/opt/site/server");
  const URLPathDriver dos_driver({}, "C:\\Apps\\server.exe");
  // Every run of forward or back slashes becomes a single driver slash, so a//b followed by two
  // backslashes and c/ gives a/b/c/ on Unix and the backslash form on DOS. A leading mixed run
  // gives one leading slash.
  EXPECT_EQ(unix_driver.FixPath("a//b\\\\c/"), "a/b/c/");
  EXPECT_EQ(unix_driver.FixPath("\\/\\x"), "/x");
  EXPECT_EQ(unix_driver.FixPath("plain"), "plain");
  EXPECT_EQ(dos_driver.FixPath("a//b\\\\c/"), "a\\b\\c\\");
}

class URLPathDriverFiles : public ConfigFixture {};

TEST_F(URLPathDriverFiles, GetAbsolutePathTriesRootsThenWorkingDirectoryThenExecutable) {
  const URLPathDriver driver({}, Executable());
  const std::string data = Folder("data");
  Write("site/bin/x.json", "bin");
  // With only site/bin/x.json present, the name is found under the executable-folder root.
  EXPECT_EQ(driver.GetAbsolutePath("x.json", {}), ExecutableFolder() + "/x.json");

  Write("cwd/x.json", "cwd");
  // Once cwd/x.json exists the empty root matches first, and the name comes back exactly as given.
  EXPECT_EQ(driver.GetAbsolutePath("x.json", {}), "x.json");  // root "": the working directory

  Write("data/x.json", "data");
  // Caller roots are tried before the driver's own, so data/x.json beats the working-folder copy.
  // A missing caller root is skipped, and a trailing run of slashes on a root collapses.
  EXPECT_EQ(driver.GetAbsolutePath("x.json", {data}), data + "/x.json");
  EXPECT_EQ(driver.GetAbsolutePath("x.json", {Path("nowhere"), data + "//"}), data + "/x.json");

  // Higher ancestors of the executable are roots too, and a folder counts.
  Folder("site/Public/json");
  // The doubled slash collapses and the name joins to site, the parent of the executable's folder,
  // which holds Public/json.
  EXPECT_EQ(driver.GetAbsolutePath("/Public//json", {}), Path("site/Public/json"));
  // An absolute path that exists is found by the empty root, normalised.
  EXPECT_EQ(driver.GetAbsolutePath(data + "//x.json", {}), data + "/x.json");
}

TEST_F(URLPathDriverFiles, GetAbsolutePathGivesMissingPathUnchanged) {
  const URLPathDriver driver({}, Executable());
  // Nothing matches, so the name is returned untouched, its doubled slash included.
  EXPECT_EQ(driver.GetAbsolutePath("a//missing.json", {Path("")}), "a//missing.json");
  // An empty name matches the executable-folder root, which exists as a folder, giving that folder
  // with a trailing slash.
  EXPECT_EQ(driver.GetAbsolutePath("", {}), ExecutableFolder() + "/");  // the first folder root
  // The executable's own path never yields a child.
  Write("site/bin/server", "");
  Write("cwd/only_here.json", "");
  // other.json exists under no root, so it comes back unchanged.
  EXPECT_EQ(driver.GetAbsolutePath("other.json", {}), "other.json");
}

TEST_F(URLPathDriverFiles, FindPathTellsWhatIsThere) {
  const URLPathDriver driver({}, Executable());
  const std::string data = Folder("data");
  Write("data/x.json", "data");
  // FindPath returns the joined path together with an identity. Here it is a regular file of 4
  // bytes, the length of "data".
  const auto file = driver.FindPath("x.json", {data}, {}, false);
  EXPECT_EQ(file.path, data + "/x.json");
  ASSERT_TRUE(file.identity);
  EXPECT_TRUE(file.identity->regular);
  EXPECT_EQ(file.identity->size, 4);
  // The root, the slash and the path are joined and fixed as one text.
  EXPECT_EQ(driver.FindPath("\\/x.json", {data + "//"}, {}, false).path, data + "/x.json");

  const auto folder = driver.FindPath("data", {Path("")}, {}, false);
  ASSERT_TRUE(folder.identity);
  EXPECT_TRUE(folder.identity->directory);

  // When nothing is found, path is the input unchanged and identity is empty.
  const auto nothing = driver.FindPath("a//missing.json", {data}, {}, false);
  EXPECT_EQ(nothing.path, "a//missing.json");
  EXPECT_FALSE(nothing.identity);

  // A place the caller already knows to be missing is passed over.
  const auto passed = driver.FindPath("x.json", {data, Folder("more")}, data + "/x.json", false);
  EXPECT_FALSE(passed.identity);
  // Written with a run of slashes, it is still the same place.
  EXPECT_FALSE(driver.FindPath("x.json", {data}, data + "//x.json", false).identity);
  // The trailing backslash fixes to x.json/, a different place from data/x.json, so that root is
  // not skipped.
  EXPECT_TRUE(driver.FindPath("x.json", {data}, data + "/x.json\\", false).identity);
}

TEST_F(URLPathDriverFiles, LoadFileAndBinaryFile) {
  const URLPathDriver driver({}, Executable());
  const std::string binary("a\0b\xff", 4);
  Write("site/JSON/text.txt", "hello\n");
  Write("site/bin/data.bin", binary);
  Folder("site/JSON/folder");
  // Both loads resolve through the roots. /JSON/text.txt is found under site, and data.bin beside
  // the executable is read byte for byte, including its NUL and high byte.
  EXPECT_EQ(driver.LoadFile("/JSON/text.txt"), "hello\n");
  EXPECT_EQ(driver.LoadBinaryFile("data.bin"), util::Bytes{binary});
  // A missing file or a folder gives empty text or empty bytes rather than an error.
  EXPECT_EQ(driver.LoadFile("/JSON/missing.txt"), "");
  EXPECT_EQ(driver.LoadFile("/JSON/folder"), "");
  EXPECT_EQ(driver.LoadBinaryFile("/JSON/folder"), util::Bytes{});
  // Opens, but the first read fails.
  EXPECT_EQ(driver.LoadFile("/proc/self/mem"), "");
}

class URLPathDriverLoadJSON : public ConfigFixture {
 protected:
  // Collects, in order, every document LoadJSON hands to the callback.
  Array Load(const Value& inputs, bool only_dictionaries) const {
    Array received;
    driver_->LoadJSON(
        inputs, [&](const Value& document) { received.push_back(document); }, only_dictionaries);
    return received;
  }
  void SetUp() override {
    ConfigFixture::SetUp();
    driver_ = NewURLPathDriver({}, Executable());
  }
  std::shared_ptr<URLPathDriver> driver_;
};

TEST_F(URLPathDriverLoadJSON, InlineValuesAndPaths) {
  const std::string a = Write("a.json", R"({"a": 1})");
  const std::string pair = Write("pair.json", R"([{"p": 1}, {"p": 2}])");
  struct Case {
    Value inputs;
    bool only_dictionaries;
    Array expected;
  };
  // With only_dictionaries true, a file holding an array gives each element as its own document,
  // and inline arrays are walked element by element, with nulls skipped. With it false, an array
  // is passed on whole. Bare numbers, booleans and null give nothing.
  const std::vector<Case> cases = {
      {"{\"a\":1}", true, {Json(R"({"a":1})")}},
      {Dictionary{{"d", 1.0}}, true, {Dictionary{{"d", 1.0}}}},
      {a, true, {Json(R"({"a":1})")}},
      {pair, true, {Json(R"({"p":1})"), Json(R"({"p":2})")}},
      {pair, false, {Json(R"([{"p":1},{"p":2}])")}},
      {Array{a, Dictionary{{"x", 1.0}}}, true, {Json(R"({"a":1})"), Json(R"({"x":1})")}},
      {Array{Array{a}, "[{\"y\": 2}]", Value()}, true, {Json(R"({"a":1})"), Json(R"({"y":2})")}},
      {Array{a, 1.0}, false, {Array{a, 1.0}}},
      // A quoted JSON text holding a path is read as that path.
      {"\"" + a + "\"", true, {Json(R"({"a":1})")}},
      {Value(), true, {}},
      {Value(3.0), true, {}},
      {Value(true), true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.inputs, c.only_dictionaries), c.expected);
  }
}

TEST_F(URLPathDriverLoadJSON, TextsThatAreJSONNeverReadAFile) {
  // Files named like the texts, where the driver would find them.
  Write("cwd/123", R"({"from": "file"})");
  Write("cwd/true", R"({"from": "file"})");
  Write("site/bin/null", R"({"from": "file"})");
  // Texts that parse as JSON scalars, even padded with spaces, are taken as values and give
  // nothing, whatever only_dictionaries is. No file of that name is read.
  for (const char* text : {"123", "true", "null", " 123 "}) {
    EXPECT_EQ(Load(Value(text), true), Array{}) << text;
    EXPECT_EQ(Load(Value(text), false), Array{}) << text;
  }
  // Not JSON, so a path.
  EXPECT_EQ(Load(Value("12 3"), true), Array{});
  Write("cwd/12 3", R"({"from": "file"})");
  EXPECT_EQ(Load(Value("12 3"), true), Array{Json(R"({"from":"file"})")});
}

TEST_F(URLPathDriverLoadJSON, BadFilesContributeNothingAndTheOthersStillLoad) {
  const std::string good = Write("good.json", R"({"good": true})");
  const std::string later = Write("later.json", R"({"later": true})");
  const std::string malformed = Write("malformed.json", R"({"good": false,)");
  const std::string number = Write("number.json", "42");
  const std::string empty = Write("empty.json", "");
  const std::string folder = Folder("folder.json");
  std::filesystem::create_symlink(Path("gone.json"), Path("dangling.json"));
  // Malformed, non-object, empty, unreadable, folder, dangling, missing and non-text entries are
  // each skipped, and good and later still load in their listed order.
  const Array inputs{malformed, good,
                     number,    "/proc/self/mem",
                     folder,    Path("dangling.json"),
                     empty,     Path("missing.json"),
                     7.0,       false,
                     later};
  EXPECT_EQ(Load(inputs, true), (Array{Json(R"({"good":true})"), Json(R"({"later":true})")}));
}

TEST_F(URLPathDriverLoadJSON, FilesNamingThemselvesAreNotReadAgain) {
  const std::string self = Path("self.json");
  Write("self.json", "[{\"self\": 1}, \"" + self + "\"]");
  Write("ping.json", "[{\"ping\": 1}, \"" + Path("pong.json") + "\"]");
  Write("pong.json", "[{\"pong\": 1}, \"" + Path("ping.json") + "\"]");
  Write("quoted.json", "\"" + Path("quoted.json") + "\"");
  const Array twice{self, self};
  // A file named twice side by side is read twice. A file naming itself, directly, through a
  // ping-pong pair or as a quoted path, is not read again within its own walk.
  EXPECT_EQ(Load(twice, true), (Array{Json(R"({"self":1})"), Json(R"({"self":1})")}));
  EXPECT_EQ(Load(Path("ping.json"), true), (Array{Json(R"({"ping":1})"), Json(R"({"pong":1})")}));
  EXPECT_EQ(Load(Path("quoted.json"), true), Array{});
}

// The walk that a routes table makes: every string of an Array that reaches
// the callback is walked again from inside the callback, so the files of an
// outer walk must stay guarded in the inner ones.
TEST_F(URLPathDriverLoadJSON, AFileBeingWalkedIsNotEnteredAgainUnderAnyNameOrFromTheCallback) {
  // Quoting makes a path a JSON string inside a file, so the walk follows it as a file name.
  const auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
  Write("linked.json", "[{\"linked\": 1}, " + quoted(Path("hard.json")) + "]");
  // linked.json and hard.json are one file under two names, so naming the second from the first
  // reads nothing more.
  std::filesystem::create_hard_link(Path("linked.json"), Path("hard.json"));
  Write("target.json", "[{\"target\": 1}, " + quoted(Path("symbolic.json")) + "]");
  std::filesystem::create_symlink(Path("target.json"), Path("symbolic.json"));
  Folder("sub");
  // sub/../spelled.json is the same file spelled through another folder.
  Write("spelled.json", "[{\"spelled\": 1}, " + quoted(Path("sub/../spelled.json")) + "]");
  Write("cwd/relative.json", R"([{"relative": 1}, "./relative.json"])");
  Write("routes.json", "[" + quoted(Path("routes.json")) + ", \"route\"]");
  Write("a.json", "[" + quoted(Path("b.json")) + ", \"route a\"]");
  Write("b.json", "[" + quoted(Path("sub/../a.json")) + ", \"route b\"]");
  Write("twice.json", "[" + quoted(Path("leaf.json")) + ", " + quoted(Path("leaf.json")) + "]");
  Write("leaf.json", R"(["route leaf"])");

  struct Case {
    std::string name;
    Value inputs;
    bool nested;  // walked as a routes table walks
    Array documents;
    Strings files;  // read, in order
  };
  const std::vector<Case> cases = {
      {"hard link", Path("linked.json"), false, {Json(R"({"linked": 1})")}, {"linked.json"}},
      {"symbolic link", Path("symbolic.json"), false, {Json(R"({"target": 1})")}, {"target.json"}},
      {"other spelling",
       Path("spelled.json"),
       false,
       {Json(R"({"spelled": 1})")},
       {"spelled.json"}},
      {"relative path",
       "relative.json",
       false,
       {Json(R"({"relative": 1})")},
       {"cwd/relative.json"}},
      {"itself, from the callback",
       Path("routes.json"),
       true,
       {Array{Path("routes.json"), "route"}},
       {"routes.json"}},
      {"a cycle, from the callback",
       Path("a.json"),
       true,
       {Array{Path("b.json"), "route a"}, Array{Path("sub/../a.json"), "route b"}},
       {"a.json", "b.json"}},
      // Not nested, so read every time it is named.
      {"side by side, from the callback",
       Path("twice.json"),
       true,
       {Array{Path("leaf.json"), Path("leaf.json")}, Array{"route leaf"}, Array{"route leaf"}},
       {"twice.json", "leaf.json", "leaf.json"}},
  };
  for (const Case& c : cases) {
    // Twice: a walk leaves nothing behind that changes the next one.
    for (int round = 0; round < 2; ++round) {
      Array documents;
      Strings files;
      // Each file read is reported, and the case compares the reports with the weakly canonical
      // forms of its expected names.
      const FileCallback record = [&](const std::string& file) { files.push_back(file); };
      std::function<void(const Value&)> take = [&](const Value& document) {
        documents.push_back(document);
        // In nested cases, each element of an array document is walked again from inside the
        // callback, with only_dictionaries false, while the outer walk's guard still holds.
        if (const Array* array = document.get_if<Array>(); array != nullptr && c.nested) {
          for (const Value& element : *array)
            LoadJSONDocuments(*driver_, element, take, false, record);
        }
      };
      // Flat cases split arrays into dictionaries. Nested cases receive arrays whole so that the
      // callback can walk them.
      LoadJSONDocuments(*driver_, c.inputs, take, !c.nested, record);
      EXPECT_EQ(documents, c.documents) << c.name;
      Strings expected_files;
      for (const std::string& file : c.files) {
        expected_files.push_back(std::filesystem::weakly_canonical(Path(file)).string());
      }
      EXPECT_EQ(files, expected_files) << c.name;
    }
  }
}

}  // namespace
}  // namespace zel::config
