// The response dictionary every request ends in, and the names of its keys:
// the routes write them, the HTTP driver reads them. "ok" and "code" are
// always there; once something was served, "mime" and either the body
// ("response") or a file to send from the disk ("file"); a route's extra
// headers ("options") with the statuses that take them.
#pragma once

#include "util/value.hpp"

namespace zel::web {

// Boolean: a route served a file or a page.
inline constexpr char kOkKey[] = "ok";
// Integer: the HTTP status.
inline constexpr char kCodeKey[] = "code";
// String or Bytes: the body.
inline constexpr char kResponseKey[] = "response";
// String: the Content-Type header.
inline constexpr char kMimeKey[] = "mime";
// Dictionary: extra headers, name to value.
inline constexpr char kOptionsKey[] = "options";
// Integer: a served file's modification time in seconds, for validators and ranges.
inline constexpr char kModifiedKey[] = "modified";
// String: a served file's entity tag, quotes included, when its identity names its content.
inline constexpr char kFileTagKey[] = "file_tag";
// String: the path of a file too large to hold in memory, sent from the disk in place of a body.
inline constexpr char kFileKey[] = "file";

// "ok" false and "code" 502: what a request gets when nobody takes it.
util::Dictionary GetDefaultHTTPResponse();

}  // namespace zel::web
