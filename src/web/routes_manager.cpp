#include "web/routes_manager.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "config/file_system.hpp"
#include "config/mime.hpp"
#include "diag/debug.hpp"
#include "util/lookup.hpp"
#include "util/patterns.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"
#include "web/page_conversion.hpp"
#include "web/response.hpp"

namespace zel::web {

namespace {

const util::Strings kDomainKeys = {"default_routes_domains",
                                   "default_routes_domain",
                                   "default_domains",
                                   "default_domain",
                                   "domains",
                                   "domain"};
const util::Strings kOptionKeys = {"options", "route_options", "routes_options"};
const util::Strings kRouteKeys = {"default_routes_files", "default_routes", "routes_files",
                                  "routes"};

// A ".." segment between "/" or "\" separators, or at either end, would
// climb out of the route's directory.
bool HasParentSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string_view segment =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (segment == "..") return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

// Statuses whose answers carry the route's extra headers.
bool TakesOptions(std::int64_t code) {
  return (code >= 200 && code <= 299) || code == 301 || code == 302 || code == 304;
}

std::string EightDigitDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// Whether file is one of the files read as settings or secrets: those are
// never served, under whatever name or link they are reached.
bool IsConfigurationFile(const core::ZelModel& zel, const config::FileIdentity& file) {
  if (!zel.Settings) return false;
  for (const std::string& path : zel.Settings->ConfigurationFiles()) {
    const std::optional<config::FileIdentity> configuration =
        zel.Request ? zel.Request->StatPath(path, true) : config::StatFile(path);
    if (configuration && configuration->SameFile(file)) return true;
  }
  return false;
}

// A validator for a file from its identity: "inode-size-modified-changed".
std::string FileTag(const config::FileIdentity& file) {
  std::string tag = "\"";
  char digits[20];
  for (const std::uint64_t part :
       {static_cast<std::uint64_t>(file.inode), static_cast<std::uint64_t>(file.size),
        static_cast<std::uint64_t>(file.modified_ns),
        static_cast<std::uint64_t>(file.changed_ns)}) {
    if (tag.size() > 1) tag += '-';
    tag.append(digits, std::to_chars(digits, digits + sizeof digits, part, 16).ptr);
  }
  tag += '"';
  return tag;
}

}  // namespace

RoutesManager::RoutesManager(core::ZelModel zel_copy)
    : zel(std::move(zel_copy)),
      indexes(default_indexes),
      nuvel_html_file(default_nuvel_html),
      pages_(std::make_shared<PageConverter>()),
      files_(std::make_shared<FileContents>()),
      made_pages_(std::make_shared<KeptEntries<util::Bytes>>(FileContents::kMaxFiles,
                                                             FileContents::kMaxBytes)) {}

std::shared_ptr<RoutesManager> NewRoutesManager(core::ZelModel zel, const util::Value& inputs) {
  auto manager = std::make_shared<RoutesManager>(zel);
  const auto setting = [&](const util::Strings& keys) {
    return zel.Settings ? zel.Settings->Get(util::Value(keys), inputs) : util::Value();
  };

  if (const auto* alternatives = setting({"alternative_domains"}).get_if<util::Dictionary>()) {
    util::Dictionary suffixes;
    for (const auto& [domain, suffix] : *alternatives) {
      suffixes.emplace(domain, util::Get<std::string>(suffix));
    }
    manager->alternative_domains = std::move(suffixes);
  }
  manager->domains = util::GetStrings(setting(kDomainKeys));
  manager->nuvel_html_file =
      util::Get<std::string>(setting({"nuvel_html"}), std::string(default_nuvel_html));
  manager->public_domain = util::Get<std::string>(setting({"public_domain"}), "localhost");
  manager->not_found = util::Get<std::string>(setting({"not_found"}));

  std::optional<OptionGroups> groups;
  if (const auto* configured = setting(kOptionKeys).get_if<util::Dictionary>()) {
    OptionGroups qualified;
    for (const auto& [name, headers] : *configured) {
      if (headers.get_if<util::Dictionary>() != nullptr) qualified.emplace(name, headers);
    }
    if (!qualified.empty()) groups = std::move(qualified);
  }
  for (const std::string& key : kRouteKeys) {
    manager->Add(setting({key}), true, groups ? &*groups : nullptr);
  }
  return manager;
}

void RoutesManager::Add(const util::Value& inputs, bool overwrite, const OptionGroups* options) {
  if (const util::Array* array = inputs.get_if<util::Array>()) {
    for (const util::Value& element : *array) Add(element, overwrite, options);
    return;
  }
  const std::string* text = inputs.get_if<std::string>();
  if (text == nullptr) return;
  RoutesModel route = NewRoutesModel(*text, options);
  if (route.Ok) {
    // Equal definitions both stand and are tried in order, so overwrite
    // never finds a route to replace.
    route.I = static_cast<int>(routes.size());
    routes.push_back(std::move(route));
    return;
  }
  bool loaded_any = false;
  if (zel.Request) {
    zel.Request->LoadJSON(
        inputs,
        [&](const util::Value& loaded) {
          loaded_any = true;
          Add(loaded, overwrite, options);
        },
        false);
  }
  if (!loaded_any) diag::DebugPrint("route definition not understood: ", *text);
}

std::string RoutesManager::StringVariables(std::string_view text, const util::Value& inputs) const {
  // A Dictionary is its own variables; anything else is merged into one
  // first (the page's variables, with a whole converted document among
  // them, are not copied).
  std::optional<util::Value> merged;
  const util::Dictionary* variables = inputs.get_if<util::Dictionary>();
  if (variables == nullptr) {
    merged.emplace(util::GetDictionary(inputs, false));
    variables = merged->get_if<util::Dictionary>();
  }
  const util::Value& variables_value = merged ? *merged : inputs;
  return util::Patterns.ReplaceAppending(
      text, util::Patterns.RE_VIEWS_STRING_VARIABLES,
      [&](const util::PatternMatch& match, std::string& out) {
        if (!match.Groups[1].empty()) {
          const auto found = variables->find(match.Groups[1]);
          if (found == variables->end()) {
            out += match.Groups[0];
          } else if (const std::string* value = found->second.get_if<std::string>()) {
            // The converted document: copied once, into the page, with room
            // for the rest of the template so that the page is not moved.
            out.reserve(out.size() + value->size() + text.size());
            out += *value;
          } else {
            out += util::ToString(found->second);
          }
          return;
        }
        const std::string key = util::StringVariables(match.Groups[2], variables_value);
        out += zel.I18N ? zel.I18N->Get(util::Value(key), variables_value, match.Groups[0])
                        : match.Groups[0];
      });
}

std::pair<std::string, bool> RoutesManager::GetOwnFullPath(const std::string& subpath,
                                                           const util::Strings* roots) const {
  Located found = Locate(subpath, roots, false);
  return {std::move(found.full), found.identity.has_value()};
}

RoutesManager::Located RoutesManager::Locate(const std::string& subpath, const util::Strings* roots,
                                             bool refreshed) const {
  const std::optional<config::FileIdentity> bare =
      zel.Request ? zel.Request->StatPath(subpath, refreshed) : config::StatFile(subpath);
  if (bare && !bare->directory) return {subpath, bare, false};
  const bool bare_directory = bare.has_value();
  if (roots != nullptr && zel.Request) {
    core::URLPathInterface::FoundPath found =
        zel.Request->FindPath(subpath, *roots, bare ? std::string_view() : subpath, true);
    const bool directory = bare_directory || (found.identity && found.identity->directory);
    if (found.identity && found.identity->directory) found.identity.reset();
    return {std::move(found.path), found.identity, directory};
  }
  return {subpath, std::nullopt, bare_directory};
}

std::pair<util::Dictionary, bool> RoutesManager::Go(const core::RequestModelInterface& request,
                                                    const util::Dictionary& settings,
                                                    const util::Strings& paths) const {
  util::Dictionary response = GetDefaultHTTPResponse();
  diag::DebugPrint(util::Array{util::Value(domains), util::Value(request.Domain())});
  const bool accepted =
      std::find(domains.begin(), domains.end(), request.Domain()) != domains.end() ||
      std::find(domains.begin(), domains.end(), "") != domains.end();
  if (!accepted) return {std::move(response), false};
  // Every lookup below sees the file system as it is now.
  if (zel.Request) zel.Request->Refresh();

  std::int64_t code = 404;
  for (const RoutesModel& route : routes) {
    if (!route.URL) continue;
    const util::PatternMatch match = util::Patterns.Match(request.URL(), *route.URL);
    if (!match.Ok) continue;
    const util::Dictionary variables = route.GetVariables(match.Groups);
    if (route.Type == kPathRoute) {
      const auto path = variables.find("path");
      if (path == variables.end() || path->second.get_if<std::string>() == nullptr) {
        code = 501;
      } else if (ServePath(route, variables, request, settings, paths, response)) {
        code = 200;
      }
    } else if (route.Type == kViewRoute) {
      code = 503;
    } else {
      code = 500;
    }
    response.insert_or_assign("code", code);
    if (route.Options && TakesOptions(code)) response.insert_or_assign("options", *route.Options);
  }
  // An accepted domain whose URL no route matched is not found, not 502.
  response.insert_or_assign("code", code);
  if (code == 404 && !not_found.empty()) {
    // The application's own not-found page, still with status 404.
    const Located page = Locate(not_found, &paths, true);
    if (page.identity && !IsConfigurationFile(zel, *page.identity)) {
      ServeFound(page, {}, request, settings, paths, response);
    }
  }
  return {std::move(response), true};
}

bool RoutesManager::ServePath(const RoutesModel& route, const util::Dictionary& variables,
                              const core::RequestModelInterface& request,
                              const util::Dictionary& settings, const util::Strings& paths,
                              util::Dictionary& response) const {
  if (!zel.Request) return false;
  const std::string& path = *variables.at("path").get_if<std::string>();
  if (HasParentSegment(path)) return false;
  const std::string slash = zel.Request->GetSlash();
  const std::string base = route.Path + slash + path;
  Located found = Locate(base, &paths, true);
  // Index names can only be found under a folder: when base is one under
  // none of the roots, looking for them would only fail, root after root.
  const bool may_hold_indexes = found.directory;
  for (std::size_t i = 0; !found.identity && may_hold_indexes && i < indexes.size(); ++i) {
    found = Locate(base + slash + indexes[i], &paths, true);
  }
  if (!found.identity || IsConfigurationFile(zel, *found.identity)) return false;

  ServeFound(found, variables, request, settings, paths, response);
  return true;
}

void RoutesManager::ServeFound(const Located& found, const util::Dictionary& variables,
                               const core::RequestModelInterface& request,
                               const util::Dictionary& settings, const util::Strings& paths,
                               util::Dictionary& response) const {
  const std::string& full = found.full;
  if (full.ends_with(".md")) {
    ServePage(full, variables, request, settings, paths, response);
    return;
  }
  const std::string mime = config::GetMime(full);
  // The file and its date from one open, so the validators always describe
  // the content sent.
  const std::optional<KeptFile> file = files_->Read(full);
  response.insert_or_assign("ok", true);
  response.insert_or_assign("mime", mime);
  // Lets the HTTP layer answer validators and ranges for this file; an
  // earlier route's file no longer counts.
  response.erase("modified");
  response.erase("file_tag");
  if (file) {
    response.insert_or_assign("modified", std::int64_t{file->identity.modified_ns / 1'000'000'000});
    // A settled file's identity names its content, so the validator need
    // not be computed from every byte.
    if (config::Settled(file->identity, std::chrono::system_clock::now())) {
      response.insert_or_assign("file_tag", FileTag(file->identity));
    }
  }
  // Bytes for every type, text too: the HTTP layer sends either alike, and
  // Bytes can be shared with the kept file instead of copied for each answer.
  response.insert_or_assign("response", util::Value(file ? file->content : nullptr));
}

void RoutesManager::ServePage(const std::string& full, const util::Dictionary& variables,
                              const core::RequestModelInterface& request,
                              const util::Dictionary& settings, const util::Strings& paths,
                              util::Dictionary& response) const {
  const std::shared_ptr<const ConvertedPage> converted = pages_->Convert(zel, full);
  // A document that vanished since it was found is dated today.
  const std::time_t modified_time =
      converted->document
          ? static_cast<std::time_t>(converted->document->modified_ns / 1'000'000'000)
          : std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

  Located page_template = Locate(nuvel_html_file, &paths, true);
  if (!page_template.identity) page_template = Locate(default_nuvel_html, &paths, true);

  util::Dictionary page = variables;
  page.insert_or_assign("contents", converted->html);
  page.insert_or_assign("version", EightDigitDate(modified_time));
  page.insert_or_assign("request_domain", RequestDomain(request.Domain()));
  util::AppendInDictionary(page, settings, true);
  util::AppendInDictionary(page, converted->variables, true);

  const auto charset = page.find("charset");
  response.erase("modified");
  response.erase("file_tag");
  response.insert_or_assign("ok", true);
  response.insert_or_assign(
      "mime", "text/html;charset=" +
                  (charset == page.end() ? std::string() : util::ToString(charset->second)));
  const util::Value page_variables(std::move(page));
  // The template as the path driver would load it (the place found is
  // absolute), kept like any served file while it stays as it is.
  const std::optional<KeptFile> template_file = files_->Read(page_template.full);
  std::string made = StringVariables(
      template_file ? std::string_view(template_file->content->data) : std::string_view(),
      page_variables);
  // As Bytes, like a file's content, so that equal pages share one copy.
  std::shared_ptr<const util::Bytes> last = made_pages_->Find(full);
  if (!last || last->data != made) {
    const std::size_t size = made.size() + full.size();
    last = std::make_shared<const util::Bytes>(util::Bytes{std::move(made)});
    made_pages_->Keep(full, last, size);
  }
  response.insert_or_assign("response", util::Value(std::move(last)));
}

std::string RoutesManager::RequestDomain(const std::string& domain) const {
  if (alternative_domains) {
    for (const auto& [public_name, suffix] : *alternative_domains) {
      if (domain.ends_with(*suffix.get_if<std::string>())) return public_name;
    }
  }
  return public_domain;
}

}  // namespace zel::web
