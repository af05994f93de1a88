// Files and pages a routes table keeps once they have settled, served over
// real sockets on 127.0.0.1 by the HTTP layer: a kept file keeps its tag
// and its compressed form while it stays, and every change shows at once.
// The routes table's clock is set ahead instead of waiting for the files
// to settle; that is all that differs from the server the binary runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "config/settings_manager.hpp"
#include "nuvel/nuvel.hpp"
#include "support/clock_ahead.hpp"
#include "support/gzip.hpp"
#include "support/loopback_client.hpp"
#include "unit/config/config_fixture.hpp"
#include "web/http_driver.hpp"
#include "web/http_runtime.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {
namespace {

namespace fs = std::filesystem;
using test_support::Gunzip;
using test_support::HTTPAnswer;

// The one application of the site, answering from its routes table.
class OneApplication : public core::ApplicationsInterface {
 public:
  OneApplication(std::shared_ptr<const RoutesManager> routes, util::Strings paths)
      : routes_(std::move(routes)), paths_(std::move(paths)) {}
  util::Dictionary Go(const core::RequestModelInterface& request) const override {
    return routes_->Go(request, {}, paths_).first;
  }

 private:
  std::shared_ptr<const RoutesManager> routes_;
  util::Strings paths_;
};

// The site of the end-to-end feature tests: "/" serves Public with the
// option group "cache", pages go into "/page.html".
class SettledAnswers : public test_support::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    Write("Public/small.txt", "0123456789");
    Write("Public/big.css", std::string(5000, 'a'));
    Write("Public/doc.n.md", "```nvl\nfirst version\n```\n");
    Write("page.html", "{contents}" + std::string(2000, ' '));

    core::ZelModel zel = Container();
    zel.Settings = config::NewSettingsManager(zel, util::Value());
    zel.Nuvel = std::make_shared<const nuvel::Nuvel>(nuvel::NewNuvel());
    auto routes = std::make_shared<RoutesManager>(zel, clock_.Function());
    routes->domains = {""};
    routes->nuvel_html_file = "/page.html";
    const OptionGroups groups{{"cache", util::Dictionary{{"cache-control", "max-age=60"}}}};
    routes->Add(util::Value("/ /Public * cache"), true, &groups);
    zel.Applications = std::make_shared<OneApplication>(routes, util::Strings{Path()});

    runtime_ = std::make_shared<HTTPRuntime>();
    driver_ = NewHTTPDriver(
        zel, util::Dictionary{{"host", "127.0.0.1"}, {"port", static_cast<double>(port_)}},
        runtime_);
    ASSERT_TRUE(test_support::Listens(port_, std::chrono::seconds(5)));
  }

  HTTPAnswer Request(const std::string& target, const std::string& extra_headers = "") const {
    return test_support::RequestAt(port_, target, "a", "GET", extra_headers);
  }

  test_support::ClockAhead clock_;
  int port_ = test_support::FreeLoopbackPort();
  std::shared_ptr<HTTPDriver> driver_;
  // Declared last, so that its threads stop before anything they use goes.
  std::shared_ptr<HTTPRuntime> runtime_;
};

TEST_F(SettledAnswers, SettledFilesKeepTheirTagUntilTheyChange) {
  const fs::path file = root() / "Public/small.txt";
  const auto dated = fs::last_write_time(file);
  // Files only go by their identity some time after their last change; by
  // then a change stamps a later time.
  clock_.Advance(platform::kSettleTime + std::chrono::milliseconds(100));
  ASSERT_TRUE(WaitForTimestampTick());
  const std::string tag = Request("/small.txt").header("etag");
  EXPECT_EQ(Request("/small.txt").header("etag"), tag);
  EXPECT_EQ(Request("/small.txt", "If-None-Match: " + tag + "\r\n").status, 304);
  const HTTPAnswer ranged = Request("/small.txt", "Range: bytes=0-1\r\nIf-Range: " + tag + "\r\n");
  EXPECT_EQ(ranged.status, 206);

  // Its compressed form is made once and given while the file stays.
  const std::string accept = "Accept-Encoding: gzip\r\n";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Gunzip(Request("/big.css", accept).body), std::string(5000, 'a'));
  }

  // The same size, dated back to the same time: still another tag.
  Write("Public/small.txt", "abcdefghij");
  fs::last_write_time(file, dated);
  const HTTPAnswer changed = Request("/small.txt", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "abcdefghij");
  EXPECT_NE(changed.header("etag"), tag);
  // And another compressed form.
  const auto css_dated = fs::last_write_time(root() / "Public/big.css");
  Write("Public/big.css", std::string(5000, 'b'));
  fs::last_write_time(root() / "Public/big.css", css_dated);
  EXPECT_EQ(Gunzip(Request("/big.css", accept).body), std::string(5000, 'b'));

  // A page's template, the same size and dated back, is the new one at once.
  const fs::path page_template = root() / "page.html";
  const auto template_dated = fs::last_write_time(page_template);
  EXPECT_FALSE(Request("/doc.n.md").body.starts_with("new"));
  Write("page.html", "new{contents}" + std::string(1997, ' '));
  fs::last_write_time(page_template, template_dated);
  EXPECT_TRUE(Request("/doc.n.md").body.starts_with("new"));
}

}  // namespace
}  // namespace zel::web
