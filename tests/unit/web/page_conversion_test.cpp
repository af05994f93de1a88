#include "web/page_conversion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "nuvel/nuvel.hpp"
#include "support/clock_ahead.hpp"
#include "support/temp_folder.hpp"
#include "util/text_form.hpp"

namespace zel::web {
namespace {

namespace fs = std::filesystem;

class PageConversion : public testing::Test, public test_support::TempFolder {
 protected:
  PageConversion() { zel_.Nuvel = std::make_shared<const nuvel::Nuvel>(nuvel::NewNuvel()); }

  std::shared_ptr<const ConvertedPage> Page() { return pages_.Convert(zel_, Path("page.n.md")); }
  // Files only count as settled some time after their last change; by then
  // a change stamps a later time.
  void WaitUntilSettled() {
    clock_.Advance(platform::kSettleTime + std::chrono::milliseconds(100));
    ASSERT_TRUE(WaitForTimestampTick());
  }

  core::ZelModel zel_;
  test_support::ClockAhead clock_;
  PageConverter pages_{clock_.Function()};
};

bool Holds(const std::shared_ptr<const ConvertedPage>& page, const std::string& text) {
  return page->html.find(text) != std::string::npos;
}

TEST_F(PageConversion, KeptPagesFollowEveryChangeOfTheirFiles) {
  Write("page.n.md",
        "```nvl-options\ntitle = One\n```\n```nvl\n[[include part.md]]\n\n"
        "[[include later.md]]\n```\n");
  Write("part.md", "first");
  const auto dated = fs::last_write_time(Path("part.md"));

  // Fresh files are converted on every call.
  const auto fresh = Page();
  EXPECT_NE(Page(), fresh);
  EXPECT_TRUE(Holds(fresh, "first"));
  EXPECT_EQ(util::ToString(fresh->variables.at("title")), "One");

  WaitUntilSettled();
  const auto kept = Page();
  EXPECT_EQ(Page(), kept);
  EXPECT_TRUE(Holds(kept, "data-path=\"later.md\" data-include=\"false\""));

  // Rewritten in place with the same size and dated back: the status
  // change still shows.
  Write("part.md", "other");
  fs::last_write_time(Path("part.md"), dated);
  EXPECT_TRUE(Holds(Page(), "other"));

  // An include that was missing appears; one that was there goes.
  Write("later.md", "arrived");
  EXPECT_TRUE(Holds(Page(), "arrived"));
  fs::remove(Path("part.md"));
  EXPECT_TRUE(Holds(Page(), "data-path=\"part.md\" data-include=\"false\""));

  // The document itself, replaced under its name.
  Write("new.n.md", "```nvl\nreplaced\n```\n");
  fs::rename(Path("new.n.md"), Path("page.n.md"));
  EXPECT_TRUE(Holds(Page(), "replaced"));

  // A document that cannot be read converts as empty.
  fs::remove(Path("page.n.md"));
  EXPECT_EQ(Page()->html, "");
}

TEST_F(PageConversion, AKeptPageHoldsAboutWhatTheStoreCounts) {
  // A page about as long as its text, where the converter made room for
  // more: the store counts the page's length, and a fresh page may keep its
  // room, a kept one may not.
  Write("page.n.md", "```nvl\n" + std::string(20'000, 'a') + "\n```\n");
  WaitUntilSettled();
  const auto kept = Page();
  ASSERT_EQ(Page(), kept);
  EXPECT_GT(kept->html.size(), 20'000u);
  EXPECT_LE(kept->html.capacity(), kept->html.size() + kept->html.size() / 2);
}

TEST_F(PageConversion, WithoutAConverterTheDocumentIsTheText) {
  zel_.Nuvel = nullptr;
  Write("page.n.md", "plain **text**");
  EXPECT_EQ(Page()->html, "plain **text**");
}

}  // namespace
}  // namespace zel::web
