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

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/file_system.hpp"
#include "core/routes_interface.hpp"
#include "core/zel_model.hpp"
#include "web/file_contents.hpp"
#include "web/page_answers.hpp"
#include "web/routes_model.hpp"

namespace zel::web {

inline const util::Strings default_indexes = {"index.n.md", "index.md", "index.html", "index.htm"};
inline constexpr const char* default_nuvel_html = "/HTML/Zel.nuvel.html";

class RoutesManager final : public core::RoutesInterface {
 public:
  explicit RoutesManager(core::ZelModel zel);

  // Adds the routes of one source: a definition, JSON text or a JSON file
  // path naming more of them, or an Array of these.
  void Add(const util::Value& inputs, bool overwrite, const OptionGroups* options);
  // Fills "{name}" with the variables and "{{key}}" with translations.
  std::string StringVariables(std::string_view text, const util::Value& inputs) const;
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
    std::optional<config::FileIdentity> identity;
    bool directory = false;
  };
  // refreshed: the lookups were refreshed as the request began.
  Located Locate(const std::string& subpath, const util::Strings* roots, bool refreshed) const;

  // The status of what a path route found; none when it found nothing.
  std::optional<int> ServePath(const RoutesModel& route, const util::Dictionary& variables,
                               const core::RequestModelInterface& request,
                               const util::Dictionary& settings, const util::Strings& paths,
                               util::Dictionary& response) const;
  // A file found for a request, a page when its name ends in ".md": its status.
  int ServeFound(const Located& found, const util::Dictionary& variables,
                 const core::RequestModelInterface& request, const util::Dictionary& settings,
                 const util::Strings& paths, util::Dictionary& response) const;

  // Served files and page templates, kept while they stay as they are.
  std::shared_ptr<FileContents> files_;
  std::shared_ptr<PageAnswers> pages_;
};

std::shared_ptr<RoutesManager> NewRoutesManager(core::ZelModel zel, const util::Value& inputs);

}  // namespace zel::web
