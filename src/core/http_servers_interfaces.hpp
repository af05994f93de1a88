// Lets the container hold the HTTP servers manager; it offers no operations.
#pragma once

namespace zel::core {

class HTTPServersInterfaces {
 public:
  virtual ~HTTPServersInterfaces() = default;
};

}  // namespace zel::core
