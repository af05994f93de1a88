// One HTTP listener: an address, a request handler and whether it starts at
// once. Its own handler, `listen`, turns a request into a request record,
// asks the applications for the response dictionary and writes it out.
//
//   auto driver = NewHTTPDriver(zel, Dictionary{{"port", 8080.0}}, runtime);
//
// Read-only once built; `listen` runs on many threads at once.
#pragma once

#include <memory>
#include <string>

#include "core/setting_keys.hpp"
#include "core/zel_model.hpp"
#include "web/http_runtime.hpp"

namespace zel::web {

struct HTTPDriver {
  core::ZelModel zel;
  std::string host;
  int port = 38080;
  HTTPHandler listener;
  bool autorun = true;
  // The shared server threads; not owned, so handlers never keep them alive.
  std::weak_ptr<HTTPRuntime> runtime;

  // Starts listening; raises the wait group until the listener ends.
  // Without server threads (runtime gone or never given) it does nothing.
  void Run() const;
  void listen(HTTPResponseWriter& writer, const HTTPRequest& request) const;
  // Nothing stops a listener; kept for callers that expect it.
  void Stop() const {}
};

inline constexpr int default_http_port = 38080;

// The settings of a driver, looked up in its definition first.
inline const core::Setting kHTTPHostSetting{{"http_driver_host", "http_host", "host"},
                                            core::SettingKind::Text};
inline const core::Setting kHTTPPortSetting{{"http_driver_port", "http_port", "port"},
                                            core::SettingKind::Number};
inline const core::Setting kHTTPListenerSetting{
    {"http_driver_listener", "http_listener", "listener"}, core::SettingKind::CodeOnly};
inline const core::Setting kHTTPAutorunSetting{{"http_driver_autorun", "http_autorun", "autorun"},
                                               core::SettingKind::Boolean};
inline const core::SettingList kHTTPDriverSettings = {kHTTPHostSetting, kHTTPPortSetting,
                                                      kHTTPListenerSetting, kHTTPAutorunSetting};

// inputs is the server's definition, searched before the settings.
std::shared_ptr<HTTPDriver> NewHTTPDriver(core::ZelModel zel, const util::Value& inputs,
                                          const std::shared_ptr<HTTPRuntime>& runtime);

// Writes a response dictionary as an HTTP answer; the body moves into the
// writer without a copy when it is the dictionary's only holder.
void WriteResponse(util::Dictionary response, HTTPResponseWriter& writer);

}  // namespace zel::web
