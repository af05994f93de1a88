/*
 * Reads the applications from the configuration documents into a map ordered by name, and offers
 * each request to them in that order. Creation returns an empty manager when settings or request
 * access is missing. Otherwise each loaded dictionary maps names to definitions, and each
 * definition gets its routes and model.
 */
#include "web/applications_manager.hpp"

#include <optional>

#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {

std::shared_ptr<ApplicationsManager> NewApplicationsManager(core::ZelModel zel) {
  auto manager = std::make_shared<ApplicationsManager>(zel);
  if (!zel.Settings || !zel.Request) return manager;
  // Later sources replace applications of the same name.
  const auto add = [&](const util::Value& loaded) {
    const util::Dictionary* definitions = loaded.get_if<util::Dictionary>();
    if (definitions == nullptr) return;
    for (const auto& [name, definition] : *definitions) {
      auto routes = NewRoutesManager(zel, definition);
      manager->applications.insert_or_assign(
          name, NewApplicationModel(zel, std::move(routes), definition));
    }
  };
  for (const std::string& key : kApplicationsDocumentKeys) {
    zel.Request->LoadJSON(zel.Settings->Get(util::Value(key), util::Value()), add, true);
  }
  return manager;
}

util::Dictionary ApplicationsManager::Go(const core::RequestModelInterface& request) const {
  std::optional<util::Dictionary> response;
  for (const auto& [name, application] : applications) {
    if (!application.Routes) continue;
    // The routes only read the attributes, so they need no copy of their own.
    auto [answer, done] =
        application.Routes->Go(request, application.Attributes, application.Paths);
    // Each answer replaces the one before. So when no application is done, the last one with
    // routes answers, and the default response applies only when none has routes.
    response = std::move(answer);
    if (done) break;
  }
  return response ? std::move(*response) : GetDefaultHTTPResponse();
}

}  // namespace zel::web
