/*
 * Checks HTTPRuntime's read timeout through a raw-socket client: silent connections, idle or
 * stopped partway through a request, are closed after about a second, and each answered request
 * starts the time again. Client retries connecting while the listener starts, then reads with poll
 * so that every wait has a deadline. The port is chosen before the runtime listens on it.
 */
#include "web/http_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/test_support.hpp"

namespace zel::web {
namespace {

using Clock = std::chrono::steady_clock;

using test_support::FreeLoopbackPort;

// A client connection to 127.0.0.1:port, retried while the listener starts.
class Client {
 public:
  explicit Client(int port) {
    // Up to 200 attempts 10 ms apart, about two seconds, with a new socket each time because a
    // failed one is closed.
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
  void Send(const std::string& bytes) const {
    // MSG_NOSIGNAL turns a send on a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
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
      // Polling in 50 ms slices lets the loop check the deadline even when nothing arrives.
      if (::poll(&ready, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero from recv means the server closed; an error is counted as closed too.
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
  SilentClients() : runtime_(HTTPLimits{.read_timeout_seconds = 1}) {
    runtime_.Listen(
        "127.0.0.1", port_,
        [](HTTPResponseWriter& writer, const HTTPRequest&) { writer.Write("ok"); },
        [](const std::string&) {});
  }

  // Declared before runtime_, so the constructor body listens on a port already chosen.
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
  // Closing happens no sooner than the one-second limit, less 100 ms of slack.
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(SilentClients, EachRequestStartsTheTimeAgain) {
  Client client(port_);
  ASSERT_TRUE(client.connected());
  // Three requests 600 ms apart: 1.8 s in all on one connection, each
  // within the second allowed.
  for (int i = 0; i < 3; ++i) {
    client.Send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    // Each read lasts 600 ms unless the server closes, which spaces the requests 600 ms apart.
    const auto [closed, answer] = client.ReadUntilClosed(std::chrono::milliseconds(600));
    EXPECT_FALSE(closed);
    EXPECT_NE(answer.find("\r\n\r\nok"), std::string::npos) << answer;
  }
  EXPECT_TRUE(client.ReadUntilClosed(std::chrono::seconds(5)).first);
}

}  // namespace
}  // namespace zel::web
