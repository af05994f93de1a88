// Request dispatch from outside: status codes, index order, page variables,
// translations, alternative domains and concurrent clients.
#include <gtest/gtest.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "site.hpp"

namespace zel::e2e {
namespace {

// Each test gets a fresh site and server: one application "docs" for the domains alpha, site-dev
// and other, with five routes, translations, a public domain and a page template.
class Dispatch : public testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    const std::string root = site_.root().string();
    site_.Write("Zel.srv.settings.json", R"({
      "http_servers": {"main": {"host": "127.0.0.1", "port": )" +
                                             std::to_string(port_) + R"(}},
      "i18n": {"english": {"greeting": "Hello", "title_en": "English title"}},
      "public_domain": "www.example.org",
      "applications": {
        "docs": {
          "name": "Docs", "charset": "utf-8", "language": "es",
          "domains": ["alpha", "site-dev", "other"],
          "paths": [")" + root + R"("], "nuvel_html": "/HTML/page.html",
          "alternative_domains": {"public.example": "-dev"},
          "routes": ["/files /Public", "/pages /Pages", "/view v", "/mod a:b", "/root /"]
        }
      }
    })");
    // The secrets file at the site root, reachable through the "/root /" route.
    site_.Write("Zel.srv.secrets.json", R"({"token": "s3cret"})");
    site_.Write("Public/x.txt", "text file");
    // A file named like the secrets file but under Public, which must be served like any other
    // file.
    site_.Write("Public/Zel.srv.secrets.json", R"({"copy": "not a secret file"})");
    // Index names are tried in order: index.md before index.html, and index.html before index.htm.
    site_.Write("Pages/both/index.md", "```nvl\nfrom index.md\n```\n");
    site_.Write("Pages/both/index.html", "from index.html");
    site_.Write("Pages/html/index.htm", "from index.htm");
    site_.Write("Pages/html/index.html", "from index.html");
    // The document options override project, lang and language for this page only.
    site_.Write("Pages/doc.md",
                "```nvl-options\nproject = Overridden\nlang = en\nlanguage = fr\n```\n"
                "```nvl\n# Title\n\nSome body text.\n```\n");
    // Every place the page tests check: contents, version, request domain, project, lang, two
    // translations, a missing one, the path and the language.
    site_.Write("HTML/page.html",
                "{contents}|{version}|{request_domain}|{project}|{lang}|{{greeting}}|"
                "{{title_{lang}}}|{{missing_{lang}}}|{path}|{language}");
    // Fixes the file date so that {version} reads 20261214.
    SetModified(site_.root() / "Pages/doc.md", 2026, 12, 14);
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  }

  // Sets both access and modification time to noon local time of the given day; with tm_isdst -1
  // mktime works out daylight saving, and noon keeps the date from moving by an hour's shift.
  static void SetModified(const std::filesystem::path& path, int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const utimbuf times{when, when};
    ::utime(path.c_str(), &times);
  }

  Site site_;
  int port_ = 0;
};

// "alpha:8080" still matches alpha, while "ALPHA" and an unknown host get 502; the query is kept
// as part of the path, so "?v=1" gives 404.
TEST_F(Dispatch, EveryStatusCode) {
  struct {
    const char* host;
    const char* target;
    int status;
  } cases[] = {
      {"alpha", "/files/x.txt", 200},
      {"alpha:8080", "/files/x.txt", 200},
      {"alpha", "/files/none", 404},
      {"alpha", "/nothing", 404},
      {"gamma", "/files/x.txt", 502},
      {"ALPHA", "/files/x.txt", 502},
      {"alpha", "/view", 503},
      {"alpha", "/mod", 500},
      {"alpha", "/files/x.txt?v=1", 404},
  };
  for (const auto& c : cases) {
    const HTTPAnswer answer = site_.Request(c.target, c.host);
    EXPECT_EQ(answer.status, c.status) << c.host << c.target;
    // Every answer other than 200 has an empty body.
    if (c.status != 200) {
      EXPECT_EQ(answer.body, "") << c.host << c.target;
    }
  }
}

TEST_F(Dispatch, IndexNamesInOrder) {
  const HTTPAnswer both = site_.Request("/pages/both", "alpha");
  EXPECT_EQ(both.status, 200);
  EXPECT_NE(both.body.find("<p>from index.md</p>"), std::string::npos) << both.body;
  EXPECT_EQ(site_.Request("/pages/html/", "alpha").body, "from index.html");
}

TEST_F(Dispatch, PageVariablesTranslationsAndDocumentOptions) {
  // site-dev maps through alternative_domains to public.example; "title_{lang}" becomes
  // "title_en", and "missing_en" has no translation, so the key itself is printed.
  const HTTPAnswer page = site_.Request("/pages/doc.md", "site-dev");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html;charset=utf-8");
  const std::string tail =
      "</div>\n|20261214|public.example|Overridden|en|Hello|English title|missing_en|/doc.md|fr";
  EXPECT_TRUE(page.body.ends_with(tail)) << page.body;
  EXPECT_NE(page.body.find("<h1 class=\"nvl-title\" id=\"Title\""), std::string::npos);

  // A domain without an alternative falls back to public_domain.
  const HTTPAnswer plain = site_.Request("/pages/doc.md", "other");
  EXPECT_NE(plain.body.find("|www.example.org|"), std::string::npos) << plain.body;
  // A page without a language of its own is in the application's language.
  EXPECT_TRUE(site_.Request("/pages/both", "alpha").body.ends_with("|/both|es"));
}

// With the document and the template kept, a page asked for again is made
// again only from the template's other places: every answer still follows
// its own request, and a changed document, option or template shows at once.
TEST_F(Dispatch, KeptPagesFollowEveryRequest) {
  // A document whose options name "contents" itself.
  site_.Write("Pages/own.md", "```nvl-options\ncontents = Its own\n```\n```nvl\nUnseen\n```\n");
  // The document and template get different dates; the version shown, 20261213, is the document's.
  SetModified(site_.root() / "Pages/own.md", 2026, 12, 13);
  SetModified(site_.root() / "HTML/page.html", 2026, 12, 14);
  // Files are kept once they have not changed for 2 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(site_.Request("/pages/own.md", "other").body.starts_with("Its own|20261213|"));
  }
  const std::string tail = "|Overridden|en|Hello|English title|missing_en|/doc.md|fr";
  // Hosts alternate so that a kept page must not show the domain of the request before.
  for (const char* host : {"site-dev", "site-dev", "other", "other", "site-dev", "other"}) {
    const std::string domain = host == std::string("other") ? "www.example.org" : "public.example";
    const HTTPAnswer page = site_.Request("/pages/doc.md", host);
    EXPECT_TRUE(page.body.ends_with("</div>\n|20261214|" + domain + tail)) << host << page.body;
  }
  site_.Write("Pages/doc.md",
              "```nvl-options\nproject = Overridden\nlang = en\nlanguage = fr\n```\n"
              "```nvl\n# Title\n\nAnother text.\n```\n");
  // The new date is earlier than the old one, so the change is shown although the file date went
  // back.
  SetModified(site_.root() / "Pages/doc.md", 2026, 12, 13);
  for (int round = 0; round < 2; ++round) {
    const HTTPAnswer page = site_.Request("/pages/doc.md", "other");
    EXPECT_NE(page.body.find("Another text."), std::string::npos) << page.body;
    EXPECT_TRUE(page.body.ends_with("|20261213|www.example.org" + tail)) << page.body;
  }
  // The new template drops most places, so a kept page made from the old template would not match.
  site_.Write("HTML/page.html", "[{contents}]{request_domain}");
  SetModified(site_.root() / "HTML/page.html", 2026, 12, 14);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(site_.Request("/pages/own.md", "site-dev").body, "[Its own]public.example");
  }
}

// Both the settings and the secrets file are refused through the route that reaches the site root.
TEST_F(Dispatch, SecretsFileRefusedWhereverRouted) {
  EXPECT_EQ(site_.Request("/root/Zel.srv.secrets.json", "alpha").status, 404);
  EXPECT_EQ(site_.Request("/root/Zel.srv.settings.json", "alpha").status, 404);
  EXPECT_EQ(site_.Request("/root/Public/x.txt", "alpha").status, 200);
  // Only the files read as settings or secrets are protected; a file of the
  // same name elsewhere is an ordinary file.
  EXPECT_EQ(site_.Request("/files/Zel.srv.secrets.json", "alpha").status, 200);
}

// 64 clients each make 50 requests, 3200 in all, and each body must equal the one of a single
// request.
TEST_F(Dispatch, ConcurrentClientsAllGetCompleteAnswers) {
  const std::string expected = site_.Request("/pages/doc.md", "alpha").body;
  ASSERT_FALSE(expected.empty());
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < 64; ++client) {
    clients.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const HTTPAnswer answer = site_.Request("/pages/doc.md", "alpha");
        if (answer.status != 200 || answer.body != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : clients) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zel::e2e
