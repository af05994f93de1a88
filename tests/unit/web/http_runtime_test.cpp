#include "web/http_runtime.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace zel::web {
namespace {

using Clock = std::chrono::steady_clock;

using test_support::FreeLoopbackPort;

// A client connection to 127.0.0.1:port, retried while the listener starts.
class Client {
 public:
  explicit Client(int port) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads until the server closes the connection or the time runs out;
  // whether it closed, and what came.
  std::pair<bool, std::string> ReadUntilClosed(std::chrono::milliseconds limit) const {
    std::string received;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return {true, received};
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return {false, received};
  }

 private:
  int fd_ = -1;
};

class SilentClients : public testing::Test {
 protected:
  SilentClients() : runtime_(HTTPLimits{.silence_timeout_seconds = 1}) {
    runtime_.Listen(
        "127.0.0.1", port_,
        [](HTTPResponseWriter& writer, const HTTPRequest&) { writer.Write("ok"); },
        [](const std::string&) {});
  }

  int port_ = FreeLoopbackPort();
  HTTPRuntime runtime_;
};

TEST_F(SilentClients, AreDroppedIdleOrInTheMiddleOfARequest) {
  Client idle(port_);
  Client halfway(port_);
  ASSERT_TRUE(idle.connected() && halfway.connected());
  halfway.Send("GET / HTTP/1.1\r\nHost: a\r\n");
  const auto started = Clock::now();
  EXPECT_TRUE(idle.ReadUntilClosed(std::chrono::seconds(5)).first);
  EXPECT_TRUE(halfway.ReadUntilClosed(std::chrono::seconds(5)).first);
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(SilentClients, EachRequestStartsTheTimeAgain) {
  Client client(port_);
  ASSERT_TRUE(client.connected());
  // Three requests 600 ms apart: 1.8 s in all on one connection, each
  // within the second allowed.
  for (int i = 0; i < 3; ++i) {
    client.Send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    const auto [closed, answer] = client.ReadUntilClosed(std::chrono::milliseconds(600));
    EXPECT_FALSE(closed);
    EXPECT_NE(answer.find("\r\n\r\nok"), std::string::npos) << answer;
  }
  EXPECT_TRUE(client.ReadUntilClosed(std::chrono::seconds(5)).first);
}

// A handler that answers every request with the file at path, sent from the
// disk as a file body.
HTTPHandler FileHandler(std::string path) {
  return [path = std::move(path)](HTTPResponseWriter& writer, const HTTPRequest&) {
    int error = 0;
    std::shared_ptr<FileBody> file = FileBody::Open(path, error);
    if (!file) return writer.WriteHeader(500);
    writer.SetFileModified(file->identity().modified_ns / 1'000'000'000);
    writer.SetFileTag("\"t\"");
    writer.SetFileBody(std::move(file));
  };
}

class FileAnswers : public testing::Test {
 protected:
  FileAnswers() {
    content_.resize(2u << 20);
    for (std::size_t i = 0; i < content_.size(); ++i) {
      content_[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    std::ofstream(path_, std::ios::binary) << content_;
  }
  ~FileAnswers() override { std::filesystem::remove(path_); }

  void Start(HTTPLimits limits) {
    runtime_.emplace(limits);
    runtime_->Listen("127.0.0.1", port_, FileHandler(path_.string()), [](const std::string&) {});
  }

  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("zel-file-answers-" + std::to_string(::getpid()));
  std::string content_;
  int port_ = FreeLoopbackPort();
  std::optional<HTTPRuntime> runtime_;
};

TEST_F(FileAnswers, SlowSteadyReaderGetsTheWholeFile) {
  // The silence limit is 1 s; the answer takes about 3 s to read, and no
  // second passes without progress.
  Start(HTTPLimits{.silence_timeout_seconds = 1});
  const int small = 16 * 1024;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = false;
  for (int attempt = 0; attempt < 200 && !connected; ++attempt) {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(connected);
  const std::string request = "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string received;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  char buffer[32 * 1024];
  while (Clock::now() < give_up) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ::close(fd);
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
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nHost: a\r\nRange: bytes=5-9\r\n", "HTTP/1.1 206", content_.substr(5, 5)},
      {"GET / HTTP/1.1\r\nHost: a\r\nRange: bytes=-3\r\n", "HTTP/1.1 206",
       content_.substr(content_.size() - 3)},
      {"HEAD / HTTP/1.1\r\nHost: a\r\n", "HTTP/1.1 200", ""},
  };
  for (const Case& item : cases) {
    Client client(port_);
    client.Send(item.request + "Connection: close\r\n\r\n");
    const auto [closed, answer] = client.ReadUntilClosed(std::chrono::seconds(5));
    EXPECT_TRUE(closed) << item.request;
    EXPECT_TRUE(answer.starts_with(item.status_line)) << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), item.body) << item.request;
  }
}

TEST(ConnectionCap, ClientsBeyondTheCapWaitForARoom) {
  const int port = FreeLoopbackPort();
  HTTPRuntime runtime(HTTPLimits{.max_connections = 2});
  runtime.Listen(
      "127.0.0.1", port, [](HTTPResponseWriter& writer, const HTTPRequest&) { writer.Write("ok"); },
      [](const std::string&) {});
  const std::string request = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  std::optional<Client> first(port);
  Client second(port);
  // Within the cap: both answered.
  for (Client* client : {&*first, &second}) {
    client->Send(request);
    EXPECT_NE(client->ReadUntilClosed(std::chrono::milliseconds(500)).second.find("ok"),
              std::string::npos);
  }
  // Beyond it: queued, not answered while both stay open...
  Client third(port);
  ASSERT_TRUE(third.connected());
  third.Send(request);
  EXPECT_EQ(third.ReadUntilClosed(std::chrono::milliseconds(500)).second, "");
  // ...and answered as soon as one of them ends.
  first.reset();
  EXPECT_NE(third.ReadUntilClosed(std::chrono::seconds(2)).second.find("ok"), std::string::npos);
}

TEST(ConnectionCap, FollowsTheDescriptorLimit) {
  EXPECT_EQ(MaxConnectionsFor(1024), (1024 - kReservedDescriptors) / 2);
  EXPECT_EQ(MaxConnectionsFor(10), 16u);
}

}  // namespace
}  // namespace zel::web
