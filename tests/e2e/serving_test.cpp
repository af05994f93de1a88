// The server from outside: real files in a temporary site, real requests.
#include <gtest/gtest.h>
#include <signal.h>

#include "site.hpp"

namespace zel::e2e {
namespace {

// A site with one application answering every domain.
class Serving : public testing::Test {
 protected:
  // The routes split the site: /static serves Public with the cache options, / serves Pages, /view
  // is a route the tests expect to answer 503, and /conf maps the site root, where the settings
  // file lies.
  void SetUp() override {
    port_ = FreeLoopbackPort();
    site_.Write("Zel.srv.settings.json", R"({
      "http_servers": {"main": {"host": "127.0.0.1", "port": )" +
                                             std::to_string(port_) + R"(}},
      "options": {"cache": {"cache-control": "no-cache"}},
      "applications": {"demo": {
        "name": "Demo", "domains": [""], "paths": [")" +
                                             site_.root().string() + R"("],
        "nuvel_html": "/HTML/page.html",
        "routes": ["/static /Public * cache", "get:/ /Pages", "/view index", "/conf /"]
      }}
    })");
    site_.Write("Public/site.css", "body { color: red; }");
    // The length 10 is given because the bytes hold a zero byte. Without it the string would end
    // at the \0 after eight bytes, and the body check would miss the last two.
    site_.Write("Public/logo.png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    site_.Write("Public/README.MD", "# not converted");
    site_.Write("Pages/index.n.md", "Hello");
    // {unknown} names no value, so PagesFillTheTemplate expects it left in the page as written.
    site_.Write("HTML/page.html",
                "<title>{project}</title>[{unknown}]{request_domain}|{charset}|{language}");
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  }

  Site site_;
  int port_ = 0;
};

TEST_F(Serving, StaticFilesWithTheirTypes) {
  const HTTPAnswer css = site_.Request("/static/site.css");
  EXPECT_EQ(css.status, 200);
  // CSS gets a charset and PNG does not; both header values are compared exactly.
  EXPECT_EQ(css.header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(css.header("cache-control"), "no-cache");
  EXPECT_EQ(css.body, "body { color: red; }");

  // The route is written /static, so this upper-case prefix expects routes to match regardless of
  // case.
  const HTTPAnswer png = site_.Request("/STATIC/logo.png");
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.header("content-type"), "image/png");
  EXPECT_EQ(png.body, std::string("\x89PNG\r\n\x1a\n\0\x01", 10));

  // A .MD file under a static route is served as stored, not converted like a page.
  const HTTPAnswer markdown = site_.Request("/static/README.MD");
  EXPECT_EQ(markdown.status, 200);
  EXPECT_EQ(markdown.body, "# not converted");
}

// An answer larger than the socket takes at once goes out whole as the
// client reads it.
TEST_F(Serving, LargeFilesArriveWhole) {
  std::string content(6 << 20, '\0');
  // Each byte is i * 7 % 251; for example, i = 40 gives 280 % 251 = 29. The sequence repeats only
  // every 251 bytes, while socket writes come in other sizes, so a chunk lost or sent twice
  // changes the bytes and fails the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  site_.Write("Public/large.bin", content);
  const HTTPAnswer large = site_.Request("/static/large.bin");
  EXPECT_EQ(large.status, 200);
  EXPECT_TRUE(large.body == content) << large.body.size();
}

TEST_F(Serving, PagesFillTheTemplate) {
  const HTTPAnswer page = site_.Request("/");
  EXPECT_EQ(page.status, 200);
  // The expected type has no space before charset, unlike the CSS one; both are compared exactly.
  EXPECT_EQ(page.header("content-type"), "text/html;charset=utf-8");
  // Without a language of its own the application writes in English.
  EXPECT_TRUE(page.body.starts_with("<title>Demo</title>[{unknown}]localhost|utf-8|en"))
      << page.body;
}

TEST_F(Serving, MissingFilesViewsAndHead) {
  const HTTPAnswer missing = site_.Request("/static/none.css");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "");
  // The /static route has the cache option, yet a 404 must carry no cache-control.
  EXPECT_FALSE(missing.has("cache-control"));
  // A view route turns the status into 503.
  EXPECT_EQ(site_.Request("/view").status, 503);
  const HTTPAnswer head = site_.Request("/static/site.css", "localhost", "HEAD");
  EXPECT_EQ(head.status, 200);
  // 20 is the length of "body { color: red; }": HEAD gives the size the GET body would have, with
  // no body.
  EXPECT_EQ(head.header("content-length"), "20");
  EXPECT_EQ(head.body, "");
}

// What a request finds follows the disk from one request to the next, even
// though lookups are remembered.
TEST_F(Serving, FilesAndFoldersAppearAndVanishAtOnce) {
  // The second round repeats every step after the first has made the server look up these paths,
  // so a lookup remembered from round one would show there.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(site_.Request("/static/new.css").status, 404);
    // Asked twice while missing, so a miss can be remembered before the file appears.
    EXPECT_EQ(site_.Request("/static/new.css").status, 404);
    site_.Write("Public/new.css", "new");
    EXPECT_EQ(site_.Request("/static/new.css").body, "new");
    std::filesystem::remove(site_.root() / "Public/new.css");
    EXPECT_EQ(site_.Request("/static/new.css").status, 404);

    EXPECT_EQ(site_.Request("/static/sub").status, 404);
    site_.Write("Public/sub/index.html", "index");
    EXPECT_EQ(site_.Request("/static/sub").body, "index");
    // The folder is moved out of Public rather than deleted, so only its path vanishes.
    std::filesystem::rename(site_.root() / "Public/sub", site_.root() / "moved");
    EXPECT_EQ(site_.Request("/static/sub").status, 404);
    std::filesystem::remove_all(site_.root() / "moved");
  }
}

TEST_F(Serving, GetMethodOutOfBaseDir) {
  // Each target climbs out of Public with "..", one of them with a backslash, and one through a
  // subfolder. The settings file and Pages/index.n.md exist, yet all must answer 404.
  for (const char* target : {"/static/../Zel.srv.settings.json", "/static/..", "/static/..\\x",
                             "/static/a/../../Pages/index.n.md"}) {
    EXPECT_EQ(site_.Request(target).status, 404) << target;
  }
}

TEST_F(Serving, SettingsFilesAreNeverServed) {
  // /conf maps the site root, where this file lies, yet it must not be served.
  EXPECT_EQ(site_.Request("/conf/Zel.srv.settings.json").status, 404);
  // Nor under another name: a link, or a second name of the same file.
  std::filesystem::create_symlink(site_.root() / "Zel.srv.settings.json",
                                  site_.root() / "Public/linked.json");
  // A hard link is the same file under a second name, so expecting 404 for both names means the
  // refusal cannot rest on the path alone.
  std::filesystem::create_hard_link(site_.root() / "Zel.srv.settings.json",
                                    site_.root() / "Public/named.json");
  EXPECT_EQ(site_.Request("/static/linked.json").status, 404);
  EXPECT_EQ(site_.Request("/static/named.json").status, 404);
  // Other files under /conf answer 200, so the 404s above are not a routing failure.
  EXPECT_EQ(site_.Request("/conf/Public/site.css").status, 200);
}

TEST_F(Serving, OneDebugLinePerRequest) {
  // The host carries a port. The debug line is expected to read the method in lower case, then
  // host, port and path, ending with a newline.
  site_.Request("/static/site.css", "example.test:81");
  EXPECT_NE(site_.Errors().find("): get:example.test:81/static/site.css\n"), std::string::npos)
      << site_.Errors();
}

// The only listener has autorun off, so nothing ever accepts. Start returns false once the child
// has exited, and that exit must be status 0.
TEST(Lifecycle, NoListenerMeansTheProcessEndsAtOnce) {
  Site site;
  site.Write("Zel.srv.settings.json",
             R"({"http_servers": {"idle": {"host": "127.0.0.1", "autorun": false}}})");
  EXPECT_FALSE(site.Start(FreeLoopbackPort()));
  EXPECT_EQ(site.WaitForExit(10), 0);
}

// With no settings file at all the server must exit with 0 and write nothing to standard output.
TEST(Lifecycle, NoConfigurationAtAll) {
  Site site;
  EXPECT_FALSE(site.Start(FreeLoopbackPort()));
  EXPECT_EQ(site.WaitForExit(10), 0);
  EXPECT_EQ(site.Output(), "");
}

TEST(Lifecycle, ATakenPortStopsOnlyItsListener) {
  Site site;
  const int port = FreeLoopbackPort();
  // The top-level port is shared by listeners a and b, so only one of them can bind it. The
  // application's only route, "/ v", is expected to answer 503.
  site.Write("Zel.srv.settings.json", R"({"port": )" + std::to_string(port) + R"(,
    "http_servers": {"a": {"host": "127.0.0.1"}, "b": {"host": "127.0.0.1"}},
    "applications": {"x": {"domains": [""], "routes": ["/ v"]}}})");
  ASSERT_TRUE(site.Start(port));
  // Polls up to 100 times 20 ms, two seconds, for the error line of the listener that lost the
  // port.
  for (int i = 0; i < 100 && site.Output().empty(); ++i) usleep(20000);
  EXPECT_TRUE(site.Output().starts_with("Error: listen tcp 127.0.0.1:" + std::to_string(port)))
      << site.Output();
  // The listener that did bind still answers, so the failed one stopped only itself.
  EXPECT_EQ(site.Request("/").status, 503);
}

}  // namespace
}  // namespace zel::e2e
