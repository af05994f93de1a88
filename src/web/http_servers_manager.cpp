/*
 * Builds the HTTP servers manager. A shared runtime is made only when listeners may start; each
 * server-definition setting is then read in order, and one driver is added per named dictionary
 * definition, the first of a name winning. Every driver gets the manager's runtime, which stays
 * null when nothing may listen.
 */
#include "web/http_servers_manager.hpp"

namespace zel::web {

std::shared_ptr<HTTPServersManager> NewHTTPServersManager(core::ZelModel zel, const util::Value&,
                                                          Listening listening) {
  auto manager = std::make_shared<HTTPServersManager>();
  manager->zel = zel;
  // Without server threads a driver's Run does nothing, whatever autorun says.
  if (listening == Listening::kAsConfigured) manager->runtime = std::make_shared<HTTPRuntime>();
  // Without settings or a request service, the manager comes back with no servers.
  if (!zel.Settings || !zel.Request) return manager;
  const auto add = [&](const util::Value& loaded) {
    const util::Dictionary* definitions = loaded.get_if<util::Dictionary>();
    if (definitions == nullptr) return;
    for (const auto& [name, definition] : *definitions) {
      // Skipped: a name taken by an earlier definition, or a definition that is not a dictionary.
      if (manager->servers.contains(name) || !definition.get_if<util::Dictionary>()) continue;
      manager->servers.emplace(name, NewHTTPDriver(zel, definition, manager->runtime));
    }
  };
  for (const std::string& key : kHTTPServersDocumentKeys) {
    zel.Request->LoadJSON(zel.Settings->Get(util::Value(key), util::Value()), add, true);
  }
  return manager;
}

}  // namespace zel::web
