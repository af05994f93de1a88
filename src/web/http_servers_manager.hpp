// The HTTP servers: one driver per named server definition found in the
// configuration, the first definition of a name winning. Owns the server
// threads; built last at start-up, so its drivers see every other service.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/http_servers_interfaces.hpp"
#include "core/zel_model.hpp"
#include "web/http_driver.hpp"

namespace zel::web {

class HTTPServersManager final : public core::HTTPServersInterfaces {
 public:
  core::ZelModel zel;
  std::map<std::string, std::shared_ptr<HTTPDriver>> servers;
  std::shared_ptr<HTTPRuntime> runtime = std::make_shared<HTTPRuntime>();
};

// inputs is accepted and not used.
std::shared_ptr<HTTPServersManager> NewHTTPServersManager(core::ZelModel zel,
                                                          const util::Value& inputs);

}  // namespace zel::web
