// What an application sees of its routes table.
#pragma once

#include <utility>

#include "core/request_model_interface.hpp"
#include "util/value.hpp"

namespace zel::core {

class RoutesInterface {
 public:
  virtual ~RoutesInterface() = default;
  // The response dictionary, and whether the table accepted the request.
  virtual std::pair<util::Dictionary, bool> Go(const RequestModelInterface& request,
                                               const util::Dictionary& settings,
                                               const util::Strings& paths) const = 0;
};

}  // namespace zel::core
