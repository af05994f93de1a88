// What services see of the element builder: HTML from element descriptions
// [tag, attributes, children], the main menu, lazy images and licence badges.
#pragma once

#include <string>

#include "util/value.hpp"

namespace zel::core {

class ComponentsInterface {
 public:
  virtual ~ComponentsInterface() = default;
  virtual util::Array CreateMainMenu(const util::Array& items) const = 0;
  virtual util::Array Image(const util::Value& inputs) const = 0;
  virtual util::Array LicensesBuild(const util::ArrayList& licenses) const = 0;
  virtual std::string Set(const util::ArrayList& items) const = 0;
};

}  // namespace zel::core
