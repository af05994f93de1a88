// What a strict client or a proxy in front sees: headers the configuration
// sets win over the server's own, encoded answers are not encoded again,
// Expect: 100-continue is answered, and requests whose framing a proxy
// could read otherwise are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "site.hpp"
#include "support/gzip.hpp"

namespace zel::e2e {
namespace {

using test_support::Gunzip;
using test_support::Gzip;

class Semantics : public testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    site_.Write("Zel.srv.settings.json",
                site_.Settings(port_, R"("routes": ["/ /Public", "/own /Public * own",
                                         "/gz /Public * gz", "/none /Public * none"])",
                               R"("options": {
                                   "own": {"etag": "\"mine\"", "vary": "Origin",
                                           "last-modified": "Tue, 01 Dec 2026 00:00:00 GMT"},
                                   "gz": {"content-encoding": "gzip"},
                                   "none": {"accept-ranges": "none"}},)"));
    site_.Write("Public/small.txt", "0123456789");
    site_.Write("Public/big.css", std::string(5000, 'a'));
    // A 5,000-byte style sheet compressed with gzip, as a build step would leave it.
    site_.Write("Public/app.css.gz", Gzip(std::string(5000, 'b')));
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  }

  Site site_;
  int port_ = 0;
};

TEST_F(Semantics, ConfiguredValidatorsAndVaryWin) {
  const HTTPAnswer answer = site_.Request("/own/big.css", "a", "GET", "Accept-Encoding: gzip\r\n");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("etag"), "\"mine\"");
  EXPECT_EQ(answer.header("last-modified"), "Tue, 01 Dec 2026 00:00:00 GMT");
  EXPECT_EQ(answer.header("vary"), "Origin, Accept-Encoding");
  EXPECT_EQ(answer.header("content-encoding"), "gzip");

  // The configured tag is the one compared; the server's own is not.
  EXPECT_EQ(site_.Request("/own/big.css", "a", "GET", "If-None-Match: \"mine\"\r\n").status, 304);
  const std::string own_tag = site_.Request("/big.css").header("etag");
  EXPECT_EQ(site_.Request("/own/big.css", "a", "GET", "If-None-Match: " + own_tag + "\r\n").status,
            200);
  // The configured date is the one compared.
  EXPECT_EQ(site_
                .Request("/own/big.css", "a", "GET",
                         "If-Modified-Since: Wed, 02 Dec 2026 00:00:00 GMT\r\n")
                .status,
            304);
}

TEST_F(Semantics, ConfiguredAcceptRangesNoneTurnsRangesOff) {
  const HTTPAnswer ranged = site_.Request("/none/small.txt", "a", "GET", "Range: bytes=0-1\r\n");
  EXPECT_EQ(ranged.status, 200);
  EXPECT_EQ(ranged.header("accept-ranges"), "none");
  EXPECT_EQ(ranged.body, "0123456789");
  EXPECT_EQ(site_.Request("/small.txt", "a", "GET", "Range: bytes=0-1\r\n").status, 206);
}

TEST_F(Semantics, PrecompressedFileIsNotCompressedAgain) {
  const HTTPAnswer answer =
      site_.Request("/gz/app.css.gz", "a", "GET", "Accept-Encoding: gzip\r\n");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(answer.body), std::string(5000, 'b'));
}

TEST_F(Semantics, ExpectContinueIsAnsweredAtOnce) {
  Connection connection(port_);
  ASSERT_TRUE(connection.connected());
  // What arrives until a head other than a 200's is whole, the connection
  // ends, or nothing comes for timeout_ms.
  const auto receive = [&connection](int timeout_ms) {
    std::string got;
    while (connection.ReadSome(got, 4096, timeout_ms) > 0) {
      if (got.find("\r\n\r\n") != std::string::npos && got.find("200 OK") == std::string::npos)
        break;
    }
    return got;
  };
  const std::string head =
      "POST /small.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: 2000\r\n"
      "Expect: 100-continue\r\n\r\n";
  ASSERT_TRUE(connection.Send(head));
  // A client that waits for leave before sending its body would otherwise stall.
  EXPECT_EQ(receive(3000), "HTTP/1.1 100 Continue\r\n\r\n");
  const std::string body(2000, 'x');
  ASSERT_TRUE(connection.Send(body));
  const HTTPAnswer answer = ParseAnswer(receive(5000));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "0123456789");
}

TEST_F(Semantics, AmbiguousFramingIsRefused) {
  struct Case {
    std::string head;  // after the request line
    int status;
  };
  const std::vector<Case> cases = {
      {"Host: a\r\nHost: b\r\n", 400},
      {"", 400},  // HTTP/1.1 without Host
      {"Host: a b\r\n", 400},
      {"Host: a:80x\r\n", 400},
      {"Host: [::1\r\n", 400},
      {"Host: a/b\r\n", 400},
      {"Host: \r\n", 200},  // empty stays valid
      {"Host: [::1]:80\r\n", 200},
      {"Host: 127.0.0.1:8080\r\n", 200},
      {"Host: a\r\nTransfer-Encoding: chunked\x80\r\n\r\n0\r\n", 400},
      {"Host: a\r\nTransfer-Encoding: gzip\r\n", 400},
      {"Host: a\r\nTransfer-Encoding: chunked, chunked\r\n", 400},
      {"Host: a\r\nTransfer-Encoding: gzip, chunked\r\n", 501},
      {"Host: a\r\nTransfer-Encoding: x-unknown\r\nTransfer-Encoding: chunked\r\n", 501},
      {"Host: a\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", 200},
  };
  for (const Case& item : cases) {
    // The cases with a chunked body end the head themselves: "\r\n" ends
    // either the head or the body.
    const std::string raw = "GET /small.txt HTTP/1.1\r\nConnection: close\r\n" + item.head + "\r\n";
    EXPECT_EQ(ParseAnswer(site_.Raw(raw)).status, item.status) << item.head;
  }
  // HTTP/1.0 needs no Host.
  EXPECT_EQ(ParseAnswer(site_.Raw("GET /small.txt HTTP/1.0\r\n\r\n")).status, 200);
}

TEST(ListenerErrors, OutOfRangePortsNamedAsConfigured) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json",
             R"({"http_servers": {"a": {"host": "127.0.0.1", "port": 70000.9},
                                  "b": {"host": "127.0.0.1", "port": -5},
                                  "main": {"host": "127.0.0.1", "port": )" +
                 std::to_string(port) + R"(}},
                 "applications": {"a": {"domains": [""], "routes": []}}})");
  ASSERT_TRUE(site.Start(port)) << site.Errors();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (site.Output().find("-5") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string output = site.Output();
  EXPECT_NE(output.find("Error: listen tcp 127.0.0.1:70000: invalid port\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("Error: listen tcp 127.0.0.1:-5: invalid port\n"), std::string::npos)
      << output;
  EXPECT_NE(site.Errors().find("127.0.0.1:70000"), std::string::npos);
}

}  // namespace
}  // namespace zel::e2e
