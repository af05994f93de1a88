// What the HTTP drivers see of the applications manager.
#pragma once

#include "core/request_model_interface.hpp"
#include "util/value.hpp"

namespace zel::core {

class ApplicationsInterface {
 public:
  virtual ~ApplicationsInterface() = default;
  // The response dictionary for request.
  virtual util::Dictionary Go(const RequestModelInterface& request) const = 0;
};

}  // namespace zel::core
