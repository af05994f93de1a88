#include "web/page_answers.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "util/lookup.hpp"
#include "util/patterns.hpp"
#include "util/text_form.hpp"
#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {

namespace {

std::string EightDigitDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// The public domain name that stands for the request's domain.
const std::string& RequestDomain(const RoutesManager& routes, const std::string& domain) {
  if (routes.alternative_domains) {
    for (const auto& [public_name, suffix] : *routes.alternative_domains) {
      if (domain.ends_with(*suffix.get_if<std::string>())) return public_name;
    }
  }
  return routes.public_domain;
}

}  // namespace

struct PageAnswers::MadePage {
  // The same objects, so the same bytes: the document is only looked at
  // (while it is alive nothing else can have its address), the template,
  // small and shared by the pages, is held.
  std::weak_ptr<const ConvertedPage> converted;
  std::shared_ptr<const util::Bytes> template_text;
  // "contents" was the converted document (neither the attributes nor the
  // document's options named it): only then can the page be made again
  // without the document's bytes.
  bool contents_is_document = false;
  // A place asked the translations, which see every variable, the document
  // among them.
  bool translates = false;
  struct Place {
    util::PatternMatch match;  // its groups only
    std::string given;         // none for the document
    bool document = false;
  };
  std::vector<Place> places;
  std::shared_ptr<const util::Bytes> page;
};

PageAnswers::PageAnswers(std::shared_ptr<FileContents> files)
    : converter_(files->clock()),
      files_(std::move(files)),
      made_pages_(FileContents::kMaxFiles, FileContents::kMaxBytes) {}

void PageAnswers::Answer(const RoutesManager& routes, const std::string& full,
                         const std::string& template_path, const util::Dictionary& variables,
                         const std::string& domain, const util::Dictionary& settings,
                         util::Dictionary& response) {
  const std::shared_ptr<const ConvertedPage> converted = converter_.Convert(routes.zel, full);
  // A document that vanished since it was found is dated today.
  const std::time_t modified_time =
      converted->document
          ? static_cast<std::time_t>(converted->document->modified_ns / 1'000'000'000)
          : std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

  util::Dictionary page = variables;
  // First, as the attributes and the document's options may name it too;
  // the document's bytes go in only when they are needed.
  page.insert_or_assign("contents", std::string());
  page.insert_or_assign("version", EightDigitDate(modified_time));
  page.insert_or_assign("request_domain", RequestDomain(routes, domain));
  util::AppendInDictionary(page, settings, true);
  util::AppendInDictionary(page, converted->variables, true);
  const bool contents_is_document =
      !settings.contains("contents") && !converted->variables.contains("contents");

  const auto charset = page.find("charset");
  response.erase(kModifiedKey);
  response.erase(kFileTagKey);
  response.erase(kFileKey);
  response.insert_or_assign(kOkKey, true);
  response.insert_or_assign(
      kMimeKey, "text/html;charset=" +
                    (charset == page.end() ? std::string() : util::ToString(charset->second)));
  // The template as the path driver would load it (the place found is
  // absolute), kept like any served file while it stays as it is.
  const std::optional<KeptFile> template_file = files_->Read(template_path);
  const std::shared_ptr<const util::Bytes> template_text =
      template_file ? template_file->content : nullptr;

  const std::shared_ptr<const MadePage> last = made_pages_.Find(full);
  if (last && contents_is_document && last->contents_is_document &&
      last->converted.lock() == converted && last->template_text == template_text) {
    if (last->translates) page.insert_or_assign("contents", converted->html);
    const util::Value page_variables(std::move(page));
    std::string given;
    const bool same = std::ranges::all_of(last->places, [&](const MadePage::Place& place) {
      if (place.document) return true;
      given.clear();
      routes.FillPlace(place.match, page_variables, given);
      return given == place.given;
    });
    if (same) {
      response.insert_or_assign(kResponseKey, util::Value(last->page));
      return;
    }
    page = *page_variables.get_if<util::Dictionary>();
  }

  if (contents_is_document) page.insert_or_assign("contents", converted->html);
  auto made_from = std::make_shared<MadePage>();
  made_from->converted = converted;
  made_from->template_text = template_text;
  made_from->contents_is_document = contents_is_document;
  std::size_t size = full.size() + (template_text ? template_text->data.size() : 0);
  const util::Value page_variables(std::move(page));
  std::string made = routes.StringVariables(
      template_text ? std::string_view(template_text->data) : std::string_view(), page_variables,
      [&](const util::PatternMatch& match, std::string_view given) {
        MadePage::Place& place = made_from->places.emplace_back();
        place.match.Groups = match.Groups;
        place.document = contents_is_document && match.Groups[1] == "contents";
        if (!place.document) place.given = given;
        made_from->translates = made_from->translates || match.Groups[1].empty();
        for (const std::string& group : match.Groups) size += group.size();
        size += place.given.size();
      });
  // As Bytes, like a file's content, so that equal pages share one copy.
  const bool changed = !last || last->page->data != made;
  size += made.size();
  made_from->page =
      changed ? std::make_shared<const util::Bytes>(util::Bytes{std::move(made)}) : last->page;
  // A page that can be made again from what it was made from is kept for
  // that; one that cannot replaces the last only when it came out otherwise.
  if (changed || contents_is_document) made_pages_.Keep(full, made_from, size);
  response.insert_or_assign(kResponseKey, util::Value(made_from->page));
}

}  // namespace zel::web
