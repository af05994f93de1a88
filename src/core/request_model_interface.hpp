// What applications and routes see of one HTTP request: its domain (the Host
// header up to the first ":"), its method in lower case, the request target
// exactly as received, and its port.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zel::core {

class RequestModelInterface {
 public:
  virtual ~RequestModelInterface() = default;
  virtual const std::string& Domain() const = 0;
  virtual const std::string& Method() const = 0;
  virtual const std::string& URL() const = 0;
  virtual int Port() const = 0;
  // Declared for callers outside the system; they have no behaviour here.
  virtual std::string ToJSON(std::string_view text) const = 0;
  virtual std::map<std::string, std::string> ToJSONItem(std::string_view text) const = 0;
};

}  // namespace zel::core
