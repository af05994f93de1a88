/*
 * Checks GetMime, which maps the extension of a path's last component, compared
 * case-insensitively, to a media type. A built-in table is used, entries from the system's
 * /etc/mime.types take precedence, and RegisterMime has the last word. MimeTypes reads its
 * register lazily: a failed read is retried after kMimeRegisterRetry on an injected clock, and the
 * first successful read is kept for good. ParseMimeTypes turns the register format into the table
 * used by all of these.
 */
#include "platform/mime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "platform/file_system.hpp"
#include "unit/config/config_fixture.hpp"
#include "util/patterns.hpp"

namespace zel::platform {
namespace {

// What the system register says, so the expectations hold on machines with
// and without one.
const MimeTable& SystemRegister() {
  // Parsed once on first use; a missing register becomes an empty table, so tests then expect the
  // built-in values.
  static const MimeTable table = ParseMimeTypes(ReadWholeFile("/etc/mime.types").value_or(""));
  return table;
}

// Returns the register's entry for the extension when there is one, otherwise the built-in type.
std::string Expected(const std::string& extension, const std::string& built_in) {
  const auto found = SystemRegister().find(extension);
  return found == SystemRegister().end() ? built_in : found->second;
}

TEST(GetMime, BuiltInTableUnlessTheSystemRegisterSaysOtherwise) {
  const std::vector<std::pair<std::string, std::string>> built_in = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
  for (const auto& [extension, type] : built_in) {
    EXPECT_EQ(GetMime("site/file" + extension), Expected(extension, type)) << extension;
  }
  // The text types that pages and style sheets rely on keep their charset.
  EXPECT_EQ(GetMime("site.css"), "text/css; charset=utf-8");
  EXPECT_EQ(GetMime("index.html"), "text/html; charset=utf-8");
}

TEST(GetMime, SystemRegisterEntriesAreAdded) {
  if (SystemRegister().empty()) GTEST_SKIP() << "no /etc/mime.types on this machine";
  for (const char* extension : {".mp4", ".txt", ".ogg", ".zip"}) {
    const auto found = SystemRegister().find(extension);
    if (found == SystemRegister().end()) continue;
    EXPECT_EQ(GetMime(std::string("media/clip") + extension), found->second) << extension;
  }
  // Parsing adds "; charset=utf-8" to text/plain, so .txt gains a charset even though the register
  // only says text/plain.
  EXPECT_EQ(GetMime("notes.txt"), "text/plain; charset=utf-8");
}

TEST(GetMime, ExtensionOfTheLastComponentOnly) {
  // Extensions compare without regard to case, so ".PNG" and ".Png" both give image/png.
  EXPECT_EQ(GetMime("site/app.PNG"), "image/png");
  EXPECT_EQ(GetMime("site/app.Png"), "image/png");
  // None of these has an extension in its last component: no dot, an unknown one, a dot only in a
  // folder name (with either separator), a trailing dot, nothing at all, or a trailing slash.
  for (const char* path : {"README", "archive.unknownext", "dir.v2/file", "dir.v2\\file", "file.",
                           "", ".", "a.png/"}) {
    EXPECT_EQ(GetMime(path), "application/octet-stream") << path;
  }
  // A name made only of ".png" still counts, and of "archive.tar.png" only the last extension is
  // used.
  EXPECT_EQ(GetMime(".png"), "image/png");
  EXPECT_EQ(GetMime("dir.v2/archive.tar.png"), "image/png");
}

// The extension is found without the pattern engine where it can be; the
// pattern stays its definition, and both must agree on every path.
TEST(GetMime, ExtensionAsThePatternFindsIt) {
  // The pieces mix separators, a newline and broken UTF-8, so the random paths probe the edge
  // cases.
  const std::vector<std::string> pieces = {".",  "/",        "\\",   "a",       "Zq",
                                           "\n", "\xc3\xa9", "\xff", "\xe2\x82"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string path;
    const int length = static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) path += pieces[random() % pieces.size()];
    const util::PatternMatch match = util::Patterns.Match(path, util::Patterns.RE_EXTENSION);
    const std::optional<std::string_view> extension = MimeExtension(path);
    // MimeExtension must agree with the pattern's group 1 on both whether an extension exists and
    // what it is.
    ASSERT_EQ(extension.has_value(), match.Ok) << path;
    if (match.Ok) {
      EXPECT_EQ(*extension, match.Groups[1]) << path;
    }
  }
}

TEST(GetMime, RegisteredTypesReplaceTheTable) {
  // A registered type overrides both tables, for any case of the extension, and leaves ".mjs"
  // untouched.
  RegisterMime(".js", "application/javascript");
  EXPECT_EQ(GetMime("site/app.js"), "application/javascript");
  EXPECT_EQ(GetMime("site/app.JS"), "application/javascript");
  EXPECT_EQ(GetMime("site/app.mjs"), Expected(".mjs", "text/javascript; charset=utf-8"));
  // Registering again, as every new HTTP driver does, changes nothing.
  RegisterMime(".js", "application/javascript");
  EXPECT_EQ(GetMime("app.js"), "application/javascript");
}

TEST(GetMime, ReadersSeeOneTypeOrTheOtherWhileRegistering) {
  // Four readers run while types are being registered; any value other than the old or the new
  // type sets wrong.
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 4; ++reader) {
    readers.emplace_back([&wrong] {
      for (int i = 0; i < 2000; ++i) {
        const std::string type = GetMime("x.zeltest");
        if (type != "application/octet-stream" && type != "application/x-zel-test") wrong = true;
        if (GetMime("x.png") != "image/png") wrong = true;
      }
    });
  }
  // Registering the same entry 200 times keeps writes racing with the reads until the readers
  // finish.
  for (int i = 0; i < 200; ++i) RegisterMime(".zeltest", "application/x-zel-test");
  for (std::thread& reader : readers) reader.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ(GetMime("x.zeltest"), "application/x-zel-test");
}

class MimeRegister : public test_support::ConfigFixture {};

TEST_F(MimeRegister, ReadFailuresAreRetriedLaterAndASuccessfulReadIsFinal) {
  const std::string path = Path("mime.types");
  std::chrono::steady_clock::time_point now{};
  // The clock is a lambda that returns now, so the test decides when a retry falls due.
  MimeTypes types(path, [&now] { return now; });
  // No register yet: the built-in table alone.
  EXPECT_EQ(types.Get("notes.txt"), "application/octet-stream");
  EXPECT_EQ(types.Get("site.css"), "text/css; charset=utf-8");

  Write("mime.types", "text/plain txt\nimage/x-zel css\n");
  // One nanosecond before the retry interval, the file is not read again; at exactly the interval
  // it is.
  now += kMimeRegisterRetry - std::chrono::nanoseconds(1);
  EXPECT_EQ(types.Get("notes.txt"), "application/octet-stream");  // not tried again yet
  now += std::chrono::nanoseconds(1);
  EXPECT_EQ(types.Get("notes.txt"), "text/plain; charset=utf-8");
  // The register's css entry replaces the built-in charset type.
  EXPECT_EQ(types.Get("site.CSS"), "image/x-zel");

  // Read once: what becomes of the file afterwards is not seen.
  Write("mime.types", "text/x-other txt\n");
  // Once a read has succeeded, neither a changed file nor a removed one is noticed.
  now += 10 * kMimeRegisterRetry;
  EXPECT_EQ(types.Get("notes.txt"), "text/plain; charset=utf-8");
  std::filesystem::remove(path);
  now += 10 * kMimeRegisterRetry;
  EXPECT_EQ(types.Get("notes.txt"), "text/plain; charset=utf-8");
}

TEST(ParseMimeTypes, RegisterForm) {
  // Comment lines and trailing comments are ignored, and a type with no extensions adds nothing.
  // Extensions gain a leading dot, and on a duplicate the later line wins.
  const MimeTable table = ParseMimeTypes(
      "# comment line with text/x-comment cmt\n"
      "\n"
      "text/plain\t\ttxt text  # a trailing comment\n"
      "image/x-only-a-type\n"
      "application/first   dup\n"
      "application/second  dup\n");
  EXPECT_EQ(table, (MimeTable{
                       {".txt", "text/plain; charset=utf-8"},
                       {".text", "text/plain; charset=utf-8"},
                       {".dup", "application/second"},
                   }));
}

}  // namespace
}  // namespace zel::platform
