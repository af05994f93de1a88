// Files answered by a routes table over real folders: held in memory up to
// the bound, named for the HTTP layer to send from the disk above it.
#include "web/file_answers.hpp"

#include <gtest/gtest.h>

#include "config/mime.hpp"
#include "unit/config/config_fixture.hpp"
#include "web/request_model.hpp"
#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {
namespace {

class RouteAnswers : public config::test_support::ConfigFixture {
 protected:
  // A table for every domain with the route "/ <folder>" for each folder, in order.
  std::shared_ptr<RoutesManager> Routes(const std::vector<std::string>& folders) const {
    auto routes = std::make_shared<RoutesManager>(Container());
    routes->domains = {""};
    for (const std::string& folder : folders) {
      routes->Add(util::Value("/ " + Folder(folder)), true, nullptr);
    }
    return routes;
  }
  static util::Dictionary Answer(const RoutesManager& routes, const std::string& url) {
    return routes.Go(NewRequestModel("GET", "alpha", url), {}, {}).first;
  }
};

std::string Body(const util::Dictionary& answer) {
  const auto body = answer.find(kResponseKey);
  if (body == answer.end()) return "(none)";
  const auto* bytes = body->second.get_if<util::Bytes>();
  return bytes ? bytes->data : "(not bytes)";
}

TEST_F(RouteAnswers, FilesOverTheBoundAreNamedNotRead) {
  const std::string large = Write("Large/x.bin", std::string(FileContents::kMaxFileBytes + 1, 'l'));
  const std::string bound(FileContents::kMaxFileBytes, 'b');
  Write("Large/bound.bin", bound);
  Write("Small/x.bin", "small");

  const util::Dictionary named = Answer(*Routes({"Small", "Large"}), "/x.bin");
  EXPECT_EQ(named.at(kCodeKey), util::Value(std::int64_t{200}));
  EXPECT_EQ(named.at(kOkKey), util::Value(true));
  EXPECT_EQ(named.at(kMimeKey), util::Value(config::GetMime(large)));
  EXPECT_EQ(named.at(kFileKey), util::Value(large));
  // Nothing of the small file answered first is left to describe it.
  for (const char* key : {kResponseKey, kModifiedKey, kFileTagKey}) {
    EXPECT_FALSE(named.contains(key)) << key;
  }

  // A file answered after the large one replaces it.
  const util::Dictionary held = Answer(*Routes({"Large", "Small"}), "/x.bin");
  EXPECT_EQ(Body(held), "small");
  EXPECT_FALSE(held.contains(kFileKey));

  // A file of exactly the bound is held like any small file, with its date.
  const util::Dictionary at_bound = Answer(*Routes({"Large"}), "/bound.bin");
  EXPECT_TRUE(Body(at_bound) == bound);
  EXPECT_FALSE(at_bound.contains(kFileKey));
  EXPECT_TRUE(at_bound.contains(kModifiedKey));
}

}  // namespace
}  // namespace zel::web
