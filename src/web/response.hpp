// The response dictionary every request ends in, and the names of its keys:
// the routes write them, the HTTP driver reads them. "ok" and "code" are
// always there; once something was served, "mime" and either the body
// ("response") or a file to send from the disk ("file"); a route's extra
// headers ("options") with the statuses that take them.
#pragma once

#include <string>

#include "util/value.hpp"

namespace zel::web {

// Strings, not character arrays: every request looks several of them up,
// and a string key is compared without measuring it first.

// Boolean: a route served a file or a page.
inline const std::string kOkKey = "ok";
// Integer: the HTTP status.
inline const std::string kCodeKey = "code";
// String or Bytes: the body.
inline const std::string kResponseKey = "response";
// String: the Content-Type header.
inline const std::string kMimeKey = "mime";
// Dictionary: extra headers, name to value.
inline const std::string kOptionsKey = "options";
// Integer: a served file's modification time in seconds, for validators and ranges.
inline const std::string kModifiedKey = "modified";
// String: a served file's entity tag, quotes included, when its identity names its content.
inline const std::string kFileTagKey = "file_tag";
// String: the path of a file too large to hold in memory, sent from the disk in place of a body.
inline const std::string kFileKey = "file";

// "ok" false and "code" 502: what a request gets when nobody takes it.
util::Dictionary GetDefaultHTTPResponse();

}  // namespace zel::web
