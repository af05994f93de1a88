// The response dictionary every request ends in: "ok", "code", and once
// something was served "response" (string or Bytes), "mime" and possibly
// "options" (extra headers). A served file also carries "modified", its
// modification time in seconds, for validators and ranges.
#pragma once

#include "util/value.hpp"

namespace zel::web {

// "ok" false and "code" 502: what a request gets when nobody takes it.
util::Dictionary GetDefaultHTTPResponse();

}  // namespace zel::web
