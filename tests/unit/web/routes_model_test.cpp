/*
 * Checks how route definitions of the form "method:url target [permissions options]" become a
 * RoutesModel, and how a request's host header splits into domain and port. Each parse is compared
 * field by field: the lowercased method, the URL turned into a case-insensitive anchored RE2
 * pattern, the variable names, the view, the folder path and the type number. A folder target adds
 * a trailing capture named "path", while the other targets end at $. Option groups are looked up
 * by name in the map passed in, which may be null when no options are named.
 */
#include "web/routes_model.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "util/patterns.hpp"
#include "web/request_model.hpp"

namespace zel::web {
namespace {

using util::Dictionary;
using util::Strings;

// One expected parse; when ok is false, every other field is expected empty or zero.
struct RouteCase {
  const char* definition;
  bool ok;
  const char* method;
  const char* url;
  Strings variables;
  const char* view;
  const char* path;
  int type;
};

TEST(RoutesModel, ParsesEveryTargetForm) {
  // Braces become [^/]+ groups named in order, and metacharacters such as . and + are escaped. A
  // trailing space, a lone third word or a single word is refused.
  const RouteCase cases[] = {
      {"get:/docs/{page} /Public/docs",
       true,
       "get",
       "(?i)^\\/docs\\/([^\\/]+)(.*)$",
       {"page", "path"},
       "",
       "/Public/docs",
       1},
      {"/ index", true, "", "(?i)^\\/$", {}, "index", "", 2},
      {"/api/{id} module:function", true, "", "(?i)^\\/api\\/([^\\/]+)$", {"id"}, "", "", 0},
      {"POST:/a.b+c /x", true, "post", "(?i)^\\/a\\.b\\+c(.*)$", {"path"}, "", "/x", 1},
      {"/{a}-{b} v", true, "", "(?i)^\\/([^\\/]+)\\-([^\\/]+)$", {"a", "b"}, "v", "", 2},
      {"get:/ /Public ", false, "", "", {}, "", "", 0},
      {"get:/ /Public admin", false, "", "", {}, "", "", 0},
      {"/JSON/routes.json", false, "", "", {}, "", "", 0},
      // Bytes that are not UTF-8 cannot go into the URL expression.
      {"post:/da\xe0\x9c\x9f"
       "c /P",
       false,
       "",
       "",
       {},
       "",
       "",
       0},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.definition);
    const RoutesModel route = NewRoutesModel(c.definition, nullptr);
    EXPECT_EQ(route.Ok, c.ok);
    EXPECT_EQ(route.Method, c.method);
    // URL is a pointer that stays empty when the parse failed, so the empty pattern stands for
    // none.
    EXPECT_EQ(route.URL ? route.URL->pattern() : "", c.url);
    EXPECT_EQ(route.Variables, c.variables);
    EXPECT_EQ(route.View, c.view);
    EXPECT_EQ(route.Path, c.path);
    EXPECT_EQ(route.Type, c.type);
  }
}

TEST(RoutesModel, PermissionsAndOptionGroups) {
  const OptionGroups groups = {
      {"cache", Dictionary{{"cache-control", "no-cache"}, {"x-from", "cache"}}},
      {"cors", Dictionary{{"access-control-allow-origin", "*"}, {"x-from", "cors"}}},
  };
  // Permissions split on commas; the unknown group "missing" is skipped and the other two merge.
  const RoutesModel both = NewRoutesModel("get:/ /Public admin,editor cache,missing,cors", &groups);
  ASSERT_TRUE(both.Ok);
  EXPECT_EQ(both.Permissions, (Strings{"admin", "editor"}));
  // The first group listed wins a header both set.
  EXPECT_EQ(util::Value(*both.Options), util::Value(Dictionary{{"access-control-allow-origin", "*"},
                                                               {"cache-control", "no-cache"},
                                                               {"x-from", "cache"}}));
  // A "*" in the permissions place gives no permission list at all, not an empty one, and a
  // definition without an options word gives no Options.
  const RoutesModel star = NewRoutesModel("get:/ /Public * cors", &groups);
  EXPECT_FALSE(star.Permissions.has_value());
  EXPECT_EQ(star.Options->size(), 2u);
  EXPECT_FALSE(NewRoutesModel("get:/ /Public", &groups).Options.has_value());
}

TEST(RoutesModel, UrlMatchIgnoresCaseAndCapturesTheRest) {
  const RoutesModel route = NewRoutesModel("/static /Public", nullptr);
  // "/STATIC" matches "/static" because the pattern carries (?i); what follows the prefix becomes
  // the path variable.
  const util::PatternMatch match = util::Patterns.Match("/STATIC/site.css", *route.URL);
  ASSERT_TRUE(match.Ok);
  EXPECT_EQ(util::Value(route.GetVariables(match.Groups)),
            util::Value(Dictionary{{"path", "/site.css"}}));
  // A view route ends at $, so a query string keeps the whole URL from matching.
  EXPECT_FALSE(util::Patterns.Match("/page?x=1", *NewRoutesModel("/page v", nullptr).URL).Ok);
}

TEST(RequestModel, DomainPortAndMethod) {
  struct {
    const char* host;
    const char* domain;
    // A port that is not a number, or too large, falls back to 80; a leading + is accepted, and a
    // second colon ends the port.
    int port;
  } cases[] = {{"alpha:8080", "alpha", 8080},
               {"alpha", "alpha", 80},
               {"alpha:web", "alpha", 80},
               {"alpha:+81", "alpha", 81},
               {"a:99999999999", "a", 80},
               {"a:1:2", "a", 1},
               {"", "", 80}};
  // NewRequestModel writes each request to stderr as the lowercased method, the host and the URL,
  // which the check after the loop looks for.
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    const RequestModel request = NewRequestModel("GET", c.host, "/docs?x=1");
    EXPECT_EQ(request.Domain(), c.domain);
    EXPECT_EQ(request.Port(), c.port) << c.host;
    EXPECT_EQ(request.Method(), "get");
    EXPECT_EQ(request.URL(), "/docs?x=1");
  }
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("): get:alpha:8080/docs?x=1\n"), std::string::npos) << lines;
}

}  // namespace
}  // namespace zel::web
