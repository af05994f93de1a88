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

// The settings naming HTTP server definitions, in the order they are read.
// Each takes anything a configuration walk takes (LoadJSONDocuments).
inline const util::Strings kHTTPServersDocumentKeys = {
    "default_http_servers_files", "default_http_servers", "http_servers_files", "http_servers"};

class HTTPServersManager final : public core::HTTPServersInterfaces {
 public:
  core::ZelModel zel;
  std::map<std::string, std::shared_ptr<HTTPDriver>> servers;
  // The server threads; none when nothing may listen.
  std::shared_ptr<HTTPRuntime> runtime;
};

// Whether the listeners start as each definition's autorun says, or none
// does: a check of the configuration builds every driver and serves nothing.
enum class Listening { kAsConfigured, kNever };

// inputs is accepted and not used.
std::shared_ptr<HTTPServersManager> NewHTTPServersManager(
    core::ZelModel zel, const util::Value& inputs, Listening listening = Listening::kAsConfigured);

}  // namespace zel::web
