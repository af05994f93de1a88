#include "config/url_path_driver.hpp"

#include <algorithm>
#include <filesystem>

#include "config/json_loader.hpp"
#include "diag/debug.hpp"
#include "platform/file_system.hpp"
#include "util/patterns.hpp"

namespace zel::config {

namespace {

bool IsDOSPath(std::string_view path) {
  return path.find('\\') != std::string_view::npos;
}

util::Strings RootPaths(std::string_view executable_path) {
  util::Strings roots{""};
  if (executable_path.empty()) return roots;
  std::string path(executable_path);
  roots.push_back(path);
  // The executable's directory and the two above it; a path that cannot be
  // shortened any further stands in for the missing ancestors.
  for (int step = 0; step < 3; ++step) {
    const util::PatternMatch parent = util::Patterns.Match(path, util::Patterns.RE_PARENT_PATH);
    if (parent.Ok) path = parent.Groups[1];
    if (path.empty()) break;
    roots.push_back(path);
  }
  return roots;
}

}  // namespace

URLPathDriver::URLPathDriver(core::ZelModel zel)
    : URLPathDriver(std::move(zel), platform::GetCurrentDirectory()) {}

URLPathDriver::URLPathDriver(core::ZelModel zel, std::string_view executable_path)
    : zel(std::move(zel)),
      root_paths(RootPaths(executable_path)),
      is_dos(IsDOSPath(executable_path)),
      slash(is_dos ? "\\" : "/"),
      lookups_(std::make_unique<PathLookups>()) {
  diag::DebugPrint(util::Value(root_paths));
}

std::string URLPathDriver::GetAbsolutePath(std::string_view path,
                                           const util::Strings& roots) const {
  return FindPath(path, roots, {}, false).path;
}

void URLPathDriver::Refresh() const {
  lookups_->Refresh();
}

std::uint64_t URLPathDriver::LookupGeneration() const {
  return lookups_->Generation();
}

std::optional<platform::FileIdentity> URLPathDriver::StatPath(std::string_view path, bool refreshed,
                                                              bool* remembered) const {
  return lookups_->Stat(path, refreshed, remembered);
}

core::URLPathInterface::FoundPath URLPathDriver::FindPath(std::string_view path,
                                                          const util::Strings& roots,
                                                          std::string_view missing,
                                                          bool refreshed) const {
  if (!refreshed) lookups_->Refresh();
  // The same search is made on every request for a URL: once each of its
  // lookups is remembered, so is its outcome, and the places are not built
  // and looked up again one by one.
  std::string search;
  search.reserve(path.size() + missing.size() + 64);
  search.append(path).append(1, '\0').append(missing);
  for (const std::string& root : roots) search.append(1, '\0').append(root);
  if (std::optional<PathLookups::Found> known = lookups_->Recall(search)) {
    return {std::move(known->path), known->identity, true};
  }
  const std::uint64_t generation = lookups_->Generation();
  bool remembered = true;
  const auto outcome = [&](std::string place, std::optional<platform::FileIdentity> identity) {
    // Kept only while nothing was forgotten since the search began.
    if (remembered) remembered = lookups_->Keep(std::move(search), {place, identity}, generation);
    return FoundPath{std::move(place), identity, remembered};
  };
  // Different roots often give the same place (the root "" and a path that
  // is already absolute): each place is examined once. The places found
  // missing are kept in one text, each ended by a NUL (no path holds one).
  std::string absent;
  const auto known_absent = [&absent](std::string_view place) {
    for (std::size_t start = 0; start < absent.size();) {
      const std::size_t end = absent.find('\0', start);
      if (std::string_view(absent).substr(start, end - start) == place) return true;
      start = end + 1;
    }
    return false;
  };
  if (!missing.empty()) {
    // Runs of "/" name the same place as one, so the missing place is known
    // in its fixed form too (a backslash is a character of its own here).
    const bool same_place = !is_dos && missing.find('\\') == std::string_view::npos;
    if (same_place) {
      AppendFixed(absent, missing);
    } else {
      absent += missing;
    }
    absent += '\0';
  }
  // The path is fixed once; under a root (which then ends with a slash) its
  // own leading slash joins that one.
  std::string fixed_path;
  AppendFixed(fixed_path, path);
  // Room for the longest candidate at once: this runs on every request.
  std::size_t longest_root = 0;
  for (const util::Strings* list : {&roots, &root_paths}) {
    for (const std::string& root : *list) longest_root = std::max(longest_root, root.size());
  }
  const std::string_view under_root =
      std::string_view(fixed_path).substr(fixed_path.starts_with(slash) ? 1 : 0);
  std::string candidate;
  candidate.reserve(longest_root + fixed_path.size() + 1);
  absent.reserve(absent.size() + 4 * candidate.capacity());
  for (const util::Strings* list : {&roots, &root_paths}) {
    for (const std::string& root : *list) {
      candidate.clear();
      if (root.empty()) {
        candidate += fixed_path;
      } else {
        AppendFixed(candidate, root);
        AppendFixed(candidate, slash);
        candidate += under_root;
      }
      if (known_absent(candidate)) continue;
      bool kept = false;
      std::optional<platform::FileIdentity> found = lookups_->Stat(candidate, true, &kept);
      remembered = remembered && kept;
      if (found) return outcome(std::move(candidate), found);
      absent += candidate;
      absent += '\0';
    }
  }
  return outcome(std::string(path), std::nullopt);
}

// Every run of "/" and "\\" (RE_SLASH) becomes one slash. Written as a loop:
// it runs for every root tried on every request, where the pattern engine
// cost most of the time of a static file.
std::string URLPathDriver::FixPath(std::string_view path) const {
  std::string fixed;
  AppendFixed(fixed, path);
  return fixed;
}

// Appends path to out fixed as FixPath does, a run of separators that
// spans the two becoming one slash too.
void URLPathDriver::AppendFixed(std::string& out, std::string_view path) const {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  bool in_run = !out.empty() && separator(out.back());
  const std::size_t length = out.size();
  out.resize(length + path.size());  // the fixed text is never longer
  char* next = out.data() + length;
  for (const char c : path) {
    if (!separator(c)) {
      *next++ = c;
    } else if (!in_run) {
      *next++ = slash.front();
    }
    in_run = separator(c);
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

std::string URLPathDriver::GetSlash() const {
  return slash;
}

util::Bytes URLPathDriver::LoadBinaryFile(std::string_view path) const {
  return util::Bytes{LoadFile(path)};
}

std::string URLPathDriver::LoadFile(std::string_view path) const {
  return platform::ReadWholeFile(GetAbsolutePath(path, {})).value_or("");
}

void URLPathDriver::LoadJSON(const util::Value& inputs,
                             const std::function<void(const util::Value&)>& callback,
                             bool only_dictionaries) const {
  LoadJSONDocuments(*this, inputs, callback, only_dictionaries);
}

std::shared_ptr<URLPathDriver> NewURLPathDriver(core::ZelModel zel) {
  return std::make_shared<URLPathDriver>(std::move(zel));
}

std::shared_ptr<URLPathDriver> NewURLPathDriver(core::ZelModel zel,
                                                std::string_view executable_path) {
  return std::make_shared<URLPathDriver>(std::move(zel), executable_path);
}

}  // namespace zel::config
