// A route definition: the first line of the input is parsed as one, the rest
// is a request URL matched against the route that came out. A route that
// fits the syntax must always give a compiled URL expression with one
// capture group per variable, whatever the definition holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "util/patterns.hpp"
#include "web/routes_model.hpp"

namespace {

using zel::util::Dictionary;

const zel::web::OptionGroups& Groups() {
  static const zel::web::OptionGroups groups{
      {"cache", Dictionary{{"cache-control", "no-cache"}}},
      {"cors", Dictionary{{"access-control-allow-origin", "*"}, {"cache-control", "public"}}},
  };
  return groups;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string definition(input.substr(0, line_end));
  const std::string_view url =
      line_end == std::string_view::npos ? "/" : input.substr(line_end + 1);

  const zel::web::RoutesModel route = zel::web::NewRoutesModel(definition, &Groups());
  if (!route.Ok) return 0;
  Require(route.URL != nullptr && route.URL->ok());
  Require(route.URL->NumberOfCapturingGroups() == static_cast<int>(route.Variables.size()));
  Require(route.Type != zel::web::kPathRoute || route.Variables.back() == "path");

  const zel::util::PatternMatch match = zel::util::Patterns.Match(url, *route.URL);
  if (match.Ok) route.GetVariables(match.Groups);
  return 0;
}
