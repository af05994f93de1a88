/*
 * Builds the response every request starts from: not served, status 502.
 */
#include "web/response.hpp"

#include <cstdint>

namespace zel::web {

util::Dictionary GetDefaultHTTPResponse() {
  return util::Dictionary{{kOkKey, false}, {kCodeKey, std::int64_t{502}}};
}

}  // namespace zel::web
