// The service container. It is passed by value: every service keeps the copy
// it received (its field `zel`) and so sees exactly the services built before
// it. The copies share the services, which are built once and are read-only
// afterwards. An empty field holds no service.
#pragma once

#include <memory>

#include "core/applications_interface.hpp"
#include "core/attributes_interface.hpp"
#include "core/components_interface.hpp"
#include "core/http_servers_interfaces.hpp"
#include "core/i18n_interface.hpp"
#include "core/settings_interface.hpp"
#include "core/url_path_interface.hpp"
#include "core/wait_counter.hpp"

namespace zel::nuvel {
class Nuvel;
}

namespace zel::core {

struct ZelModel {
  std::shared_ptr<WaitCounter> WaitGroup;
  std::shared_ptr<const URLPathInterface> Request;
  std::shared_ptr<const SettingsInterface> Settings;
  std::shared_ptr<const I18NInterface> I18N;
  std::shared_ptr<const AttributesInterface> Attributes;
  std::shared_ptr<const ComponentsInterface> Components;
  std::shared_ptr<const ApplicationsInterface> Applications;
  std::shared_ptr<const nuvel::Nuvel> Nuvel;
  std::shared_ptr<const HTTPServersInterfaces> HTTPServers;
};

}  // namespace zel::core
