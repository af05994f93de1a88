// Slow and silent clients: one that reads slowly but steadily gets the whole
// answer however long it takes; one that goes silent, before, during or
// after a request, is dropped after 30 s, so that it cannot hold a
// connection for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "site.hpp"

namespace zel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using SlowClients = PublicSiteTest;

// 64 MB at 1.8 MB/s take about 36 s, longer than the silence time-out, yet
// the client never lets a moment pass without reading.
TEST_F(SlowClients, SlowSteadyReaderGetsWholeFile) {
  const std::string content = Site::Pattern(64'000'000, 1);
  site_.Write("Public/large.bin", content);
  ASSERT_TRUE(site_.Start(port_)) << site_.Errors();

  Connection reader(port_, {.receive_buffer = 64 * 1024});
  ASSERT_TRUE(reader.Send("GET /large.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  const HTTPAnswer head = reader.ReadHead();
  ASSERT_EQ(head.status, 200);
  ASSERT_EQ(head.header("content-length"), std::to_string(content.size()));

  constexpr double kBytesPerSecond = 1.8e6;
  const auto start = Clock::now();
  std::string body;
  while (body.size() < content.size() && Clock::now() < start + 90s) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto allowed =
        std::min(content.size(), static_cast<std::size_t>(seconds * kBytesPerSecond));
    if (body.size() >= allowed) {
      std::this_thread::sleep_for(10ms);
    } else if (reader.ReadSome(body, allowed - body.size(), 100) == 0) {
      break;
    }
  }
  EXPECT_EQ(body.size(), content.size());
  EXPECT_TRUE(content.compare(0, body.size(), body) == 0) << "the bytes differ from the file's";
}

// The three ways to hold a connection without a word, opened together so
// that the suite waits out the time-out once.
TEST_F(SlowClients, SilentClientsDropped) {
  ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  struct Silence {
    const char* what;
    std::string sent;
    bool answered;
  };
  const Silence silences[] = {
      {"nothing sent", "", false},
      {"half a request line", "GET /ok.t", false},
      {"silent after a keep-alive answer", "GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n", true},
  };
  std::vector<std::unique_ptr<Connection>> connections;
  for (const Silence& silence : silences) {
    connections.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(connections.back()->Send(silence.sent)) << silence.what;
    if (silence.answered) {
      ASSERT_EQ(connections.back()->ReadAnswer().status, 200) << silence.what;
    }
  }
  const auto opened = Clock::now();

  std::this_thread::sleep_until(opened + 20s);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    EXPECT_FALSE(connections[i]->ReadUntilClosed(0).closed)
        << silences[i].what << ": dropped too early";
  }
  for (std::size_t i = 0; i < connections.size(); ++i) {
    EXPECT_TRUE(connections[i]->ReadUntilClosed(MillisecondsUntil(opened + 45s)).closed)
        << silences[i].what << ": still open after 45 s";
  }
  EXPECT_EQ(site_.Request("/ok.txt").body, "ok");
}

}  // namespace
}  // namespace zel::e2e
