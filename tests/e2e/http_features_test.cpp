// Conditional requests, ranges and compression, seen from a client. What
// the kept forms of settled files give is seen in-process, where the clock
// can be set ahead (tests/unit/web/settled_answers_test.cpp).
#include <gtest/gtest.h>

#include "site.hpp"
#include "support/gzip.hpp"

namespace zel::e2e {
namespace {

using test_support::Gunzip;

// Each test starts from one site: every file under Public goes through the "cache" option, whose
// only header is a 60-second Cache-Control, and pages fill the template with a document's
// contents.
class Features : public testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    site_.Write(
        "Zel.srv.settings.json",
        site_.Settings(port_, R"("nuvel_html": "/page.html", "routes": ["/ /Public * cache"])",
                       R"("options": {"cache": {"cache-control": "max-age=60"}},)"));
    site_.Write("Public/small.txt", "0123456789");
    // The style sheet and the image are the same 5,000 bytes, so only their type can decide that
    // the sheet is gzipped and the image is not.
    site_.Write("Public/big.css", std::string(5000, 'a'));
    site_.Write("Public/big.png", std::string(5000, 'p'));
    site_.Write("Public/doc.n.md", "```nvl\nfirst version\n```\n");
    // The 2,000 spaces make every page about as large as big.css, so a page is large enough to be
    // gzipped, while the 10-byte small.txt is not.
    site_.Write("page.html", "{contents}" + std::string(2000, ' '));
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  }

  Site site_;
  int port_ = 0;
};

TEST_F(Features, ValidatorsAndNotModified) {
  const HTTPAnswer first = site_.Request("/small.txt");
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("etag");
  // The server's tag is a strong, quoted one; the test then sends it with a "W/" prefix.
  ASSERT_TRUE(tag.size() > 2 && tag.front() == '"') << tag;
  EXPECT_EQ(first.header("accept-ranges"), "bytes");
  EXPECT_TRUE(first.header("last-modified").ends_with(" GMT"));

  // A weak form of the same tag still matches, and the 304 keeps the route's Cache-Control.
  const HTTPAnswer again =
      site_.Request("/small.txt", "a", "GET", "If-None-Match: W/" + tag + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(again.header("cache-control"), "max-age=60");
  EXPECT_EQ(site_.Request("/small.txt", "a", "GET", "If-None-Match: \"other\"\r\n").status, 200);

  const std::string since = "If-Modified-Since: " + first.header("last-modified") + "\r\n";
  // The file's own date gives 304; a date at the epoch is older than the file, so the whole file
  // comes back.
  EXPECT_EQ(site_.Request("/small.txt", "a", "GET", since).status, 304);
  EXPECT_EQ(
      site_
          .Request("/small.txt", "a", "GET", "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n")
          .status,
      200);
}

TEST_F(Features, PageTagFollowsTheDocument) {
  const HTTPAnswer first = site_.Request("/doc.n.md");
  ASSERT_EQ(first.status, 200);
  // A page is built from its document and the template, so it has no file date and no ranges; only
  // its tag tells whether it changed.
  EXPECT_FALSE(first.has("last-modified"));
  EXPECT_FALSE(first.has("accept-ranges"));
  const std::string tag = first.header("etag");
  // The tag sent is unchanged, but the document has been rewritten, so the server must compute the
  // page's tag again.
  EXPECT_EQ(site_.Request("/doc.n.md", "a", "GET", "If-None-Match: " + tag + "\r\n").status, 304);
  site_.Write("Public/doc.n.md", "```nvl\nsecond version\n```\n");
  const HTTPAnswer changed =
      site_.Request("/doc.n.md", "a", "GET", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.body.find("second version"), std::string::npos);
  // Compressed, the page follows its document too.
  for (const char* version : {"second version", "second version", "third version"}) {
    if (std::string(version) == "third version") {
      site_.Write("Public/doc.n.md", "```nvl\nthird version\n```\n");
    }
    const HTTPAnswer compressed =
        site_.Request("/doc.n.md", "a", "GET", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(compressed.header("content-encoding"), "gzip");
    EXPECT_NE(Gunzip(compressed.body).find(version), std::string::npos) << version;
  }
}

TEST_F(Features, RangesOfFiles) {
  struct {
    const char* range;
    int status;
    const char* content_range;
    const char* body;
  } cases[] = {
      {"bytes=0-3", 206, "bytes 0-3/10", "0123"}, {"bytes=7-", 206, "bytes 7-9/10", "789"},
      {"bytes=-2", 206, "bytes 8-9/10", "89"},    {"bytes=5-100", 206, "bytes 5-9/10", "56789"},
      {"bytes=10-", 416, "bytes */10", ""},       {"bytes=0-1,4-5", 200, "", "0123456789"},
      {"items=0-1", 200, "", "0123456789"},
  };
  for (const auto& c : cases) {
    const HTTPAnswer answer =
        site_.Request("/small.txt", "a", "GET", std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(answer.status, c.status) << c.range;
    EXPECT_EQ(answer.header("content-range"), c.content_range) << c.range;
    EXPECT_EQ(answer.body, c.body) << c.range;
  }
  // Pages are not ranged.
  EXPECT_EQ(site_.Request("/doc.n.md", "a", "GET", "Range: bytes=0-1\r\n").status, 200);
}

TEST_F(Features, GzipForLargeTextOnly) {
  const std::string accept = "Accept-Encoding: gzip, deflate\r\n";
  const HTTPAnswer css = site_.Request("/big.css", "a", "GET", accept);
  EXPECT_EQ(css.header("content-encoding"), "gzip");
  EXPECT_EQ(css.header("vary"), "Accept-Encoding");
  EXPECT_EQ(Gunzip(css.body), std::string(5000, 'a'));

  // With no Accept-Encoding the sheet goes out plain, but Vary is still sent, since another client
  // would get gzip.
  EXPECT_FALSE(site_.Request("/big.css").has("content-encoding"));
  EXPECT_EQ(site_.Request("/big.css").header("vary"), "Accept-Encoding");
  // A q of zero refuses gzip even though it is named.
  EXPECT_FALSE(site_.Request("/big.css", "a", "GET", "Accept-Encoding: gzip;q=0\r\n")
                   .has("content-encoding"));
  EXPECT_FALSE(site_.Request("/big.png", "a", "GET", accept).has("content-encoding"));
  EXPECT_FALSE(site_.Request("/small.txt", "a", "GET", accept).has("content-encoding"));
  // A range counts the file's own bytes, so a ranged answer is never compressed.
  const HTTPAnswer ranged = site_.Request("/big.css", "a", "GET", accept + "Range: bytes=0-9\r\n");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_FALSE(ranged.has("content-encoding"));
  const HTTPAnswer page = site_.Request("/doc.n.md", "a", "GET", accept);
  EXPECT_EQ(page.header("content-encoding"), "gzip");
  EXPECT_NE(Gunzip(page.body).find("first version"), std::string::npos);
}

TEST(FeaturesOfLaterRoutes, APageServedAfterAFileIsNoFile) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write(
      "Zel.srv.settings.json",
      site.Settings(port, R"("nuvel_html": "/page.html", "routes": ["/ /Files", "/ /Pages"])"));
  site.Write("Files/x", "a file");
  site.Write("Pages/x/index.n.md", "```nvl\na page\n```\n");
  site.Write("page.html", "{contents}");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  // Both routes serve "/x"; the later one's page is the answer, and it has
  // neither the file's date nor its ranges.
  const HTTPAnswer page = site.Request("/x", "a", "GET", "Range: bytes=0-1\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("a page"), std::string::npos);
  EXPECT_FALSE(page.has("last-modified"));
  EXPECT_FALSE(page.has("accept-ranges"));
}

}  // namespace
}  // namespace zel::e2e
