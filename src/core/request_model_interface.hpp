// What applications and routes see of one HTTP request.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zel::core {

class RequestModelInterface {
 public:
  virtual ~RequestModelInterface() = default;
  virtual std::string ToJSON(std::string_view text) const = 0;
  virtual std::map<std::string, std::string> ToJSONItem(std::string_view text) const = 0;
};

}  // namespace zel::core
