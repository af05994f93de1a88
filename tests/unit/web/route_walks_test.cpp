// A URL's way through the routes is kept between requests: these change
// the site between two requests for the same URL, in every way that must
// change the answer, and ask each URL twice, so that the second request
// of each pair is answered by the kept way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings_manager.hpp"
#include "unit/config/config_fixture.hpp"
#include "web/request_model.hpp"
#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {
namespace {

namespace fs = std::filesystem;

// Routes "/" to A, then to B (a later route's file wins), and "/l" to L,
// a link to the folder Real: lookups through a link are not remembered.
class RouteWalks : public test_support::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    fs::create_directories(Path("A"));
    fs::create_directories(Path("B"));
    fs::create_directories(Path("Real"));
    fs::create_directory_symlink(Path("Real"), Path("L"));
    core::ZelModel zel = Container();
    zel.Settings = config::NewSettingsManager(zel, util::Value());
    routes_ = NewRoutesManager(zel, test_support::Json(R"({"domains": [""],
        "routes": ["/ /A", "/ /B", "/l /L"]})"));
  }

  // The body served for url, or "404"; the same twice in a row.
  std::string Get(const std::string& url) const {
    const std::string first = GetOnce(url);
    const std::string second = GetOnce(url);
    EXPECT_EQ(first, second) << url << " changed between two requests";
    return first;
  }

  std::string GetOnce(const std::string& url) const {
    const util::Dictionary answer =
        routes_->Go(NewRequestModel("GET", "alpha", url), {}, {Path()}).first;
    const auto* code = answer.at(kCodeKey).get_if<std::int64_t>();
    if (code == nullptr || *code != 200) return code ? std::to_string(*code) : "no code";
    const auto* bytes = answer.at(kResponseKey).get_if<util::Bytes>();
    return bytes ? bytes->data : "(no body)";
  }

  std::shared_ptr<RoutesManager> routes_;
};

TEST_F(RouteWalks, EveryChangeOnTheWayIsSeen) {
  EXPECT_EQ(Get("/x.txt"), "404");
  Write("A/x.txt", "a");
  EXPECT_EQ(Get("/x.txt"), "a");
  Write("B/x.txt", "b");
  EXPECT_EQ(Get("/x.txt"), "b");
  {
    // Rewritten in place: no lookup changes, the content does.
    std::ofstream(Path("B/x.txt"), std::ios::trunc) << "b again";
  }
  EXPECT_EQ(Get("/x.txt"), "b again");
  fs::remove(Path("B/x.txt"));
  EXPECT_EQ(Get("/x.txt"), "a");
  fs::rename(Path("A"), Path("A-gone"));
  EXPECT_EQ(Get("/x.txt"), "404");
  fs::rename(Path("A-gone"), Path("A"));
  EXPECT_EQ(Get("/x.txt"), "a");

  // A folder's index appears under a URL that named nothing.
  EXPECT_EQ(Get("/sub"), "404");
  Write("B/sub/index.html", "index");
  EXPECT_EQ(Get("/sub"), "index");
}

TEST_F(RouteWalks, ChangesBehindALinkAreSeen) {
  EXPECT_EQ(Get("/l/y.txt"), "404");
  // Made in the link's target, which no lookup watched.
  Write("Real/y.txt", "y");
  EXPECT_EQ(Get("/l/y.txt"), "y");
  fs::remove(Path("Real/y.txt"));
  EXPECT_EQ(Get("/l/y.txt"), "404");
}

}  // namespace
}  // namespace zel::web
