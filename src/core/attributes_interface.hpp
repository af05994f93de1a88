// What services see of the attribute builder.
#pragma once

#include <string>

#include "util/value.hpp"

namespace zel::core {

class AttributesInterface {
 public:
  virtual ~AttributesInterface() = default;
  // The HTML attribute text of attributes, filtered by the included and
  // excluded names.
  virtual std::string Create(const util::Value& attributes, const util::Value& included,
                             const util::Value& excluded) const = 0;
};

}  // namespace zel::core
