// Converts Nuvel documents for pages: their HTML and the variables of their
// options block. Includes never read the files read as settings or secrets.
//
// A converted page is kept and given again while the document and every
// file its conversion read or looked for (includes, found or not) are as
// they were. Each call examines all of them anew, so a changed file is
// served at once; only files last changed well before they were read are
// trusted to show a change in their timestamps.
//
//   PageConverter pages;
//   std::shared_ptr<const ConvertedPage> page = pages.Convert(zel, "/site/Pages/a.md");
//
// Safe on many request threads at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/zel_model.hpp"
#include "platform/file_system.hpp"
#include "util/value.hpp"
#include "web/kept_entries.hpp"

namespace zel::web {

struct ConvertedPage {
  std::string html;
  util::Dictionary variables;
  std::optional<platform::FileIdentity> document;  // as converted; none: unreadable
};

class PageConverter {
 public:
  // Bounds on what is kept: past either, the oldest pages go first.
  static constexpr std::size_t kMaxPages = 1024;
  static constexpr std::size_t kMaxBytes = 64u << 20;

  // clock: the time against which files are settled (platform::Settled).
  explicit PageConverter(platform::SettleClock clock = platform::SystemNow)
      : clock_(std::move(clock)) {}

  // The page of the document at path, read as it is now ("" when it cannot
  // be read).
  std::shared_ptr<const ConvertedPage> Convert(const core::ZelModel& zel, const std::string& path);

 private:
  struct Dependency {
    std::string path;
    std::optional<platform::FileIdentity> identity;  // none: it did not exist
  };
  struct Entry {
    platform::FileIdentity document;
    std::vector<Dependency> files;
    std::shared_ptr<const ConvertedPage> page;
  };

  std::shared_ptr<const ConvertedPage> Find(const std::string& path,
                                            const platform::FileIdentity& document) const;

  platform::SettleClock clock_;
  KeptEntries<Entry> kept_{kMaxPages, kMaxBytes};
};

}  // namespace zel::web
