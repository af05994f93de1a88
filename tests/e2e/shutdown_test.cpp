// Graceful shutdown: SIGTERM or SIGINT stops accepting, lets answers in
// progress finish, and ends the process with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include "site.hpp"

namespace zel::e2e {
namespace {

class Shutdown : public testing::TestWithParam<int> {};

TEST_P(Shutdown, EndsWithStatusZeroDespiteIdleConnections) {
  Site site;
  const int port = FreeLoopbackPort();
  site.Write("Zel.srv.settings.json", site.Settings(port, R"("routes": ["/ /Public"])"));
  site.Write("Public/ok.txt", "ok");
  ASSERT_TRUE(site.Start(port));
  Connection idle(port);
  ASSERT_TRUE(idle.connected());
  idle.Send("GET /ok.txt HTTP/1.1\r\nHost: a\r\n\r\n");
  idle.ReadAnswer();  // the connection stays open

  site.Signal(GetParam());
  EXPECT_EQ(site.WaitForExit(15), 0);
  EXPECT_EQ(site.Output(), "Error: http: Server closed\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, Shutdown, testing::Values(SIGTERM, SIGINT));

}  // namespace
}  // namespace zel::e2e
