// What looking up a path found (a file, a folder or nothing), remembered so
// that the same lookup on the next request makes no system call. Every
// folder a remembered lookup went through is watched (inotify): the kernel
// queues a report of each change to them as the change is made, and those
// reports are read before anything remembered is used, so a change finished
// before a lookup began is always seen by it. Any report forgets what was
// found (and which folders are watched, when a folder went or moved).
//
// Lookups through a symbolic link, on a file system whose changes may go
// unreported (network file systems), or past the watch limits are not
// remembered: they go to the disk every time. Safe on any thread.
//
//   PathLookups lookups;
//   lookups.Refresh();                                    // as a request begins
//   auto found = lookups.Stat("/srv/site/page.html", true);
//   if (auto known = lookups.Recall(search)) return *known;  // a whole search
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.hpp"

namespace zel::config {

class PathLookups {
 public:
  PathLookups();
  ~PathLookups();
  PathLookups(const PathLookups&) = delete;
  PathLookups& operator=(const PathLookups&) = delete;

  // Reads the reports of changes and forgets what they make stale.
  void Refresh();
  // What is at path (links followed), or none. The identity of something
  // remembered is the one of its lookup: read a file's size and times from
  // the open file. `refreshed`: Refresh ran since the caller's request began,
  // so this lookup need not read the reports itself.
  // `remembered`, when given, tells whether the answer is remembered (and so
  // stays true until a report is read).
  std::optional<platform::FileIdentity> Stat(std::string_view path, bool refreshed,
                                             bool* remembered = nullptr);

  // A search over several places, remembered whole: the place it settled on
  // (or the caller's answer for none) and what is there. Forgotten with the
  // lookups.
  struct Found {
    std::string path;
    std::optional<platform::FileIdentity> identity;
  };
  std::optional<Found> Recall(std::string_view search);
  // Counts the times everything was forgotten; read before a search's first
  // lookup and handed to Keep.
  std::uint64_t Generation();
  // Remembers search's outcome, when nothing was forgotten since generation:
  // for a search whose every lookup was remembered. False when it is not.
  bool Keep(std::string search, Found found, std::uint64_t generation);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zel::config
