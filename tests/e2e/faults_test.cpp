// Faults of the site's files and of the machine: documents that vanish while
// they are served, missing templates, folders where files belong, translation
// files of the wrong shape, a port someone else holds, files that exist but
// cannot be read. Each ends in the status or the empty value the rules give,
// and the server goes on serving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "site.hpp"

namespace zel::e2e {
namespace {

namespace fs = std::filesystem;

// The settings file of a site with one server on port and one application
// serving the site folder; extra is spliced into the application.
std::string Settings(const Site& site, int port, const std::string& extra = "",
                     const std::string& top = "") {
  return site.Settings(port, R"("charset": "utf-8", "routes": ["/ /Public"])" + extra, top);
}

// Pages fill the template "[{contents}]"; "/ok.txt" tells that the server
// still serves.
void WritePagesSite(const Site& site, int port) {
  site.Write("Zel.srv.settings.json", Settings(site, port, R"(, "nuvel_html": "/page.html")"));
  site.Write("page.html", "[{contents}]");
  site.Write("Public/ok.txt", "ok");
}

TEST(Faults, DocumentsVanishingWhileServed) {
  Site site;
  const int port = FreeLoopbackPort();
  WritePagesSite(site, port);
  ASSERT_TRUE(site.Start(port)) << site.Errors();

  // The files come and go while clients ask for them: every answer is a
  // whole one, the file's or the empty document's, or 404.
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done) {
      site.Write("Public/churn.md", "```nvl\nchurn\n```\n");
      site.Write("Public/churn.txt", "churn");
      fs::remove(site.root() / "Public/churn.md");
      fs::remove(site.root() / "Public/churn.txt");
    }
  });
  std::set<int> statuses;
  int wrong = 0;
  for (int i = 0; i < 300; ++i) {
    const HTTPAnswer page = site.Request("/churn.md");
    statuses.insert(page.status);
    if (page.status == 200 && page.body != "[]" &&
        page.body.find("<p>churn</p>") == std::string::npos) {
      ++wrong;
    }
    const HTTPAnswer file = site.Request("/churn.txt");
    statuses.insert(file.status);
    if (file.status == 200 && file.body != "" && file.body != "churn") ++wrong;
  }
  done = true;
  churn.join();
  EXPECT_EQ(wrong, 0);
  for (int status : statuses) EXPECT_TRUE(status == 200 || status == 404) << status;
  EXPECT_EQ(site.Request("/ok.txt").body, "ok");
}

TEST(Faults, MissingTemplateGivesAnEmptyPage) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json", Settings(site, port, R"(, "nuvel_html": "/HTML/none.html")"));
  site.Write("Public/doc.md", "```nvl\ntext\n```\n");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  const HTTPAnswer page = site.Request("/doc.md");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "");
  EXPECT_EQ(page.header("content-type"), "text/html;charset=utf-8");
}

TEST(Faults, TemplatePathThatIsAFolder) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json", Settings(site, port, R"(, "nuvel_html": "/HTML")"));
  site.Write("Public/doc.md", "```nvl\ntext\n```\n");
  fs::create_directories(site.root() / "HTML");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  const HTTPAnswer page = site.Request("/doc.md");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "");
}

TEST(Faults, ConfigurationPathsThatAreFolders) {
  Site site;
  const int port = FreeLoopbackPort();
  fs::create_directories(site.root() / "JSON/folder.json");
  const std::string folder = (site.root() / "JSON/folder.json").string();
  site.Write("Zel.srv.settings.json",
             Settings(site, port, R"(, "routes_files": [")" + folder + R"("])",
                      R"("settings_files": [")" + folder + R"("], "secrets_files": [")" + folder +
                          R"("], "i18n_files": [")" + folder + R"("], "applications_files": [")" +
                          folder + R"("], "http_servers_files": [")" + folder + R"("],)"));
  site.Write("Public/ok.txt", "ok");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  EXPECT_EQ(site.Request("/ok.txt").body, "ok");
  EXPECT_EQ(site.Request("/JSON/folder.json").status, 404);
}

TEST(Faults, TranslationFilesOfTheWrongShape) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write(
      "Zel.srv.settings.json",
      Settings(site, port, R"(, "nuvel_html": "/page.html")",
               R"("i18n_files": ["i18n/a.json", "i18n/b.json", "i18n/c.json", "i18n/d.json"],)"));
  site.Write("i18n/a.json", R"({"english": "not an object", "german": [1, 2], "french": 5})");
  site.Write("i18n/b.json", R"([{"english": {"greeting": ["Hel", "lo"]}}, 3, "not json", null])");
  site.Write("i18n/c.json", R"({"english": {"farewell": ["a", 1], "title": null, "count": 3}})");
  site.Write("i18n/d.json", "42");
  site.Write("page.html", "{{greeting}}|{{farewell}}|{{title}}|{{count}}|{{missing}}");
  site.Write("Public/doc.md", "no blocks");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  const HTTPAnswer page = site.Request("/doc.md");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "Hello|{{farewell}}|{{title}}|{{count}}|missing");
}

TEST(Faults, PortHeldByAnotherProgram) {
  const test_support::HeldPort holder;
  ASSERT_TRUE(holder.listening());
  const int taken = holder.port();

  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json", R"({"http_servers": {
      "held": {"host": "127.0.0.1", "port": )" +
                                          std::to_string(taken) + R"(},
      "free": {"host": "127.0.0.1", "port": )" +
                                          std::to_string(port) + R"(}},
    "applications": {"a": {"domains": [""], "paths": [")" +
                                          site.root().string() +
                                          R"("], "routes": ["/ /Public"]}}})");
  site.Write("Public/ok.txt", "ok");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  for (int i = 0; i < 100 && site.Output().empty(); ++i) usleep(20000);
  EXPECT_TRUE(site.Output().starts_with("Error: listen tcp 127.0.0.1:" + std::to_string(taken)))
      << site.Output();
  EXPECT_EQ(site.Request("/ok.txt").body, "ok");
}

// Things that exist but give no content: a FIFO nobody writes to (opening it
// would wait for a writer for ever), a file the kernel refuses to read, a
// link to nowhere, a folder with a document's name.
TEST(Faults, FilesThatCannotBeRead) {
  Site site;
  const int port = FreeLoopbackPort();
  WritePagesSite(site, port);
  const fs::path public_folder = site.root() / "Public";
  ASSERT_EQ(::mkfifo((public_folder / "pipe.txt").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((public_folder / "pipe.md").c_str(), 0644), 0);
  fs::create_symlink("/proc/self/mem", public_folder / "mem.txt");
  fs::create_symlink(site.root() / "nowhere", public_folder / "broken.txt");
  fs::create_directories(public_folder / "folder.md");
  ASSERT_TRUE(site.Start(port)) << site.Errors();

  // More of them than the server has threads, so none may hang.
  for (int i = 0; i < 8; ++i) {
    const HTTPAnswer pipe = site.Request("/pipe.txt");
    EXPECT_EQ(pipe.status, 200) << i;
    EXPECT_EQ(pipe.body, "") << i;
  }
  const HTTPAnswer page = site.Request("/pipe.md");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "[]");
  // A regular file whose read fails is a fault of the server, never an
  // empty success.
  const HTTPAnswer memory = site.Request("/mem.txt");
  EXPECT_EQ(memory.status, 500);
  EXPECT_EQ(memory.body, "");
  EXPECT_EQ(site.Request("/broken.txt").status, 404);
  EXPECT_EQ(site.Request("/folder.md").status, 404);
  EXPECT_EQ(site.Request("/ok.txt").body, "ok");
}

}  // namespace
}  // namespace zel::e2e
