// An application's routes table: the domains it answers for, its routes in
// order, the page template, and the dispatch of one request to the file or
// the page its routes find (answered by file_answers and page_answers).
//
//   auto routes = NewRoutesManager(zel, definition);
//   auto [response, done] = routes->Go(request, attributes, paths);
//
// Built once at start-up and only read afterwards; Go runs on many request
// threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/json_loader.hpp"
#include "core/routes_interface.hpp"
#include "core/setting_keys.hpp"
#include "core/zel_model.hpp"
#include "platform/file_system.hpp"
#include "web/file_contents.hpp"
#include "web/kept_entries.hpp"
#include "web/page_answers.hpp"
#include "web/routes_model.hpp"

namespace zel::util {
struct PatternMatch;
}  // namespace zel::util

namespace zel::web {

inline const util::Strings default_indexes = {"index.n.md", "index.md", "index.html", "index.htm"};
inline constexpr const char* default_nuvel_html = "/HTML/Zel.nuvel.html";

// The settings of a routes table, looked up in the application's definition
// first and then in the settings.
inline const core::Setting kAlternativeDomainsSetting{{"alternative_domains"},
                                                      core::SettingKind::TextsByName};
inline const core::Setting kDomainsSetting{
    {"default_routes_domains", "default_routes_domain", "default_domains", "default_domain",
     "domains", "domain"},
    core::SettingKind::Texts};
inline const core::Setting kNuvelHTMLSetting{{"nuvel_html"}, core::SettingKind::Text};
inline const core::Setting kPublicDomainSetting{{"public_domain"}, core::SettingKind::Text};
inline const core::Setting kNotFoundSetting{{"not_found"}, core::SettingKind::Text};
inline const core::Setting kOptionGroupsSetting{{"options", "route_options", "routes_options"},
                                                core::SettingKind::GroupsByName};
// The four keys of routes, each read on its own, in this order.
inline const util::Strings kRoutesKeys = {"default_routes_files", "default_routes", "routes_files",
                                          "routes"};
inline const core::SettingList kRoutesSettings = {
    kAlternativeDomainsSetting,
    kDomainsSetting,
    kNuvelHTMLSetting,
    kPublicDomainSetting,
    kNotFoundSetting,
    kOptionGroupsSetting,
    {{kRoutesKeys[0]}, core::SettingKind::Routes},
    {{kRoutesKeys[1]}, core::SettingKind::Routes},
    {{kRoutesKeys[2]}, core::SettingKind::Routes},
    {{kRoutesKeys[3]}, core::SettingKind::Routes},
};

// What a walk of route definitions meets: each definition that makes a
// route (with the route), and each text that is neither a definition nor
// JSON text nor a file of them. Both are told where the text was written.
struct RouteVisitor {
  std::function<void(RoutesModel route, const std::string& text, const config::JSONSource& at)>
      route;
  std::function<void(const std::string& text, const config::JSONSource& at)> not_understood;
};

// Walks the route definitions inputs names, in order: a definition, a JSON
// text or a JSON file path naming more of them, or an Array of these (see
// RoutesManager::Add). driver may be null: texts are then only parsed.
void WalkRouteDefinitions(const core::URLPathInterface* driver, const util::Value& inputs,
                          const OptionGroups* options, const RouteVisitor& visitor,
                          config::JSONWalkObserver* observer = nullptr,
                          const config::JSONSource& named_at = {});

class RoutesManager final : public core::RoutesInterface {
 public:
  // clock: the time against which served files and pages are settled.
  explicit RoutesManager(core::ZelModel zel, platform::SettleClock clock = platform::SystemNow);

  // Adds the routes of one source: a definition, JSON text or a JSON file
  // path naming more of them, or an Array of these.
  void Add(const util::Value& inputs, bool overwrite, const OptionGroups* options);
  // Fills "{name}" with the variables and "{{key}}" with translations.
  std::string StringVariables(std::string_view text, const util::Value& inputs) const;
  // The same, telling `filled` of each place filled, in order, and what it
  // gave there.
  using FilledPlace = std::function<void(const util::PatternMatch& place, std::string_view given)>;
  std::string StringVariables(std::string_view text, const util::Value& inputs,
                              const FilledPlace& filled) const;
  // Appends what StringVariables gives at one place it filled (its groups
  // are all that count), with inputs a Dictionary.
  void FillPlace(const util::PatternMatch& place, const util::Value& inputs,
                 std::string& out) const;
  // subpath itself when it is a file, else its place under roots (when
  // given) and the path driver's roots, and whether that is a file.
  std::pair<std::string, bool> GetOwnFullPath(const std::string& subpath,
                                              const util::Strings* roots) const;

  std::pair<util::Dictionary, bool> Go(const core::RequestModelInterface& request,
                                       const util::Dictionary& settings,
                                       const util::Strings& paths) const override;

  core::ZelModel zel;
  util::Strings domains;
  std::vector<RoutesModel> routes;
  util::Strings indexes;
  std::string nuvel_html_file;
  std::optional<util::Dictionary> alternative_domains;
  // The public domain name of the site when no alternative domain matches.
  std::string public_domain;
  // A document or file answered, with status 404, when nothing else answers.
  std::string not_found;

 private:
  // Where GetOwnFullPath finds subpath: identity only when it is a file, and
  // whether the path is a folder, bare or under the first root holding it.
  struct Located {
    std::string full;
    std::optional<platform::FileIdentity> identity;
    bool directory = false;
    // Every lookup behind it is remembered (see URLPathInterface::StatPath).
    bool remembered = false;
  };
  // refreshed: the lookups were refreshed as the request began.
  Located Locate(const std::string& subpath, const util::Strings* roots, bool refreshed) const;

  // What one route that matched a URL decided: a status, or a file or page
  // to serve (none of either: the status stays).
  struct RouteStep {
    std::size_t route = 0;  // in routes
    int code = 0;
    std::optional<Located> found;
    util::Dictionary variables;
  };
  // The steps of a URL's way through the routes. The same URL takes the
  // same way while every lookup it made stays remembered, so it is kept and
  // only the serving is done again (files and pages are checked then).
  struct Walk {
    std::uint64_t generation = 0;  // of the lookups it was made with
    util::Strings paths;
    std::vector<RouteStep> steps;
  };
  std::shared_ptr<const Walk> WalkFor(const std::string& url, const util::Strings& paths) const;
  // remembered: cleared unless every lookup made is remembered.
  RouteStep Decide(std::size_t index, const util::Strings& groups, const util::Strings& paths,
                   bool& remembered) const;
  std::optional<Located> Resolve(const RoutesModel& route, const std::string& path,
                                 const util::Strings& paths, bool& remembered) const;
  // A file found for a request, a page when its name ends in ".md": its status.
  int ServeFound(const Located& found, const util::Dictionary& variables,
                 const core::RequestModelInterface& request, const util::Dictionary& settings,
                 const util::Strings& paths, util::Dictionary& response) const;

  // Served files and page templates, kept while they stay as they are.
  std::shared_ptr<FileContents> files_;
  std::shared_ptr<PageAnswers> pages_;
  std::shared_ptr<KeptEntries<Walk>> walks_;
};

std::shared_ptr<RoutesManager> NewRoutesManager(core::ZelModel zel, const util::Value& inputs);

}  // namespace zel::web
