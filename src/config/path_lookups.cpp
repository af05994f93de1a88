#include "config/path_lookups.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_system.hpp"
#include "util/text.hpp"

namespace zel::config {

namespace {

// Everything that can change what a lookup through a folder finds: entries
// made, removed or renamed, an entry's or the folder's own permissions, the
// folder's removal or renaming. Writes to files are left out: they do not
// change what a lookup finds (only a file's size and times, which callers
// read from the open file), and a log written in a folder on the way would
// otherwise make everything be forgotten on every request.
constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Enough for a site's files; past it the oldest knowledge is dropped, so
// lookups of made-up URLs cannot grow memory.
constexpr std::size_t kMaxRemembered = 16384;

// File systems that report every change made to them through the kernel.
// On the others (NFS, SMB, FUSE, ...) another machine or process can
// change files unseen, so nothing found there is remembered.
bool ReportsChanges(const char* folder) {
  struct statfs info {};
  if (::statfs(folder, &info) != 0) return false;
  switch (static_cast<std::uint64_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlayfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

bool IsLink(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

struct PathLookups::State {
  // The inotify descriptor; -1: nothing is remembered. Changed only while
  // both mutexes are held; read without them by Refresh's quick look.
  std::atomic<int> reports{-1};
  // Held from a read of the reports until what they tell is forgotten, so
  // that one reader at a time empties the queue (see Refresh).
  std::mutex reading;
  // Set while a holder of `reading` may have taken reports from the queue
  // that it has not yet acted on: an empty queue does not mean "nothing to
  // forget" then.
  std::atomic<bool> consuming{false};
  // Held for everything remembered, never across a system call's wait.
  std::mutex mutex;
  // Counts the times everything was forgotten: a lookup made across one is
  // not remembered, as a report may have been read before it was stored.
  // Changed under mutex; read without it by Generation, on every request.
  std::atomic<std::uint64_t> generation{0};
  std::unordered_map<std::string, std::optional<platform::FileIdentity>, util::TextHash,
                     std::equal_to<>>
      found;
  std::unordered_set<std::string, util::TextHash, std::equal_to<>> watched;
  // Folders a lookup through which cannot be remembered (see Watch).
  std::unordered_set<std::string, util::TextHash, std::equal_to<>> unwatchable;
  std::unordered_map<std::string, Found, util::TextHash, std::equal_to<>> searches;

  // What the reports read tell: nothing changed, entries changed, or a
  // folder itself went, came or moved, so that a path once watched as a
  // folder may name another now; or the reports can no longer be read.
  enum class Change { kNone, kEntries, kFolders, kUnreadable };

  void Forget(Change change) {
    if (change == Change::kNone) return;
    if (change == Change::kUnreadable) {
      // Nothing can be remembered any more.
      ::close(reports.exchange(-1));
    }
    found.clear();
    searches.clear();
    unwatchable.clear();
    if (change >= Change::kFolders) watched.clear();
    ++generation;
  }

  // Reads the reports queued. A burst larger than the few reads made here
  // leaves reports for the next call, which then forgets once more: never
  // too little, and never a loop that changes made all the time could keep
  // running.
  Change ReadReports() {
    alignas(inotify_event) std::array<char, 8192> buffer;
    Change change = Change::kNone;
    for (int reads = 0; reads < 4; ++reads) {
      const ssize_t got = ::read(reports, buffer.data(), buffer.size());
      if (got > 0) {
        change = std::max(change, ChangeIn(buffer.data(), static_cast<std::size_t>(got)));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != EAGAIN) return Change::kUnreadable;
      break;
    }
    return change;
  }

  static Change ChangeIn(const char* events, std::size_t size) {
    constexpr std::uint32_t kFolderGone = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    constexpr std::uint32_t kWatchGone =
        IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;
    Change change = Change::kEntries;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      inotify_event event;
      std::memcpy(&event, events + at, sizeof event);
      if ((event.mask & kWatchGone) || ((event.mask & IN_ISDIR) && (event.mask & kFolderGone))) {
        return Change::kFolders;
      }
      at += sizeof(inotify_event) + event.len;
    }
    return change;
  }

  // Watches folder, one the lookup of a path passes through: kEnd when
  // there is no folder there to pass through, kUnknowable when a lookup
  // through it cannot be remembered.
  enum class Passage { kWatched, kEnd, kUnknowable };
  Passage Watch(const std::string& folder) {
    if (watched.contains(folder)) return Passage::kWatched;
    if (unwatchable.contains(folder)) return Passage::kUnknowable;
    if (::inotify_add_watch(reports, folder.c_str(), kWatched | IN_ONLYDIR | IN_DONT_FOLLOW) >= 0) {
      if (ReportsChanges(folder.c_str())) {
        watched.insert(folder);
        return Passage::kWatched;
      }
    } else if ((errno == ENOENT || errno == ENOTDIR) && !IsLink(folder.c_str())) {
      // Missing or not a folder: the lookup ends here, in a folder watched
      // already. A link, though, leads to folders that are not watched.
      return Passage::kEnd;
    }
    // Unreported changes, a link, no permission or no watch left.
    if (unwatchable.size() >= kMaxRemembered) unwatchable.clear();
    unwatchable.insert(folder);
    return Passage::kUnknowable;
  }

  // Watches every folder the lookup of path passes through, from "/" (or
  // the working folder) down; false when its result cannot be remembered.
  bool WatchPassage(std::string_view path) {
    if (Watch(path.starts_with('/') ? "/" : ".") != Passage::kWatched) return false;
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      if (path[slash - 1] == '/') continue;
      switch (Watch(std::string(path.substr(0, slash)))) {
        case Passage::kWatched:
          break;
        case Passage::kEnd:
          return true;
        case Passage::kUnknowable:
          return false;
      }
    }
    return true;
  }
};

PathLookups::PathLookups() : state_(std::make_unique<State>()) {
  state_->reports = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

PathLookups::~PathLookups() {
  if (state_->reports >= 0) ::close(state_->reports.load());
}

void PathLookups::Refresh() {
  State& state = *state_;
  // Every request of every event loop comes here, and almost always there
  // is nothing to read: a look at the queue's length, which takes nothing
  // from it, settles that without a lock, so the loops do not queue up
  // behind one another's system call. A change finished before this look
  // has its report either still queued (seen here) or taken by a reader
  // that set `consuming` before its read and clears it once it has
  // forgotten; the kernel orders the two system calls, and with them the
  // flag's store before its load here.
  const int reports = state.reports.load();
  if (reports < 0) return;
  int queued = 0;
  if (::ioctl(reports, FIONREAD, &queued) == 0 && queued == 0 && !state.consuming.load()) return;
  // A request that comes while another reads waits for it to forget what
  // it read: finding the queue emptied, it would otherwise use what those
  // reports make stale. Lookups wait only for the forgetting itself, not
  // for the read.
  std::lock_guard reading(state.reading);
  if (state.reports.load() < 0) return;
  state.consuming.store(true);
  const State::Change change = state.ReadReports();
  if (change != State::Change::kNone) {
    std::lock_guard lock(state.mutex);
    state.Forget(change);
  }
  state.consuming.store(false);
}

std::optional<platform::FileIdentity> PathLookups::Stat(std::string_view path, bool refreshed,
                                                        bool* remembered) {
  State& state = *state_;
  std::uint64_t generation = 0;
  bool rememberable = false;
  bool ignored = false;
  bool& kept = remembered ? *remembered : ignored;
  kept = false;
  if (!refreshed) Refresh();
  {
    std::lock_guard lock(state.mutex);
    if (state.reports < 0) return platform::StatFile(path);
    if (const auto known = state.found.find(path); known != state.found.end()) {
      kept = true;
      return known->second;
    }
    generation = state.generation;
    // Watched before it is looked at, so that a change made after the look
    // is reported.
    rememberable = !path.empty() && state.WatchPassage(path);
  }
  std::optional<platform::FileIdentity> identity = platform::StatFile(path);
  if (!rememberable) return identity;
  const std::string name(path);
  // A link at the end leads to a place whose changes are not reported.
  if (IsLink(name.c_str())) return identity;
  std::lock_guard lock(state.mutex);
  if (state.generation != generation) return identity;
  if (state.found.size() >= kMaxRemembered) state.found.clear();
  state.found.emplace(name, identity);
  kept = true;
  return identity;
}

std::optional<PathLookups::Found> PathLookups::Recall(std::string_view search) {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  if (const auto known = state.searches.find(search); known != state.searches.end()) {
    return known->second;
  }
  return std::nullopt;
}

std::uint64_t PathLookups::Generation() {
  return state_->generation.load(std::memory_order_acquire);
}

bool PathLookups::Keep(std::string search, Found found, std::uint64_t generation) {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  if (state.generation != generation || state.reports.load() < 0) return false;
  if (state.searches.size() >= kMaxRemembered) state.searches.clear();
  state.searches.insert_or_assign(std::move(search), std::move(found));
  return true;
}

}  // namespace zel::config
