// The record of one HTTP request as the applications and routes see it.
//
//   RequestModel request = NewRequestModel("GET", "alpha:8080", "/docs?x=1");
//   // Domain "alpha", Method "get", URL "/docs?x=1", Port 8080
//
// Built on the request's thread and never shared.
#pragma once

#include <string>
#include <string_view>

#include "core/request_model_interface.hpp"

namespace zel::web {

class RequestModel final : public core::RequestModelInterface {
 public:
  RequestModel(std::string domain, std::string method, std::string url, int port);

  const std::string& Domain() const override { return domain_; }
  const std::string& Method() const override { return method_; }
  const std::string& URL() const override { return url_; }
  int Port() const override { return port_; }
  std::string ToJSON(std::string_view text) const override;
  std::map<std::string, std::string> ToJSONItem(std::string_view text) const override;

 private:
  std::string domain_;
  std::string method_;
  std::string url_;
  int port_;
};

// Prints the request line as a debug line and splits the host into domain
// and port (80 unless a decimal port follows the first ":").
RequestModel NewRequestModel(std::string_view method, std::string_view host,
                             std::string_view target);

}  // namespace zel::web
