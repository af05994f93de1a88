#include "web/page_conversion.hpp"

#include <chrono>
#include <optional>
#include <string_view>

#include "nuvel/nuvel.hpp"
#include "util/long_work.hpp"
#include "web/file_answers.hpp"

namespace zel::web {

namespace {

using Clock = std::chrono::system_clock;

// Whether path names a file the settings manager read as settings or
// secrets, under whatever name or link: includes never read those, as path
// routes never serve them.
bool IsConfigurationPath(const core::ZelModel& zel, std::string_view path) {
  const std::optional<platform::FileIdentity> file = platform::StatFile(path);
  return file && IsConfigurationFile(zel, *file);
}

}  // namespace

std::shared_ptr<const ConvertedPage> PageConverter::Convert(const core::ZelModel& zel,
                                                            const std::string& path) {
  if (const std::optional<platform::FileIdentity> now = platform::StatFile(path)) {
    if (std::shared_ptr<const ConvertedPage> kept = Find(path, *now)) return kept;
  }

  util::BeforeLongWork();
  const Clock::time_point started = clock_();
  std::optional<platform::FileContent> document = platform::ReadFileContent(path);
  auto page = std::make_shared<ConvertedPage>();
  if (document) page->document = document->identity;
  if (!zel.Nuvel) {
    if (document) page->html = std::move(document->content);
    return page;
  }
  // Each conversion keeps its state to itself, so pages convert in
  // parallel without a lock.
  nuvel::ProcessResult result =
      zel.Nuvel->Process(document ? document->content : std::string(), nuvel::NVL.HTML, path,
                         [&zel](std::string_view file) { return IsConfigurationPath(zel, file); });
  page->html = std::move(result.html);
  page->variables = std::move(result.variables);
  if (!document || !platform::Settled(document->identity, started)) return page;

  auto entry = std::make_shared<Entry>();
  entry->document = document->identity;
  for (std::string& file : result.files) {
    std::optional<platform::FileIdentity> identity = platform::StatFile(file);
    if (identity && !platform::Settled(*identity, started)) return page;
    entry->files.push_back({std::move(file), identity});
  }
  // The converter makes room ahead for the page: a kept page holds at most
  // half as much again as the store counts for it, so that the store's bound
  // holds for its memory (a page of prose fills most of its room and keeps it
  // without a copy).
  if (page->html.capacity() > page->html.size() + page->html.size() / 2) {
    page->html.shrink_to_fit();
  }
  entry->page = page;
  kept_.Keep(path, std::move(entry), page->html.size() + path.size());
  return page;
}

std::shared_ptr<const ConvertedPage> PageConverter::Find(
    const std::string& path, const platform::FileIdentity& document) const {
  const std::shared_ptr<const Entry> entry = kept_.Find(path);
  if (!entry || !(entry->document == document)) return nullptr;
  for (const Dependency& file : entry->files) {
    if (platform::StatFile(file.path) != file.identity) return nullptr;
  }
  return entry->page;
}

}  // namespace zel::web
