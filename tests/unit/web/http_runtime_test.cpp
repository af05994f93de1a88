/*
 * Runs an HTTPRuntime on loopback and talks to it over real connections. It checks that the
 * silence limit drops idle and half-sent clients and restarts with each request, and that file
 * bodies opened with FileBody reach a slow reader whole. It also checks that Range and HEAD
 * requests get only their part, and that clients beyond max_connections wait until a connection
 * ends. Each fixture takes a free port before the runtime listens on it, and MaxConnectionsFor is
 * checked against the descriptor limit.
 */
#include "web/http_runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_client.hpp"
#include "support/temp_folder.hpp"

namespace zel::web {
namespace {

using Clock = std::chrono::steady_clock;

using test_support::Connection;
using test_support::FreeLoopbackPort;
using test_support::MillisecondsUntil;

// A client connection to 127.0.0.1:port, retried while the listener starts.
Connection Client(int port, int receive_buffer = 0) {
  // Retrying for up to 2 s covers the time between Listen returning and the listener accepting.
  return Connection(port, {.receive_buffer = receive_buffer, .retry_for = std::chrono::seconds(2)});
}

class SilentClients : public testing::Test {
 protected:
  SilentClients() : runtime_(HTTPLimits{.silence_timeout_seconds = 1}) {
    runtime_.Listen(
        "127.0.0.1", port_,
        [](HTTPResponseWriter& writer, const HTTPRequest&) { writer.Write("ok"); },
        [](const std::string&) {});
  }

  // Declared before runtime_, so the port is chosen before the constructor body listens on it.
  int port_ = FreeLoopbackPort();
  HTTPRuntime runtime_;
};

TEST_F(SilentClients, AreDroppedIdleOrInTheMiddleOfARequest) {
  Connection idle = Client(port_);
  Connection halfway = Client(port_);
  ASSERT_TRUE(idle.connected() && halfway.connected());
  ASSERT_TRUE(halfway.Send("GET / HTTP/1.1\r\nHost: a\r\n"));
  const auto started = Clock::now();
  EXPECT_TRUE(idle.ReadUntilClosed(5000).closed);
  EXPECT_TRUE(halfway.ReadUntilClosed(5000).closed);
  // Both closes come no sooner than the one-second silence limit, less 100 ms of slack for timing.
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(SilentClients, EachRequestStartsTheTimeAgain) {
  Connection client = Client(port_);
  ASSERT_TRUE(client.connected());
  // Three requests 600 ms apart: 1.8 s in all on one connection, each
  // within the second allowed.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: a\r\n\r\n"));
    // Each read waits the full 600 ms unless the server closes, so the three requests are spaced
    // 600 ms apart.
    const auto [closed, answer] = client.ReadUntilClosed(600);
    EXPECT_FALSE(closed);
    EXPECT_NE(answer.find("\r\n\r\nok"), std::string::npos) << answer;
  }
  // After the last answer nothing is sent, so the silence limit closes the connection.
  EXPECT_TRUE(client.ReadUntilClosed(5000).closed);
}

// A handler that answers every request with the file at path, sent from the
// disk as a file body.
HTTPHandler FileHandler(std::string path) {
  return [path = std::move(path)](HTTPResponseWriter& writer, const HTTPRequest&) {
    int error = 0;
    std::shared_ptr<FileBody> file = FileBody::Open(path, error);
    // A file that cannot be opened is answered with 500 and no body.
    if (!file) return writer.WriteHeader(500);
    // modified_ns is nanoseconds, so dividing by 1'000'000'000 gives whole seconds.
    writer.SetFileModified(file->identity().modified_ns / 1'000'000'000);
    writer.SetFileTag("\"t\"");
    writer.SetFileBody(std::move(file));
  };
}

class FileAnswers : public testing::Test {
 protected:
  FileAnswers() {
    // 2u << 20 is 2,097,152 bytes, the Content-Length checked below.
    content_.resize(2u << 20);
    for (std::size_t i = 0; i < content_.size(); ++i) {
      // The i / 251 term shifts the i * 7 pattern so letters don't repeat every 26 bytes: i = 0
      // gives 'a', i = 1 gives 'h', i = 251 gives (1757 + 1) % 26 = 16, 'q'.
      content_[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    path_ = folder_.Write("answer.txt", content_);
  }

  void Start(HTTPLimits limits) {
    // The runtime sits in an optional so each test can start it with its own limits.
    runtime_.emplace(limits);
    runtime_->Listen("127.0.0.1", port_, FileHandler(path_), [](const std::string&) {});
  }

  test_support::TempFolder folder_;
  std::string path_;
  std::string content_;
  int port_ = FreeLoopbackPort();
  std::optional<HTTPRuntime> runtime_;
};

TEST_F(FileAnswers, SlowSteadyReaderGetsTheWholeFile) {
  // The silence limit is 1 s; the answer takes about 3 s to read, and no
  // second passes without progress.
  Start(HTTPLimits{.silence_timeout_seconds = 1});
  // A 16 KiB receive buffer with reads of at most 32 KiB every 40 ms caps the rate near 800 KiB a
  // second, so the 2 MiB answer takes well over two seconds.
  Connection reader = Client(port_, 16 * 1024);
  ASSERT_TRUE(reader.connected());
  ASSERT_TRUE(reader.Send("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  std::string received;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  // The loop ends when ReadSome returns nothing more: the server closed after the answer
  // (Connection: close) or the 30 s limit passed.
  while (reader.ReadSome(received, 32 * 1024, MillisecondsUntil(give_up)) > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  const std::size_t body = received.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(received.find("Content-Length: 2097152\r\n"), std::string::npos);
  EXPECT_TRUE(received.compare(body + 4, std::string::npos, content_) == 0)
      << "received " << received.size() - body - 4 << " of " << content_.size() << " bytes";
}

TEST_F(FileAnswers, RangesAndHeadReadOnlyWhatTheySend) {
  Start({});
  struct Case {
    std::string request;
    std::string status_line;
    std::string body;
  };
  // bytes=5-9 is inclusive, so five bytes; bytes=-3 asks for the last three; HEAD gets the 200
  // headers with an empty body.
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nHost: a\r\nRange: bytes=5-9\r\n", "HTTP/1.1 206", content_.substr(5, 5)},
      {"GET / HTTP/1.1\r\nHost: a\r\nRange: bytes=-3\r\n", "HTTP/1.1 206",
       content_.substr(content_.size() - 3)},
      {"HEAD / HTTP/1.1\r\nHost: a\r\n", "HTTP/1.1 200", ""},
  };
  for (const Case& item : cases) {
    Connection client = Client(port_);
    EXPECT_TRUE(client.Send(item.request + "Connection: close\r\n\r\n"));
    const auto [closed, answer] = client.ReadUntilClosed(5000);
    EXPECT_TRUE(closed) << item.request;
    EXPECT_TRUE(answer.starts_with(item.status_line)) << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), item.body) << item.request;
  }
}

TEST(ConnectionCap, ClientsBeyondTheCapWaitForARoom) {
  const int port = FreeLoopbackPort();
  // A cap of two connections, so the third client below has to wait.
  HTTPRuntime runtime(HTTPLimits{.max_connections = 2});
  runtime.Listen(
      "127.0.0.1", port, [](HTTPResponseWriter& writer, const HTTPRequest&) { writer.Write("ok"); },
      [](const std::string&) {});
  const std::string request = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  std::optional<Connection> first = Client(port);
  Connection second = Client(port);
  // Within the cap: both answered.
  for (Connection* client : {&*first, &second}) {
    EXPECT_TRUE(client->Send(request));
    EXPECT_NE(client->ReadUntilClosed(500).bytes.find("ok"), std::string::npos);
  }
  // Beyond it: queued, not answered while both stay open...
  Connection third = Client(port);
  ASSERT_TRUE(third.connected());
  EXPECT_TRUE(third.Send(request));
  // Nothing arrives within 500 ms while both earlier connections stay open.
  EXPECT_EQ(third.ReadUntilClosed(500).bytes, "");
  // ...and answered as soon as one of them ends.
  first.reset();
  EXPECT_NE(third.ReadUntilClosed(2000).bytes.find("ok"), std::string::npos);
}

TEST(ConnectionCap, FollowsTheDescriptorLimit) {
  EXPECT_EQ(MaxConnectionsFor(1024), (1024 - kReservedDescriptors) / 2);
  // A limit of 10 still expects 16 connections, more than the formula above would give.
  EXPECT_EQ(MaxConnectionsFor(10), 16u);
}

}  // namespace
}  // namespace zel::web
