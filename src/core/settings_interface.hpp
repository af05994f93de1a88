// What services see of the settings manager: one lookup by alias keys over
// the caller's inputs, the secrets, the settings and the built-in defaults.
#pragma once

#include <optional>

#include "util/value.hpp"

namespace zel::core {

class SettingsInterface {
 public:
  virtual ~SettingsInterface() = default;
  virtual util::Value Get(const util::Value& keys, const util::Value& inputs,
                          const std::optional<util::Value>& fallback = std::nullopt) const = 0;
  // The files read as settings or secrets, as absolute paths with links
  // resolved: no route may serve them.
  virtual const util::Strings& ConfigurationFiles() const = 0;
};

}  // namespace zel::core
