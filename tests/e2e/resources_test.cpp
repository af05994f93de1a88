// The server short of resources: descriptors run out, more clients connect
// than it can hold, nobody reads its standard output or error. Each ends in
// a refusal or a wait, never in a wrong answer or a dead server.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "site.hpp"

namespace zel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A file that exists but cannot be opened for want of a descriptor is a
// passing shortage (503), not an empty file (200) nor a missing one (404).
TEST(Resources, NoDescriptorLeftNeverEmpty200) {
  Site site;
  const int port = FreeLoopbackPort();
  site.WritePublicSite(port);
  struct Case {
    const char* path;
    std::string content;
  };
  // Never asked for before the shortage, so that nothing of them is kept.
  const Case cases[] = {{"/small.txt", "small"}, {"/large.bin", Site::Pattern(2 << 20, 4)}};
  for (const Case& c : cases) site.Write(std::string("Public") + c.path, c.content);
  ASSERT_TRUE(site.Start(port)) << site.Errors();

  // The connections are made while descriptors are left: none could be
  // accepted during the shortage.
  std::vector<std::unique_ptr<Connection>> connections;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    connections.push_back(std::make_unique<Connection>(port));
    ASSERT_EQ(connections.back()->Get("/ok.txt").status, 200);
  }
  std::this_thread::sleep_for(200ms);
  // The lowest free number is the next descriptor the server would get: a
  // soft limit there leaves it none, whatever holes lie above.
  int lowest_free = 0;
  for (const int fd : site.OpenDescriptors()) {
    if (fd != lowest_free) break;
    ++lowest_free;
  }
  rlimit before{};
  ASSERT_EQ(::prlimit(site.pid(), RLIMIT_NOFILE, nullptr, &before), 0);
  const rlimit exhausted{static_cast<rlim_t>(lowest_free), before.rlim_max};
  ASSERT_EQ(::prlimit(site.pid(), RLIMIT_NOFILE, &exhausted, nullptr), 0);
  std::vector<HTTPAnswer> short_of_descriptors;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    short_of_descriptors.push_back(connections[i]->Get(cases[i].path, "", 10000));
  }
  ASSERT_EQ(::prlimit(site.pid(), RLIMIT_NOFILE, &before, nullptr), 0);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(short_of_descriptors[i].status, 503)
        << cases[i].path << " with a body of " << short_of_descriptors[i].body.size() << " bytes";
    const HTTPAnswer restored = site.Request(cases[i].path);
    EXPECT_EQ(restored.status, 200) << cases[i].path;
    EXPECT_TRUE(restored.body == cases[i].content) << cases[i].path;
  }
}

// Nobody reads what the server writes to standard output or error: every
// request writes debug lines to standard error, and a second listener on
// the port of the first cannot listen and says so on standard output.
class ClosedStandardStream : public testing::TestWithParam<bool> {};

TEST_P(ClosedStandardStream, ServerGoesOnServing) {
  Site site;
  const int port = FreeLoopbackPort();
  const std::string listener = R"({"host": "127.0.0.1", "port": )" + std::to_string(port) + "}";
  site.Write("Zel.srv.settings.json",
             R"({"http_servers": {"first": )" + listener + R"(, "second": )" + listener +
                 R"(}, "applications": {"a": {"domains": [""], "paths": [")" +
                 site.root().string() + R"("], "routes": ["/ /Public"]}}})");
  site.Write("Public/ok.txt", "ok");
  StartOptions options;
  options.output_to_closed_pipe = GetParam();
  options.errors_to_closed_pipe = !GetParam();
  ASSERT_TRUE(site.Start(port, options)) << site.Errors();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(site.Request("/ok.txt").body, "ok") << i;
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(site.Running());
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStandardStream, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Output" : "Errors";
                         });

// With 256 descriptors the server holds at most (256 - 64) / 2 = 96
// connections; more wait in the listen queue until one ends.
class ConnectionCap : public PublicSiteTest {
 protected:
  void SetUp() override {
    PublicSiteTest::SetUp();
    StartOptions options;
    options.descriptor_limit = 256;
    ASSERT_TRUE(site_.Start(port_, options)) << site_.Errors();
  }
};

TEST_F(ConnectionCap, IdleFloodNeverStarvesAnswersInProgress) {
  const std::string content = Site::Pattern(4 << 20, 5);
  const std::string fresh = Site::Pattern(64 << 10, 6);
  site_.Write("Public/download.bin", content);
  site_.Write("Public/fresh.bin", fresh);
  // Made before the flood: a download under way, and a kept connection
  // whose next request needs a file never opened before.
  Connection download(port_, {.receive_buffer = 64 * 1024});
  ASSERT_TRUE(download.Send("GET /download.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  ASSERT_EQ(download.ReadHead().status, 200);
  std::string body;
  ASSERT_GT(download.ReadSome(body, 256 * 1024, 5000), 0);
  Connection kept(port_);
  ASSERT_EQ(kept.Get("/ok.txt").status, 200);

  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 150; ++i) {
    idle.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  // Made during the flood: it waits its turn, and gets it once the flood ends.
  Connection waiting(port_);
  ASSERT_TRUE(waiting.Send("GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n"));

  const HTTPAnswer during = kept.Get("/fresh.bin");
  EXPECT_EQ(during.status, 200);
  EXPECT_TRUE(during.body == fresh);

  const auto deadline = Clock::now() + 20s;
  while (body.size() < content.size() &&
         download.ReadSome(body, content.size() - body.size(), MillisecondsUntil(deadline)) > 0) {
  }
  EXPECT_EQ(body.size(), content.size());
  EXPECT_TRUE(body == content);

  idle.clear();
  EXPECT_EQ(waiting.ReadAnswer(5000).body, "ok");
  Connection after(port_);
  EXPECT_EQ(after.Get("/ok.txt", "", 5000).body, "ok");
  EXPECT_TRUE(site_.Running());
}

TEST_F(ConnectionCap, ConnectionsBelowCapAllServed) {
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < 80; ++i) clients.push_back(std::make_unique<Connection>(port_));
  // Two rounds on the same connections: the answers keep them open. Every
  // request is out before any answer is awaited, so a connection left in
  // the queue costs one wait, not one per connection.
  for (int round = 0; round < 2; ++round) {
    for (auto& client : clients) {
      ASSERT_TRUE(client->Send("GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n")) << round;
    }
    const auto deadline = Clock::now() + 10s;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const HTTPAnswer answer = clients[i]->ReadAnswer(MillisecondsUntil(deadline));
      EXPECT_EQ(answer.status, 200) << "round " << round << ", connection " << i;
      EXPECT_EQ(answer.body, "ok") << "round " << round << ", connection " << i;
    }
  }
}

}  // namespace
}  // namespace zel::e2e
