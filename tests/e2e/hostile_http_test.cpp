// Attacks on the HTTP layer from outside: request smuggling, obsolete line
// folding, oversized request lines, clients that stall mid-request and
// floods of idle connections. Each gets its refusal or its answer, and the
// server goes on serving everyone else meanwhile.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "site.hpp"

namespace zel::e2e {
namespace {

std::size_t CountAnswers(const std::string& raw) {
  std::size_t count = 0;
  for (std::size_t at = raw.find("HTTP/1.1 "); at != std::string::npos;
       at = raw.find("HTTP/1.1 ", at + 1)) {
    ++count;
  }
  return count;
}

class Hostile : public StartedPublicSiteTest {
 protected:
  void SetUp() override {
    site_.Write("Public/secret.txt", "must not be smuggled");
    // Room for thousands of connections on each side; the server inherits
    // the limit.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    StartedPublicSiteTest::SetUp();
  }
};

// A front end that reads Content-Length and a back end that reads chunks
// would see two different requests in the same bytes; refusing the message
// outright leaves nothing to smuggle.
TEST_F(Hostile, ContentLengthWithTransferEncodingIsRefused) {
  const std::string smuggled = "GET /secret.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  for (const std::string& framing :
       {std::string("Content-Length: 4\r\nTransfer-Encoding: chunked\r\n"),
        std::string("Transfer-Encoding: chunked\r\nContent-Length: 4\r\n"),
        std::string("Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n"),
        std::string("Transfer-Encoding: gzip\r\n")}) {
    const std::string raw =
        "POST /ok.txt HTTP/1.1\r\nHost: a\r\n" + framing + "\r\n0\r\n\r\n" + smuggled;
    const std::string answers = site_.Raw(raw);
    EXPECT_EQ(ParseAnswer(answers).status, 400) << framing << answers;
    EXPECT_EQ(CountAnswers(answers), 1u) << framing << answers;
    EXPECT_EQ(answers.find("must not be smuggled"), std::string::npos) << framing;
  }
  ExpectStillServing();
}

// A folded header line continues the one before it; it never starts a
// header of its own, so it cannot slip in a second Content-Length or Host.
TEST_F(Hostile, ObsoleteLineFoldingNeverAddsAHeader) {
  const std::string raw =
      "POST /ok.txt HTTP/1.1\r\nHost: a\r\nX-Folded: one\r\n Content-Length: 25\r\n"
      "Content-Length: 0\r\n\r\n" +
      std::string("GET /secret.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  const std::string answers = site_.Raw(raw);
  const int status = ParseAnswer(answers).status;
  if (status == 400) {
    EXPECT_EQ(CountAnswers(answers), 1u) << answers;
  } else {
    // Folding accepted: the body is empty, so the second request is one of
    // its own and answered after the first.
    EXPECT_EQ(status, 200) << answers;
    EXPECT_EQ(CountAnswers(answers), 2u) << answers;
  }
  ExpectStillServing();
}

TEST_F(Hostile, TooLongRequestLine) {
  const std::string raw = "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n";
  EXPECT_EQ(ParseAnswer(site_.Raw(raw)).status, 431);
  std::string many_headers = "GET /ok.txt HTTP/1.1\r\nHost: a\r\n";
  for (int i = 0; i < 2000; ++i) many_headers += "X-" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(ParseAnswer(site_.Raw(many_headers + "\r\n")).status, 431);
  ExpectStillServing();
}

// A refused request ends its connection: the answers before it arrive in
// order, nothing after it is read as a request.
TEST_F(Hostile, PipelineStopsAtTheFirstRefusal) {
  std::string raw;
  for (int i = 0; i < 50; ++i)
    raw += "GET /ok.txt?" + std::to_string(i) + " HTTP/1.1\r\nHost: a\r\n\r\n";
  raw += "GET /ok.txt HTTP/1.1\r\nHost a\r\n\r\nGET /ok.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string answers = site_.Raw(raw);
  EXPECT_EQ(CountAnswers(answers), 51u);
  // A query string is part of the file name, so each of the 50 gets 404.
  std::size_t last = 0;
  for (int i = 0; i < 50; ++i) {
    const std::size_t at = answers.find("HTTP/1.1 404", last);
    ASSERT_NE(at, std::string::npos) << i;
    last = at + 1;
  }
  EXPECT_NE(answers.find("HTTP/1.1 400", last), std::string::npos);
  ExpectStillServing();
}

// Slow clients hold a connection each and nothing more: the others are
// served while they stall, and a stalled request that is finished in time
// still gets its answer.
TEST_F(Hostile, ClientsStallingMidHeaderDoNotBlockOthers) {
  std::vector<Connection> stalled;
  for (int i = 0; i < 50; ++i) {
    stalled.emplace_back(port_);
    ASSERT_TRUE(stalled.back().connected());
    stalled.back().Send("GET /ok.txt HTTP/1.1\r\nHost: a\r\nX-Slow: ");
  }
  for (int i = 0; i < 10; ++i) ExpectStillServing();
  stalled.front().Send("still here\r\nConnection: close\r\n\r\n");
  const HTTPAnswer late = ParseAnswer(stalled.front().ReadUntilClosed(3000).bytes);
  EXPECT_EQ(late.status, 200);
  EXPECT_EQ(late.body, "ok");
}

TEST_F(Hostile, ThousandsOfIdleConnections) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  ASSERT_GE(limit.rlim_cur, 4200u) << "the descriptor limit is too low for this test";
  std::vector<Connection> idle;
  idle.reserve(2000);
  for (int i = 0; i < 2000; ++i) {
    idle.emplace_back(port_);
    ASSERT_TRUE(idle.back().connected()) << i;
  }
  ExpectStillServing();
  // Some of them wake up and ask: every one is answered.
  for (std::size_t i = 0; i < idle.size(); i += 200) {
    idle[i].Send("GET /ok.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(ParseAnswer(idle[i].ReadUntilClosed(3000).bytes).status, 200) << i;
  }
  idle.clear();
  ExpectStillServing();
}

}  // namespace
}  // namespace zel::e2e
