/*
 * Parses a one-line route definition with the RE_ROUTE pattern and builds an immutable RoutesModel
 * from its groups. The URL part becomes an anchored, case-insensitive RE2 expression: each
 * "{name}" becomes one capture group and its name is appended to Variables in the same order, so
 * GetVariables can later pair the names with the groups of a match. A path route adds a last
 * capture for "path". Option group names are looked up in the given OptionGroups and their header
 * dictionaries are merged into Options.
 */
#include "web/routes_model.hpp"

#include <re2/re2.h>

#include "util/ascii.hpp"
#include "util/lookup.hpp"
#include "util/patterns.hpp"

namespace zel::web {

namespace {

// Splits at every comma and keeps empty parts, so "a,,b" gives {"a", "", "b"} and "a," gives {"a",
// ""}.
util::Strings SplitCommas(const std::string& text) {
  util::Strings parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // On the last part comma is npos, so comma - start wraps to a huge count and substr takes the
    // rest of the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

util::Dictionary RoutesModel::GetVariables(const util::Strings& groups) const {
  util::Dictionary variables;
  // groups[0] is the whole match, so name i takes group i + 1; with Variables {"page", "path"} and
  // groups {"/docs/a/b", "a", "/b"} this gives page "a" and path "/b". A name given twice keeps
  // its later value.
  for (std::size_t i = 0; i < Variables.size() && i + 1 < groups.size(); ++i) {
    variables.insert_or_assign(Variables[i], groups[i + 1]);
  }
  return variables;
}

RoutesModel NewRoutesModel(const std::string& pattern, const OptionGroups* options) {
  const util::PatternMatch match = util::Patterns.Match(pattern, util::Patterns.RE_ROUTE);
  RoutesModel route;
  // A definition RE_ROUTE does not match gives a route with Ok false and no compiled URL.
  if (!match.Ok) return route;
  const util::Strings& group = match.Groups;
  const std::string& method = group[1];
  const std::string& url = group[2];
  const std::string& view = group[5];
  const std::string& path = group[6];
  const std::string& permissions = group[7];
  const std::string& option_names = group[8];

  std::string expression =
      "(?i)^" + util::Patterns.Replace(url, util::Patterns.RE_ROUTES_FORMAT,
                                       [&route](const util::PatternMatch& part) -> std::string {
                                         // A non-empty group 1 is a variable name; its capture
                                         // group is added in the same order as its name in
                                         // Variables.
                                         if (!part.Groups[1].empty()) {
                                           route.Variables.push_back(part.Groups[1]);
                                           return "([^\\/]+)";
                                         }
                                         // Any other matched text is escaped so that it matches
                                         // literally.
                                         return "\\" + part.Groups[2];
                                       });
  // "path" is pushed last, matching the trailing "(.*)", the last group of the expression.
  if (!path.empty()) {
    route.Variables.push_back("path");
    expression += "(.*)$";
  } else {
    expression += "$";
  }

  auto compiled = std::make_shared<const re2::RE2>(expression, re2::RE2::Quiet);
  // A URL the expression cannot be built from (bytes that are not UTF-8)
  // makes no route, rather than a route that never matches.
  if (!compiled->ok()) return RoutesModel();
  route.Ok = true;
  route.Method = util::ASCIILowerCase(method);
  route.URL = std::move(compiled);
  route.View = view;
  route.Path = path;
  if (!permissions.empty()) route.Permissions = SplitCommas(permissions);
  if (!option_names.empty()) {
    route.Options.emplace();
    for (const std::string& name : SplitCommas(option_names)) {
      // Without option groups, Options stays present but empty.
      if (options == nullptr) break;
      const auto found = options->find(name);
      if (found == options->end()) continue;
      if (const util::Dictionary* headers = found->second.get_if<util::Dictionary>()) {
        // The first group listed wins a header that several groups set.
        util::AppendInDictionary(*route.Options, *headers, false);
      }
    }
  }
  // A route with both a path and a view is a path route.
  route.Type = !route.Path.empty() ? kPathRoute : !route.View.empty() ? kViewRoute : 0;
  return route;
}

}  // namespace zel::web
