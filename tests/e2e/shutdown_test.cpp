// Graceful shutdown: SIGTERM or SIGINT stops accepting, lets answers in
// progress finish, and ends the process with status 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "site.hpp"

namespace zel::e2e {
namespace {

int OpenIdleConnection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  const std::string request = "GET /ok.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[4096];
  ::recv(fd, buffer, sizeof buffer, 0);  // the answer; the connection stays open
  return fd;
}

class Shutdown : public testing::TestWithParam<int> {};

TEST_P(Shutdown, EndsWithStatusZeroDespiteIdleConnections) {
  Site site;
  const int port = Site::FreePort();
  site.Write("Zel.srv.settings.json", site.Settings(port, R"("routes": ["/ /Public"])"));
  site.Write("Public/ok.txt", "ok");
  ASSERT_TRUE(site.Start(port));
  const int idle = OpenIdleConnection(port);
  ASSERT_GE(idle, 0);

  site.Signal(GetParam());
  EXPECT_EQ(site.WaitForExit(15), 0);
  EXPECT_EQ(site.Output(), "Error: http: Server closed\n");
  ::close(idle);
}

INSTANTIATE_TEST_SUITE_P(Signals, Shutdown, testing::Values(SIGTERM, SIGINT));

}  // namespace
}  // namespace zel::e2e
