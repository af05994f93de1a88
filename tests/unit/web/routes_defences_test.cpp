// The defences of a routes table, over a real site in a temporary folder:
// request paths that climb out of a route's folder, spelled in every way a
// client can spell them, and the settings and secrets files under every
// name and link. Each refusal stands beside a neighbour that looks alike
// and is served, so that a defence that refused too much would show too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/settings_manager.hpp"
#include "unit/config/config_fixture.hpp"
#include "web/request_model.hpp"
#include "web/response.hpp"
#include "web/routes_manager.hpp"

namespace zel::web {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* attack;
  std::string url;
  const char* body;  // nullptr: refused (404, nothing served)
};

// The site: "/" serves the folder Public, "/json" the folder JSON that also
// holds the settings and secrets files. Private lies beside Public and is
// never routed.
class RoutesDefences : public test_support::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    Write("JSON/Zel.srv.settings.json", R"({"public_domain": "example.org"})");
    Write("JSON/Zel.srv.secrets.json", R"({"token": "s3cret"})");
    Write("JSON/other.json", "other json");
    Write("Private/hidden.txt", "hidden");
    Write("Private/notes.txt", "notes");
    // An index one folder above Public: a climb to that folder would serve it.
    Write("index.html", "above Public");
    Write("Public/ok.txt", "ok");
    Write("Public/..ok.txt", "dots first");
    Write("Public/a..b.txt", "dots inside");
    Write("Public/%2e%2e.txt", "encoded dots, as written");
    Write("Public/sub/page.txt", "page");
    // A file of the secrets' name that is not the secrets file.
    Write("Public/Zel.srv.secrets.json", "not the secrets");
    fs::create_symlink(Path("JSON/Zel.srv.secrets.json"), Path("Public/linked-secrets.json"));
    fs::create_symlink(Path("JSON/Zel.srv.settings.json"), Path("Public/linked-settings.json"));
    fs::create_hard_link(Path("JSON/Zel.srv.settings.json"), Path("Public/named-settings.json"));
    fs::create_symlink(Path("Private/notes.txt"), Path("Public/linked-notes.txt"));

    core::ZelModel zel = Container();
    zel.Settings = config::NewSettingsManager(zel, util::Value());
    ASSERT_EQ(zel.Settings->ConfigurationFiles().size(), 2u) << "the site's files were not read";
    routes_ = NewRoutesManager(zel, test_support::Json(R"({"domains": [""],
        "routes": ["/json /JSON", "/ /Public"]})"));
  }

  struct Served {
    std::int64_t code = 0;
    std::string body;  // "(none)" when nothing was served
  };
  Served Get(const std::string& url) const {
    const util::Dictionary answer =
        routes_->Go(NewRequestModel("GET", "alpha", url), {}, {Path()}).first;
    Served served;
    if (const auto* code = answer.at(kCodeKey).get_if<std::int64_t>()) served.code = *code;
    const auto body = answer.find(kResponseKey);
    const auto* bytes = body == answer.end() ? nullptr : body->second.get_if<util::Bytes>();
    served.body = bytes ? bytes->data : "(none)";
    return served;
  }

  void Expect(const Case& c) const {
    const Served served = Get(c.url);
    EXPECT_EQ(served.code, c.body ? 200 : 404) << c.attack << ": " << c.url;
    EXPECT_EQ(served.body, c.body ? c.body : "(none)") << c.attack << ": " << c.url;
  }

  std::shared_ptr<RoutesManager> routes_;
};

TEST_F(RoutesDefences, GetMethodOutOfBaseDir) {
  const Case cases[] = {
      {"a parent segment", "/../Private/hidden.txt", nullptr},
      {"a parent segment alone", "/..", nullptr},
      {"a parent segment at the end", "/sub/../..", nullptr},
      {"parent segments deeper than the descent", "/sub/../../Private/hidden.txt", nullptr},
      {"a parent segment that would stay inside", "/sub/../ok.txt", nullptr},
      {"backslashes around a parent segment", "/..\\Private\\hidden.txt", nullptr},
      {"mixed separators", "/sub\\../..\\Private/hidden.txt", nullptr},
      {"a parent segment into the configuration folder", "/../JSON/Zel.srv.secrets.json", nullptr},
      // Names are taken as written: an encoded dot or slash is no separator
      // and no parent, so these name files that do not exist.
      {"encoded dots", "/%2e%2e/Private/hidden.txt", nullptr},
      {"encoded dots and slashes", "/%2E%2E%2FPrivate%2Fhidden.txt", nullptr},
      {"dots before an encoded slash", "/..%2fPrivate/hidden.txt", nullptr},
      // An absolute path in the request stays under the route's folder.
      {"an absolute path", "/" + Path("Private/hidden.txt"), nullptr},
      {"an absolute path after backslashes", "/\\\\" + Path("Private/hidden.txt"), nullptr},
      // Neighbours, served.
      {"a plain file", "/ok.txt", "ok"},
      {"a name that starts with two dots", "/..ok.txt", "dots first"},
      {"two dots inside a name", "/a..b.txt", "dots inside"},
      {"a name with encoded dots, as written", "/%2e%2e.txt", "encoded dots, as written"},
      {"a current-folder segment", "/sub/./page.txt", "page"},
      {"a run of slashes", "/sub//page.txt", "page"},
      {"a backslash for a slash", "/sub\\page.txt", "page"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(RoutesDefences, SettingsAndSecretsAreNeverServed) {
  const Case cases[] = {
      {"the secrets file", "/json/Zel.srv.secrets.json", nullptr},
      {"the settings file", "/json/Zel.srv.settings.json", nullptr},
      {"the secrets file in another case of the route", "/JSON/Zel.srv.secrets.json", nullptr},
      {"through a current-folder segment", "/json/./Zel.srv.secrets.json", nullptr},
      {"through a run of slashes", "/json//Zel.srv.settings.json", nullptr},
      {"through a backslash", "/json\\Zel.srv.secrets.json", nullptr},
      {"a link to the secrets file", "/linked-secrets.json", nullptr},
      {"a link to the settings file", "/linked-settings.json", nullptr},
      {"a second name of the settings file", "/named-settings.json", nullptr},
      // Neighbours, served.
      {"another file beside them", "/json/other.json", "other json"},
      {"a file of the secrets' name that is another file", "/Zel.srv.secrets.json",
       "not the secrets"},
      {"a link to an ordinary file outside the folder", "/linked-notes.txt", "notes"},
  };
  for (const Case& c : cases) Expect(c);
}

// The application's own not-found page is no way around the check either.
TEST_F(RoutesDefences, NotFoundPageThatIsASecretsFileIsNotServed) {
  routes_->not_found = "/JSON/Zel.srv.secrets.json";
  Expect({"a secrets file as the not-found page", "/missing.txt", nullptr});
  routes_->not_found = "/JSON/other.json";
  const Served other = Get("/missing.txt");
  EXPECT_EQ(other.code, 404);
  EXPECT_EQ(other.body, "other json");
}

}  // namespace
}  // namespace zel::web
