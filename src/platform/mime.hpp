// The MIME type of a file by its extension: a built-in table, overridden by
// the system register /etc/mime.types, overridden in turn by the types that
// the HTTP layer registers while it starts.
//
//   GetMime("site/style.CSS")     == "text/css; charset=utf-8"
//   GetMime("dir.v2/README")      == "application/octet-stream"
//   RegisterMime(".js", "application/javascript");
//
// The register is read on first use. Once read it never changes; a read that
// fails is tried again on a later use, kMimeRegisterRetry after the last
// attempt at the soonest. GetMime is safe from any thread, even while a
// registration or a read of the register runs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/text.hpp"

namespace zel::platform {

using MimeTable = std::map<std::string, std::string, std::less<>>;

// How long a register that could not be read is left alone: its absence
// costs no read per file served, and its return is seen soon.
inline constexpr std::chrono::seconds kMimeRegisterRetry{5};

// The type for the extension of path's last component, tried as written and
// then in lower case; "application/octet-stream" when there is none.
std::string GetMime(std::string_view path);
// The extension GetMime looks up (without its dot): what follows the last
// "." of path when no "/" or "\\" follows it and it is not empty.
std::optional<std::string_view> MimeExtension(std::string_view path);
// Makes extension (with its dot, e.g. ".js") give type from now on.
void RegisterMime(std::string_view extension, std::string_view type);

// The entries of a register in the mime.types form: "type ext ext ..." per
// line, "#" comments; later lines win. A "text/" type without parameters gets
// "; charset=utf-8", as the built-in text types have.
MimeTable ParseMimeTypes(std::string_view text);

// The table behind GetMime, over the register at register_path, with the
// clock that times the retries of its reading.
class MimeTypes {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  MimeTypes(std::string register_path, Clock clock);

  std::string Get(std::string_view path);
  void Register(std::string_view extension, std::string_view type);

 private:
  void ReadRegisterWhenDue();

  const std::string register_path_;
  const Clock clock_;
  std::atomic<bool> register_read_{false};
  std::mutex reading_;  // one reader of the register at a time
  // On the clock, since its epoch: while the register is missing, uses
  // before it neither read nor wait for one another.
  std::atomic<std::chrono::steady_clock::duration> next_attempt_{};
  std::shared_mutex tables_;
  // Hashed: every file served looks its extension up, in a register of
  // about a thousand entries. types_ is what a lookup reads: built in, then
  // the register's entries, then RegisterMime's, which registered_ keeps so
  // that a register read later does not replace them.
  util::TextHashed<std::string> types_;
  util::TextHashed<std::string> registered_;
};

}  // namespace zel::platform
