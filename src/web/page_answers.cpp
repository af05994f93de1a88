#include "web/page_answers.hpp"

#include <chrono>
#include <ctime>
#include <utility>

#include "util/lookup.hpp"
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
  page.insert_or_assign("contents", converted->html);
  page.insert_or_assign("version", EightDigitDate(modified_time));
  page.insert_or_assign("request_domain", RequestDomain(routes, domain));
  util::AppendInDictionary(page, settings, true);
  util::AppendInDictionary(page, converted->variables, true);

  const auto charset = page.find("charset");
  response.erase(kModifiedKey);
  response.erase(kFileTagKey);
  response.erase(kFileKey);
  response.insert_or_assign(kOkKey, true);
  response.insert_or_assign(
      kMimeKey, "text/html;charset=" +
                    (charset == page.end() ? std::string() : util::ToString(charset->second)));
  const util::Value page_variables(std::move(page));
  // The template as the path driver would load it (the place found is
  // absolute), kept like any served file while it stays as it is.
  const std::optional<KeptFile> template_file = files_->Read(template_path);
  std::string made = routes.StringVariables(
      template_file ? std::string_view(template_file->content->data) : std::string_view(),
      page_variables);
  // As Bytes, like a file's content, so that equal pages share one copy.
  std::shared_ptr<const util::Bytes> last = made_pages_.Find(full);
  if (!last || last->data != made) {
    const std::size_t size = made.size() + full.size();
    last = std::make_shared<const util::Bytes>(util::Bytes{std::move(made)});
    made_pages_.Keep(full, last, size);
  }
  response.insert_or_assign(kResponseKey, util::Value(std::move(last)));
}

}  // namespace zel::web
