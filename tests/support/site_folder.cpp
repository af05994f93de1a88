/*
 * Builds the settings JSON by plain concatenation with no escaping, so application and top must
 * already be valid JSON members, with top ending in a comma.
 */
#include "support/site_folder.hpp"

namespace zel::test_support {

std::string SiteFolder::Settings(int port, const std::string& application,
                                 const std::string& top) const {
  return R"({"http_servers": {"main": {"host": "127.0.0.1", "port": )" + std::to_string(port) +
         "}}, " + top + R"("applications": {"a": {"domains": [""], "paths": [")" + root().string() +
         R"("], )" + application + "}}}";
}

void SiteFolder::WritePublicSite(int port) const {
  Write("Zel.srv.settings.json", Settings(port, R"("routes": ["/ /Public"])"));
  Write("Public/ok.txt", "ok");
}

}  // namespace zel::test_support
