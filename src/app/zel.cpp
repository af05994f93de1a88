/*
 * Assembles the core::ZelModel one service at a time. Each factory gets the model as it stands at
 * its call, so the order of the assignments decides which services each one can see.
 */
#include "app/zel.hpp"

#include "config/i18n_manager.hpp"
#include "config/settings_manager.hpp"
#include "config/url_path_driver.hpp"
#include "html/attributes.hpp"
#include "html/components.hpp"
#include "nuvel/nuvel.hpp"
#include "web/applications_manager.hpp"
#include "web/http_servers_manager.hpp"

namespace zel::app {

core::ZelModel NewZel(const util::Value& inputs, std::shared_ptr<core::WaitCounter> wait_group,
                      web::Listening listening) {
  auto converter = std::make_shared<const nuvel::Nuvel>(nuvel::NewNuvel());
  core::ZelModel zel;
  zel.WaitGroup = std::move(wait_group);
  zel.Request = config::NewURLPathDriver(zel);
  zel.Settings = config::NewSettingsManager(zel, inputs);
  zel.I18N = config::NewI18NManager(zel, inputs);
  zel.Attributes = html::NewAttributes(zel, html::kWithoutValues, html::kNormals);
  zel.Components = html::NewComponents(zel);
  // The converter is assigned only here. The path driver, settings, translations, attributes and
  // components were therefore given a model without it, and only the applications and HTTP servers
  // see it.
  zel.Nuvel = converter;
  zel.Applications = web::NewApplicationsManager(zel);
  zel.HTTPServers = web::NewHTTPServersManager(zel, inputs, listening);
  return zel;
}

}  // namespace zel::app
