// SIGTERM while the workers are busy with answers that take long: a page
// whose includes never end, texts being compressed. The process still ends
// within the grace, with status 0 and its closing line.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "site.hpp"

namespace zel::e2e {
namespace {

using namespace std::chrono_literals;

class ShutdownUnderLoad : public testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    site_.Write("Zel.srv.settings.json",
                site_.Settings(port_, R"("routes": ["/ /Public"], "nuvel_html": "/page.html")"));
    site_.Write("page.html", "[{contents}]");
  }

  // Sends each request on a connection of its own, without waiting for the
  // answers, lets the work begin, and stops the server.
  void StopWhileBusy(const std::vector<std::string>& requests, std::chrono::milliseconds busy) {
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
    std::vector<std::unique_ptr<Connection>> clients;
    for (const std::string& request : requests) {
      clients.push_back(std::make_unique<Connection>(port_));
      ASSERT_TRUE(clients.back()->Send(request));
    }
    std::this_thread::sleep_for(busy);
    site_.Signal(SIGTERM);
    EXPECT_EQ(site_.WaitForExit(15), 0);
    EXPECT_EQ(site_.Output(), "Error: http: Server closed\n");
  }

  Site site_;
  int port_ = 0;
};

// Each level includes the next three times: 3^20 includes, more than any
// conversion gets through.
TEST_F(ShutdownUnderLoad, SigtermDuringEndlessConversion) {
  constexpr int kLevels = 20;
  site_.Write("Public/endless.md", "```nvl\n[[include level1.md]]\n```\n");
  for (int level = 1; level <= kLevels; ++level) {
    const std::string include = "[[include level" + std::to_string(level + 1) + ".md]]\n";
    site_.Write("Public/level" + std::to_string(level) + ".md", include + include + include);
  }
  site_.Write("Public/level" + std::to_string(kLevels + 1) + ".md", "leaf\n");
  StopWhileBusy({"GET /endless.md HTTP/1.1\r\nHost: localhost\r\n\r\n"}, 1s);
}

// Texts under the compression limit, a different one per client so that
// every compression is work of its own.
TEST_F(ShutdownUnderLoad, SigtermDuringCompression) {
  std::vector<std::string> requests;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "text" + std::to_string(i) + ".txt";
    site_.Write("Public/" + name, Site::Text(7 << 20, 20 + i));
    requests.push_back("GET /" + name +
                       " HTTP/1.1\r\nHost: localhost\r\nAccept-Encoding: gzip\r\n\r\n");
  }
  StopWhileBusy(requests, 100ms);
}

}  // namespace
}  // namespace zel::e2e
