// Files answered by a routes table over real folders: held in memory up to
// the bound, named for the HTTP layer to send from the disk above it, and
// answered with a status that tells the fault when they cannot be read.
#include "web/file_answers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/mime.hpp"
#include "unit/config/config_fixture.hpp"
#include "web/request_model.hpp"
#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {
namespace {

class RouteAnswers : public test_support::ConfigFixture {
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

// The value under key; null when there is none.
util::Value At(const util::Dictionary& answer, const std::string& key) {
  const auto found = answer.find(key);
  return found == answer.end() ? util::Value() : found->second;
}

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
  EXPECT_EQ(At(named, kCodeKey), util::Value(std::int64_t{200}));
  EXPECT_EQ(At(named, kOkKey), util::Value(true));
  EXPECT_EQ(At(named, kMimeKey), util::Value(platform::GetMime(large)));
  EXPECT_EQ(At(named, kFileKey), util::Value(large));
  // Nothing of the small file answered first is left to describe it.
  for (const std::string& key : {kResponseKey, kModifiedKey, kFileTagKey}) {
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

// Writes to files are not among the changes the path lookups watch, so the
// size a lookup remembered can be older than the file: the read checks it.
TEST_F(RouteAnswers, FileThatGrewPastTheBoundSinceItsLookupIsNamed) {
  const std::string path = Write("Public/growing.log", "small");
  const std::shared_ptr<RoutesManager> routes = Routes({"Public"});
  EXPECT_EQ(Body(Answer(*routes, "/growing.log")), "small");
  std::ofstream(path, std::ios::binary | std::ios::app)
      << std::string(FileContents::kMaxFileBytes, 'g');
  const util::Dictionary grown = Answer(*routes, "/growing.log");
  EXPECT_EQ(At(grown, kFileKey), util::Value(path));
  EXPECT_FALSE(grown.contains(kResponseKey));
}

// Lowers this process's descriptor limit to the lowest descriptor free now,
// so that every open fails with EMFILE until it goes; the limit comes back
// however the test ends.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest_free);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    lowered_ = lowest_free >= 0 && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~NoDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;
  bool lowered() const { return lowered_; }

 private:
  rlimit saved_{};
  bool lowered_ = false;
};

TEST_F(RouteAnswers, FileThatCannotBeOpenedForWantOfDescriptorsIsNoEmptySuccess) {
  Write("Public/fresh.txt", "fresh");
  const std::shared_ptr<RoutesManager> routes = Routes({"Public"});
  // The system's type register is read before the descriptors run out.
  platform::GetMime("fresh.txt");
  util::Dictionary starved;
  {
    const NoDescriptorLeft limit;
    ASSERT_TRUE(limit.lowered());
    starved = Answer(*routes, "/fresh.txt");
  }
  EXPECT_EQ(At(starved, kCodeKey), util::Value(std::int64_t{503}));
  EXPECT_EQ(At(starved, kOkKey), util::Value(false));
  for (const std::string& key : {kResponseKey, kFileKey, kMimeKey, kModifiedKey}) {
    EXPECT_FALSE(starved.contains(key)) << key;
  }
  // With descriptors back, the same file is served.
  EXPECT_EQ(Body(Answer(*routes, "/fresh.txt")), "fresh");
}

TEST(FileErrorStatus, VanishedFilesResourcesAndOtherFaults) {
  for (const int vanished : {ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG}) {
    EXPECT_EQ(FileErrorStatus(vanished), 404) << vanished;
  }
  for (const int resources : {EMFILE, ENFILE, ENOMEM, ENOBUFS, EAGAIN, EWOULDBLOCK}) {
    EXPECT_EQ(FileErrorStatus(resources), 503) << resources;
  }
  for (const int other : {EACCES, EIO, EISDIR, EPERM, EFBIG}) {
    EXPECT_EQ(FileErrorStatus(other), 500) << other;
  }
}

}  // namespace
}  // namespace zel::web
