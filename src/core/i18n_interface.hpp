// What services see of the translations manager.
#pragma once

#include <string>
#include <string_view>

#include "util/value.hpp"

namespace zel::core {

class I18NInterface {
 public:
  virtual ~I18NInterface() = default;
  // The translated text of the first known key of texts, with "{name}"
  // variables filled from inputs; fallback when none is known.
  virtual std::string Get(const util::Value& texts, const util::Value& inputs,
                          std::string_view fallback) const = 0;
  // The same without variables.
  virtual std::string GetRaw(const util::Value& texts, std::string_view fallback) const = 0;
};

}  // namespace zel::core
