/*
 * Turns route definitions into an ordered routes table and dispatches each request through it.
 * NewRoutesManager reads the table's settings and the four route keys, and Add walks each source
 * with RouteWalk, appending every route it understands. Go checks the request's domain, refreshes
 * the path driver and takes the URL's walk from WalkFor. WalkFor runs Decide and Resolve over each
 * matching route and keeps the walk while the lookup generation and the roots stay the same.
 * ServeFound then answers each found file, or a page for names ending in ".md", into the response
 * dictionary.
 */
#include "web/routes_manager.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>

#include "diag/debug.hpp"
#include "platform/file_system.hpp"
#include "util/lookup.hpp"
#include "util/patterns.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"
#include "web/file_answers.hpp"
#include "web/response.hpp"

namespace zel::web {

namespace {

// Recursive walk over one source of route definitions; at.place grows with array indexes on the
// way down and is restored on the way back.
class RouteWalk {
 public:
  RouteWalk(const core::URLPathInterface* driver, const OptionGroups* options,
            const RouteVisitor& visitor, config::JSONWalkObserver* observer)
      : driver_(driver), options_(options), visitor_(visitor), observer_(observer) {}

  // Arrays recurse element by element, so in ["a", ["b"]] the route "b" is reported at place "1",
  // "0".
  void Add(const util::Value& inputs, config::JSONSource& at) {
    if (const util::Array* array = inputs.get_if<util::Array>()) {
      for (std::size_t i = 0; i < array->size(); ++i) {
        at.place.push_back(std::to_string(i));
        Add((*array)[i], at);
        at.place.pop_back();
      }
      return;
    }
    // Values that are neither an Array nor a string are skipped without a report.
    const std::string* text = inputs.get_if<std::string>();
    if (text == nullptr) return;
    // A string is first tried as a route definition; only when that fails is it given to the JSON
    // loader as JSON text or a file path.
    RoutesModel route = NewRoutesModel(*text, options_);
    if (route.Ok) {
      if (visitor_.route) visitor_.route(std::move(route), *text, at);
      return;
    }
    // Each document the loader yields is walked again from its own source, so files may name
    // further files. With no driver, or when nothing loads, the text is reported as not
    // understood.
    bool loaded_any = false;
    if (driver_ != nullptr) {
      config::WalkJSONDocuments(
          *driver_, inputs,
          [&](const util::Value& loaded, const config::JSONSource& source) {
            loaded_any = true;
            config::JSONSource inner = source;
            Add(loaded, inner);
          },
          false, observer_, at);
    }
    if (!loaded_any && visitor_.not_understood) visitor_.not_understood(*text, at);
  }

 private:
  const core::URLPathInterface* driver_;
  const OptionGroups* options_;
  const RouteVisitor& visitor_;
  config::JSONWalkObserver* observer_;
};

// A ".." segment between "/" or "\" separators, or at either end, would
// climb out of the route's directory.
bool HasParentSegment(std::string_view path) {
  // Splits on either separator, empty segments included. "a/../b" yields "a", "..", "b" and
  // returns true, while "a/..b" yields "a", "..b" and returns false. Because start may reach
  // path.size(), a trailing "a/.." is still examined.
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

// Enough for the URLs of a site and then some: past it the walks kept
// longest go first, so made-up URLs cannot grow memory.
constexpr std::size_t kMaxWalks = 4096;
// Bounds for walks_. WalkFor's byte estimate counts against the 4 MiB limit here.
constexpr std::size_t kMaxWalkBytes = 4 << 20;

// Statuses whose answers carry the route's extra headers.
bool TakesOptions(std::int64_t code) {
  return (code >= 200 && code <= 299) || code == 301 || code == 302 || code == 304;
}

}  // namespace

void WalkRouteDefinitions(const core::URLPathInterface* driver, const util::Value& inputs,
                          const OptionGroups* options, const RouteVisitor& visitor,
                          config::JSONWalkObserver* observer, const config::JSONSource& named_at) {
  // A copy of named_at lets the walk push and pop array indexes without touching the caller's
  // source.
  config::JSONSource at = named_at;
  RouteWalk(driver, options, visitor, observer).Add(inputs, at);
}

// files_ gets the settle clock, and pages_ is built on that same FileContents.
RoutesManager::RoutesManager(core::ZelModel zel_copy, platform::SettleClock clock)
    : zel(std::move(zel_copy)),
      indexes(default_indexes),
      nuvel_html_file(default_nuvel_html),
      files_(std::make_shared<FileContents>(std::move(clock))),
      pages_(std::make_shared<PageAnswers>(files_)),
      walks_(std::make_shared<KeptEntries<Walk>>(kMaxWalks, kMaxWalkBytes)) {}

// Every setting is looked up in inputs through zel.Settings. Without a settings manager each
// lookup gives an empty Value, and the defaults passed below apply.
std::shared_ptr<RoutesManager> NewRoutesManager(core::ZelModel zel, const util::Value& inputs) {
  auto manager = std::make_shared<RoutesManager>(zel);
  const auto setting = [&](const util::Strings& keys) {
    return zel.Settings ? zel.Settings->Get(util::Value(keys), inputs) : util::Value();
  };

  // Each alternative domain maps to its suffix read as a string. alternative_domains stays unset
  // unless the setting is a Dictionary.
  if (const auto* alternatives =
          setting(kAlternativeDomainsSetting.keys).get_if<util::Dictionary>()) {
    util::Dictionary suffixes;
    for (const auto& [domain, suffix] : *alternatives) {
      suffixes.emplace(domain, util::Get<std::string>(suffix));
    }
    manager->alternative_domains = std::move(suffixes);
  }
  manager->domains = util::GetStrings(setting(kDomainsSetting.keys));
  manager->nuvel_html_file =
      util::Get<std::string>(setting(kNuvelHTMLSetting.keys), std::string(default_nuvel_html));
  manager->public_domain = util::Get<std::string>(setting(kPublicDomainSetting.keys), "localhost");
  manager->not_found = util::Get<std::string>(setting(kNotFoundSetting.keys));

  // Groups whose headers are not a Dictionary are dropped. When none qualify, groups stays empty
  // and Add gets a null pointer rather than an empty map.
  std::optional<OptionGroups> groups;
  if (const auto* configured = setting(kOptionGroupsSetting.keys).get_if<util::Dictionary>()) {
    OptionGroups qualified;
    for (const auto& [name, headers] : *configured) {
      if (headers.get_if<util::Dictionary>() != nullptr) qualified.emplace(name, headers);
    }
    if (!qualified.empty()) groups = std::move(qualified);
  }
  // Each key is read and added separately, in kRoutesKeys order, so routes from the two default
  // keys are appended, and tried, before those from routes_files and routes.
  for (const std::string& key : kRoutesKeys) {
    manager->Add(setting({key}), true, groups ? &*groups : nullptr);
  }
  return manager;
}

void RoutesManager::Add(const util::Value& inputs, bool /*overwrite*/,
                        const OptionGroups* options) {
  const RouteVisitor visitor{
      [this](RoutesModel route, const std::string&, const config::JSONSource&) {
        // Equal definitions both stand and are tried in order, so overwrite
        // never finds a route to replace.
        route.I = static_cast<int>(routes.size());
        routes.push_back(std::move(route));
        // Kept walks were built against the old table and could miss the new route, so all of them
        // are dropped.
        walks_->Clear();
      },
      [](const std::string& text, const config::JSONSource&) {
        // Unusable texts are only printed; Add reports no failure to its caller.
        diag::DebugPrint("route definition not understood: ", text);
      }};
  WalkRouteDefinitions(zel.Request.get(), inputs, options, visitor);
}

std::string RoutesManager::StringVariables(std::string_view text, const util::Value& inputs) const {
  return StringVariables(text, inputs, nullptr);
}

std::string RoutesManager::StringVariables(std::string_view text, const util::Value& inputs,
                                           const FilledPlace& filled) const {
  // A Dictionary is its own variables; anything else is merged into one
  // first (the page's variables, with a whole converted document among
  // them, are not copied).
  std::optional<util::Value> merged;
  if (inputs.get_if<util::Dictionary>() == nullptr) {
    merged.emplace(util::GetDictionary(inputs, false));
  }
  const util::Value& variables = merged ? *merged : inputs;
  // Each match appends its filling straight into out. filled receives the slice appended for that
  // place, measured from out's size before the fill.
  return util::Patterns.ReplaceAppending(text, util::Patterns.RE_VIEWS_STRING_VARIABLES,
                                         [&](const util::PatternMatch& match, std::string& out) {
                                           const std::size_t start = out.size();
                                           FillPlace(match, variables, out);
                                           if (filled)
                                             filled(match, std::string_view(out).substr(start));
                                         });
}

void RoutesManager::FillPlace(const util::PatternMatch& place, const util::Value& inputs,
                              std::string& out) const {
  // inputs must hold a Dictionary, which both StringVariables overloads ensure. A non-empty
  // Groups[1] is the "{name}" form; otherwise Groups[2] is a translation key.
  const util::Dictionary& variables = *inputs.get_if<util::Dictionary>();
  if (!place.Groups[1].empty()) {
    const auto found = variables.find(place.Groups[1]);
    if (found == variables.end()) {
      // An unknown name leaves Groups[0] in its place.
      out += place.Groups[0];
    } else if (const std::string* value = found->second.get_if<std::string>()) {
      // The converted document: copied once, into the page, with room for
      // the rest of the template so that the page is not moved.
      out.reserve(out.size() + value->size() + place.String.size());
      out += *value;
    } else {
      // Values other than strings are appended in their util::ToString form.
      out += util::ToString(found->second);
    }
    return;
  }
  // The key may itself hold variables, which are filled first. Groups[0] is passed to I18N as the
  // third argument and is used outright when zel.I18N is null.
  const std::string key = util::StringVariables(place.Groups[2], inputs);
  out += zel.I18N ? zel.I18N->Get(util::Value(key), inputs, place.Groups[0]) : place.Groups[0];
}

std::pair<std::string, bool> RoutesManager::GetOwnFullPath(const std::string& subpath,
                                                           const util::Strings* roots) const {
  // Passes refreshed as false, since this call is not made right after a Refresh as Go's lookups
  // are.
  Located found = Locate(subpath, roots, false);
  return {std::move(found.full), found.identity.has_value()};
}

RoutesManager::Located RoutesManager::Locate(const std::string& subpath, const util::Strings* roots,
                                             bool refreshed) const {
  // A bare path that is a file wins outright. Otherwise, given roots and a path driver, FindPath
  // searches under them. A found folder only sets directory, so identity is set only for files.
  bool remembered = false;
  const std::optional<platform::FileIdentity> bare =
      zel.Request ? zel.Request->StatPath(subpath, refreshed, &remembered)
                  : platform::StatFile(subpath);
  if (bare && !bare->directory) return {subpath, bare, false, remembered};
  const bool bare_directory = bare.has_value();
  if (roots != nullptr && zel.Request) {
    core::URLPathInterface::FoundPath found =
        zel.Request->FindPath(subpath, *roots, bare ? std::string_view() : subpath, true);
    const bool directory = bare_directory || (found.identity && found.identity->directory);
    if (found.identity && found.identity->directory) found.identity.reset();
    return {std::move(found.path), found.identity, directory, remembered && found.remembered};
  }
  return {subpath, std::nullopt, bare_directory, remembered};
}

std::pair<util::Dictionary, bool> RoutesManager::Go(const core::RequestModelInterface& request,
                                                    const util::Dictionary& settings,
                                                    const util::Strings& paths) const {
  // Starts as ok false with status 502, which is returned unchanged when the domain is not
  // accepted.
  util::Dictionary response = GetDefaultHTTPResponse();
  {
    // [domains, domain] in JSON, written without copying either into values.
    std::string line = "[[";
    for (std::size_t i = 0; i < domains.size(); ++i) {
      if (i > 0) line += ',';
      util::AppendJSONString(domains[i], line);
    }
    line += "],";
    util::AppendJSONString(request.Domain(), line);
    line += ']';
    diag::DebugPrint{line};
  }
  // An empty string in domains accepts any domain: ["alpha", ""] accepts "beta".
  const bool accepted =
      std::find(domains.begin(), domains.end(), request.Domain()) != domains.end() ||
      std::find(domains.begin(), domains.end(), "") != domains.end();
  if (!accepted) return {std::move(response), false};
  // Every lookup below sees the file system as it is now.
  if (zel.Request) zel.Request->Refresh();

  // Steps apply in route order, and each found file or set code overwrites code, so the last
  // deciding route sets the status. A step with neither leaves the previous code.
  std::int64_t code = 404;
  const std::shared_ptr<const Walk> walk = WalkFor(request.URL(), paths);
  for (const RouteStep& step : walk->steps) {
    if (step.found) {
      code = ServeFound(*step.found, step.variables, request, settings, paths, response);
    } else if (step.code != 0) {
      code = step.code;
    }
    response.insert_or_assign(kCodeKey, code);
    const RoutesModel& route = routes[step.route];
    // Options are written only for statuses TakesOptions accepts. An earlier step's options stay
    // in the response even when a later status does not take them.
    if (route.Options && TakesOptions(code)) response.insert_or_assign(kOptionsKey, *route.Options);
  }
  // An accepted domain whose URL no route matched is not found, not 502.
  response.insert_or_assign(kCodeKey, code);
  if (code == 404 && !not_found.empty()) {
    // The application's own not-found page, still with status 404: should
    // the page itself fail to read, the answer stays a bare 404.
    const Located page = Locate(not_found, &paths, true);
    // A file read as settings or secrets is never served as the not-found page. The status
    // ServeFound returns is discarded, so the code stays 404.
    if (page.identity && !IsConfigurationFile(zel, *page.identity)) {
      ServeFound(page, {}, request, settings, paths, response);
    }
  }
  // true means only that the domain was accepted, whatever the status.
  return {std::move(response), true};
}

std::shared_ptr<const RoutesManager::Walk> RoutesManager::WalkFor(
    const std::string& url, const util::Strings& paths) const {
  // Without a path driver the generation is always 0 and remembered starts false, so walks are
  // rebuilt on every request and never kept.
  const std::uint64_t generation = zel.Request ? zel.Request->LookupGeneration() : 0;
  // A kept walk is reused only when it was built under the same lookup generation and the same
  // roots list.
  if (std::shared_ptr<const Walk> kept = walks_->Find(url)) {
    if (kept->generation == generation && kept->paths == paths) return kept;
  }
  auto walk = std::make_shared<Walk>();
  walk->generation = generation;
  walk->paths = paths;
  bool remembered = zel.Request != nullptr;
  // The estimate counts sizeof(Walk) plus the URL, then sizeof(RouteStep) plus the URL for each
  // step and the length of each found path. Two steps on a 10-character URL with one 20-character
  // found path count sizeof(Walk) + 10 + 2×(sizeof(RouteStep) + 10) + 20.
  std::size_t bytes = sizeof(Walk) + url.size();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // Routes without a URL pattern never match.
    if (!routes[i].URL) continue;
    const util::PatternMatch match = util::Patterns.Match(url, *routes[i].URL);
    if (!match.Ok) continue;
    walk->steps.push_back(Decide(i, match.Groups, paths, remembered));
    bytes += sizeof(RouteStep) + url.size();
    if (walk->steps.back().found) bytes += walk->steps.back().found->full.size();
  }
  // A lookup forgotten since the walk began may have been answered from
  // what was stale: such a walk is used once and not kept.
  if (remembered && zel.Request->LookupGeneration() == generation) walks_->Keep(url, walk, bytes);
  return walk;
}

RoutesManager::RouteStep RoutesManager::Decide(std::size_t index, const util::Strings& groups,
                                               const util::Strings& paths, bool& remembered) const {
  // A path route takes its variables from the match groups and needs a string "path" among them,
  // else it gives 501. A view route gives 503 and any other type 500.
  const RoutesModel& route = routes[index];
  RouteStep step{index};
  if (route.Type == kPathRoute) {
    step.variables = route.GetVariables(groups);
    const auto path = step.variables.find("path");
    const std::string* text =
        path == step.variables.end() ? nullptr : path->second.get_if<std::string>();
    if (text == nullptr) {
      step.code = 501;
    } else {
      // When Resolve finds nothing, found stays empty and code stays 0, so this step changes no
      // status.
      step.found = Resolve(route, *text, paths, remembered);
    }
  } else if (route.Type == kViewRoute) {
    step.code = 503;
  } else {
    step.code = 500;
  }
  return step;
}

std::optional<RoutesManager::Located> RoutesManager::Resolve(const RoutesModel& route,
                                                             const std::string& path,
                                                             const util::Strings& paths,
                                                             bool& remembered) const {
  // Without a path driver nothing resolves. A path with a ".." segment, such as "docs/../secret",
  // is refused before any lookup.
  if (!zel.Request) return std::nullopt;
  if (HasParentSegment(path)) return std::nullopt;
  const std::string slash = zel.Request->GetSlash();
  // base joins the route's folder and the matched path with the driver's separator: route.Path
  // "/site" and path "a" with "/" give "/site/a".
  const std::string base = route.Path + slash + path;
  Located found = Locate(base, &paths, true);
  remembered = remembered && found.remembered;
  // Index names can only be found under a folder: when base is one under
  // none of the roots, looking for them would only fail, root after root.
  const bool may_hold_indexes = found.directory;
  // Index names are tried in order, stopping at the first file found; with the defaults,
  // "index.n.md" is tried before "index.html".
  for (std::size_t i = 0; !found.identity && may_hold_indexes && i < indexes.size(); ++i) {
    found = Locate(base + slash + indexes[i], &paths, true);
    remembered = remembered && found.remembered;
  }
  // IsConfigurationFile is handed remembered as well, so its lookup also decides whether the walk
  // may be kept.
  if (!found.identity || IsConfigurationFile(zel, *found.identity, &remembered)) {
    return std::nullopt;
  }
  return found;
}

int RoutesManager::ServeFound(const Located& found, const util::Dictionary& variables,
                              const core::RequestModelInterface& request,
                              const util::Dictionary& settings, const util::Strings& paths,
                              util::Dictionary& response) const {
  const std::string& full = found.full;
  // Both callers check found.identity before calling. Names not ending in ".md" are answered as
  // files from files_ with the status AnswerFile returns.
  if (!full.ends_with(".md")) return AnswerFile(*files_, full, *found.identity, response);
  // The template is nuvel_html_file under the roots, or default_nuvel_html when that is not a
  // file. Pages always report 200.
  Located page_template = Locate(nuvel_html_file, &paths, true);
  if (!page_template.identity) page_template = Locate(default_nuvel_html, &paths, true);
  pages_->Answer(*this, full, page_template.full, variables, request.Domain(), settings, response);
  return 200;
}

}  // namespace zel::web
