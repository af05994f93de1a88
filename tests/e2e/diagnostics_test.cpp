// What a site author sees: one debug line per configuration file that cannot
// be parsed and per route that cannot be understood; one request line per
// request, wherever it is answered; a not-found page.
#include <gtest/gtest.h>

#include "site.hpp"

namespace zel::e2e {
namespace {

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

TEST(Diagnostics, BrokenFilesAndRoutesAreNamedOnce) {
  Site site;
  const int port = FreeLoopbackPort();
  const std::string root = site.root().string();
  site.Write("Zel.srv.settings.json",
             site.Settings(port, R"("routes": ["/ /Public", "not-a-route"])",
                           R"("i18n_files": [")" + root + R"(/broken.json"], )"));
  site.Write("broken.json", "{\n  \"english\": ,\n}");
  site.Write("Zel.srv.secrets.json", "[1, 2");
  site.Write("Public/ok.txt", "ok");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  // The broken files contribute nothing and the server still serves.
  EXPECT_EQ(site.Request("/ok.txt").body, "ok");

  const std::string errors = site.Errors();
  const auto count = [&errors](const std::string& text) { return Occurrences(errors, text); };
  EXPECT_EQ(count("configuration file " + root + "/broken.json cannot be read as JSON: "), 1u)
      << errors;
  EXPECT_EQ(count("(line 2, column 14)"), 1u) << errors;
  EXPECT_EQ(count("configuration file " + root + "/Zel.srv.secrets.json cannot be read"), 1u);
  EXPECT_EQ(count("route definition not understood: not-a-route\n"), 1u);
  EXPECT_EQ(count("route definition not understood: / /Public"), 0u);
}

// Kept answers are given on the connection's own thread; a conversion, a
// file read or a compression moves the request to a worker, which starts
// it again: its lines are still printed once.
TEST(Diagnostics, EachRequestPrintsItsLinesOnce) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json", site.Settings(port, R"("routes": ["/ /Public"])"));
  site.Write("Public/page.n.md", "```nvl\nSome *text*.\n```\n");
  site.Write("Public/words.txt", std::string(4000, 'w'));
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(site.Request("/page.n.md").status, 200);
    EXPECT_EQ(site.Request("/words.txt", "localhost", "GET", "Accept-Encoding: gzip\r\n").status,
              200);
  }
  const std::string errors = site.Errors();
  const auto count = [&errors](const std::string& text) { return Occurrences(errors, text); };
  EXPECT_EQ(count("get:localhost/page.n.md\n"), 2u) << errors;
  EXPECT_EQ(count("get:localhost/words.txt\n"), 2u) << errors;
}

TEST(NotFoundPage, ServedThroughTheTemplateWithStatus404) {
  Site site;
  const int port = FreeLoopbackPort();
  const std::string root = site.root().string();
  site.Write("Zel.srv.settings.json", R"({
    "http_servers": {"main": {"host": "127.0.0.1", "port": )" +
                                          std::to_string(port) + R"(}},
    "applications": {
      "custom": {"domains": ["custom"], "paths": [")" +
                                          root + R"("], "name": "Custom",
                 "nuvel_html": "/page.html", "not_found": "/Pages/404.n.md",
                 "routes": ["/ /Pages"]},
      "plain": {"domains": ["plain"], "paths": [")" +
                                          root + R"("], "routes": ["/ /Pages"]}
    }
  })");
  site.Write("Pages/404.n.md", "```nvl\nNothing here.\n```\n");
  site.Write("page.html", "<title>{project}</title>{contents}");
  ASSERT_TRUE(site.Start(port)) << site.Errors();

  const HTTPAnswer custom = site.Request("/missing", "custom");
  EXPECT_EQ(custom.status, 404);
  EXPECT_EQ(custom.header("content-type"), "text/html;charset=utf-8");
  EXPECT_TRUE(custom.body.starts_with("<title>Custom</title>")) << custom.body;
  EXPECT_NE(custom.body.find("<p>Nothing here.</p>"), std::string::npos);

  const HTTPAnswer plain = site.Request("/missing", "plain");
  EXPECT_EQ(plain.status, 404);
  EXPECT_EQ(plain.body, "");
  // The page itself is still served as a page where a route reaches it.
  EXPECT_EQ(site.Request("/404.n.md", "custom").status, 200);
}

}  // namespace
}  // namespace zel::e2e
