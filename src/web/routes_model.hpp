// One route, parsed from its one-line definition:
//
//   [method:]url-pattern target [permissions|* option-groups]
//
//   RoutesModel route = NewRoutesModel("get:/docs/{page} /Public/docs", nullptr);
//   // Method "get", Variables {"page", "path"}, Path "/Public/docs", Type 1
//
// "{name}" in the URL pattern stands for one path segment; a path route also
// captures whatever follows as "path". A route is immutable once built and
// safe to share between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/value.hpp"

namespace re2 {
class RE2;
}

namespace zel::web {

// Group name to a Dictionary of header names and values.
using OptionGroups = util::Dictionary;

struct RoutesModel {
  std::string Method;
  std::shared_ptr<const re2::RE2> URL;  // anchored, case-insensitive
  std::string View;
  std::string Path;
  bool Ok = false;
  int I = 0;
  util::Strings Variables;
  std::optional<util::Strings> Permissions;
  int Type = 0;  // 1 path, 2 view, 0 otherwise
  std::optional<util::Dictionary> Options;

  // The URL variables of a match: the i-th name to the text of group i.
  util::Dictionary GetVariables(const util::Strings& groups) const;
};

// Route types.
inline constexpr int kPathRoute = 1;
inline constexpr int kViewRoute = 2;

// options: the option groups, or null when there are none.
RoutesModel NewRoutesModel(const std::string& pattern, const OptionGroups* options);

}  // namespace zel::web
