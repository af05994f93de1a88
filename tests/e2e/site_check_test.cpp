// `zel-check` run in sites that each hold one mistake an author makes: the
// exact messages it prints, what it says would be served, and its status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "site.hpp"

namespace zel::e2e {
namespace {

namespace fs = std::filesystem;

// Uses the path given by ZEL_CHECK_BINARY when the build defines it; otherwise it looks for
// "zel-check" in the same folder as the server binary ZEL_SERVER_BINARY.
fs::path CheckBinary() {
#ifdef ZEL_CHECK_BINARY
  return ZEL_CHECK_BINARY;
#else
  return fs::path(ZEL_SERVER_BINARY).parent_path() / "zel-check";
#endif
}

// Replaces every occurrence of from, working left to right. Each new search starts just past the
// text it has just inserted, so a to that contains from is not replaced again.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // This skip is what lets the test call Replaced(settings, "PORT", "\"PORT\""). Without it, the
    // search would find PORT again inside "\"PORT\"" and wrap it again and again.
    at += to.size();
  }
  return text;
}

// status keeps -1 when zel-check did not exit normally, for example when a signal ended it.
struct CheckRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// zel-check started in folder, its output and errors kept beside it.
CheckRun RunCheck(const fs::path& folder, const std::string& arguments = "") {
  // The two capture files are named after the folder and sit beside it, not inside it, so they are
  // never among the files of the site being checked.
  const fs::path output = folder.string() + ".out";
  const fs::path errors = folder.string() + ".err";
  // The shell first changes into the folder, so zel-check runs with the site as its working
  // directory. The paths are single-quoted so they may hold spaces. arguments goes in unquoted, so
  // it can carry several words.
  const std::string command = "cd '" + folder.string() + "' && '" + CheckBinary().string() + "' " +
                              arguments + " > '" + output.string() + "' 2> '" + errors.string() +
                              "'";
  CheckRun run;
  const int status = std::system(command.c_str());
  // std::system returns a wait status. Only a normal exit yields zel-check's own status: 0, 1 or 2
  // in these tests.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadFile(output);
  run.errors = ReadFile(errors);
  // The capture files are removed once read, so a later run on the same folder starts from
  // nothing.
  fs::remove(output);
  fs::remove(errors);
  return run;
}

// A small complete site; PORT stands for the port of its one listener.
const std::map<std::string, std::string> kGoodSite = {
    {"Zel.srv.settings.json", R"({
  "http_servers": {"main": {"host": "127.0.0.1", "port": PORT}},
  "i18n_files": ["i18n.json"],
  "applications_files": ["apps.json"]
}
)"},
    {"apps.json", R"({
  "a": {
    "domains": [""],
    "paths": ["."],
    "routes": ["get:/ /Pages"],
    "menu": [["/", "_self", "home"]]
  }
}
)"},
    {"i18n.json", R"({"english": {"home": "Home"}})"},
    {"HTML/Zel.nuvel.html", "<html><body>{contents}</body></html>\n"},
    {"Pages/index.n.md", "```nvl\n# Home\n```\n"},
};

// One site with a single mistake: its name labels each failed expectation.
struct Case {
  std::string name;
  // Files replacing those of the good site; nullopt removes one.
  std::map<std::string, std::optional<std::string>> files;
  // This text is compared with standard error as a whole, so the line order and every character
  // matter.
  std::string errors;  // every line zel-check prints there, PORT and SITE filled
  // The expected exit status is 1 whenever any line is an error and 0 when there are only
  // warnings, as in the menu-translation case.
  int status;
};

// Each case feeds one broken file into the good site and expects the exact message, with file,
// line and column, plus the exit status.
TEST(SiteCheck, EachMistakeIsReportedWhereItIsWritten) {
  // Stops the whole test at once when the binary is absent, instead of failing every case on empty
  // output.
  ASSERT_TRUE(fs::exists(CheckBinary())) << CheckBinary() << " is not built";
  // Each case builds its broken file with a single Replaced call on these good texts, so the rest
  // of the file stays valid.
  const std::string settings = kGoodSite.at("Zel.srv.settings.json");
  const std::string apps = kGoodSite.at("apps.json");
  const std::vector<Case> cases = {
      {"a good site", {}, "", 0},
      {"JSON that does not parse",
       {{"apps.json", "{\n  \"a\": {\"domains\": [\"\"],\n}\n"}},
       "apps.json:3:1: error: not JSON (syntax error): the whole file is ignored\n"
       "zel-check: error: no application is defined: every request would be answered 502 "
       "(define one under \"applications\")\n",
       1},
      {"a file named but missing",
       {{"Zel.srv.settings.json", Replaced(settings, "i18n.json", "i18n/site.json")}},
       "Zel.srv.settings.json:3:18: error: file \"i18n/site.json\" not found\n"
       "apps.json:6:29: warning: menu entry \"home\" has no translation: its label is "
       "\"home\"\n",
       1},
      {"a settings file named but missing",
       {{"Zel.srv.settings.json",
         Replaced(settings, "\"i18n_files\"",
                  "\"settings_files\": \"more.json\",\n  \"i18n_files\"")}},
       "Zel.srv.settings.json:3:21: error: file \"more.json\" not found\n",
       1},
      {"a settings key misspelt",
       {{"Zel.srv.settings.json", Replaced(settings, "http_servers", "http_server")}},
       "Zel.srv.settings.json:2:3: warning: unknown key \"http_server\" in the settings "
       "(nearest known key: \"http_servers\")\n"
       "zel-check: error: no HTTP server would listen: the server would end at once (define "
       "one under \"http_servers\")\n",
       1},
      {"an application key misspelt",
       {{"apps.json", Replaced(apps, "\"routes\"", "\"rotues\"")}},
       "apps.json:5:5: warning: unknown key \"rotues\" in application \"a\" (nearest known key: "
       "\"routes\")\n"
       "apps.json:2:3: error: application \"a\" has no routes: every request it takes is "
       "answered 404\n",
       1},
      {"a list holding a number",
       {{"apps.json", Replaced(apps, "[\".\"]", "[\".\", 3]")}},
       "apps.json:4:20: error: \"paths\" must be a string or a list of strings (found a "
       "number)\n",
       1},
      // The server then listens on its default port, 38080, which the test holds.
      {"a port written as a string",
       {{"Zel.srv.settings.json", Replaced(settings, "PORT", "\"PORT\"")}},
       "Zel.srv.settings.json:2:58: error: \"port\" must be a number (found a string)\n"
       "Zel.srv.settings.json:2:58: error: HTTP server \"main\" cannot listen: listen tcp "
       "127.0.0.1:38080: bind: Address already in use\n"
       "zel-check: error: no HTTP server would listen: the server would end at once (define "
       "one under \"http_servers\")\n",
       1},
      {"two listeners on one address",
       {{"Zel.srv.settings.json",
         Replaced(settings, "}},",
                  "},\n    \"second\": {\"host\": \"127.0.0.1\", \"port\": PORT}},")}},
       "Zel.srv.settings.json:3:45: error: HTTP server \"second\" cannot listen: listen tcp "
       "127.0.0.1:PORT: bind: Address already in use\n",
       1},
      {"a route not understood",
       {{"apps.json", Replaced(apps, "get:/ /Pages", "get:/ /Pages admin")}},
       "apps.json:5:16: error: route \"get:/ /Pages admin\" not understood, and no routes file "
       "has this name (a route is \"[method:]URL target [permissions option-groups]\")\n"
       "apps.json:2:3: error: application \"a\" has no routes: every request it takes is "
       "answered 404\n",
       1},
      {"a route target that does not exist",
       {{"apps.json", Replaced(apps, "/Pages", "/Pagez")}},
       "apps.json:5:16: error: route target \"/Pagez\" not found in the application's paths or "
       "beside the executable\n",
       1},
      {"a route target taken as a view",
       {{"apps.json", Replaced(apps, "/Pages", "Pages")}},
       "apps.json:5:16: error: route target \"Pages\" is a view name (letters, digits and \"_\" "
       "only), and this server has no views (views available: none): the route answers 503; "
       "write \"./Pages\" or \"/Pages\" for a folder or a file\n",
       1},
      {"a missing template",
       {{"HTML/Zel.nuvel.html", std::nullopt}},
       "apps.json:2:3: error: template \"/HTML/Zel.nuvel.html\" not found: pages (.md) would be "
       "answered with an empty body\n",
       1},
      {"a missing not_found page",
       {{"apps.json",
         Replaced(apps, "\"paths\"", "\"not_found\": \"/Pages/404.n.md\", \"paths\"")}},
       "apps.json:4:18: error: not_found page \"/Pages/404.n.md\" not found: a missing address "
       "gets an empty 404\n",
       1},
      {"a menu entry without a translation",
       {{"apps.json", Replaced(apps, "\"home\"]]", "\"home\"], [\"/x\", \"_self\", \"extra\"]]")}},
       "apps.json:6:54: warning: menu entry \"extra\" has no translation: its label is "
       "\"extra\"\n",
       0},
      {"no settings at all",
       {{"Zel.srv.settings.json", std::nullopt}},
       "zel-check: error: no settings found in SITE\n",
       1},
  };
  // The default port held as by another program; held by someone else
  // already is as good.
  const test_support::HeldPort default_port(38080);
  // Each case gets a new Site, so a new folder and a new free port. Files or bound ports from one
  // case cannot affect the next.
  for (const Case& c : cases) {
    Site site;
    const int port = FreeLoopbackPort();
    // Only files named in kGoodSite are written. A case replaces one by giving new text, or leaves
    // it out by giving nullopt.
    for (const auto& [file, content] : kGoodSite) {
      const auto replaced = c.files.find(file);
      if (replaced != c.files.end() && !replaced->second) continue;
      const std::string& text = replaced != c.files.end() ? *replaced->second : content;
      // PORT is filled in every file, broken ones included. In "a port written as a string",
      // "port": "PORT" becomes "port": "41234" (with 41234 as the free port), so it is a string.
      site.Write(file, Replaced(text, "PORT", std::to_string(port)));
    }
    const CheckRun run = RunCheck(site.root());
    // The expected text gets the same port. SITE becomes the site root with symbolic links
    // resolved, the form in which zel-check names the folder it searched.
    const std::string expected = Replaced(Replaced(c.errors, "PORT", std::to_string(port)), "SITE",
                                          fs::weakly_canonical(site.root()).string());
    EXPECT_EQ(run.errors, expected) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    // Standard output is checked only for the good site. It lists the listener's URL, then
    // application "a" for any host with its single route.
    if (c.name == "a good site") {
      EXPECT_EQ(run.output, "HTTP servers:\n  main: http://127.0.0.1:" + std::to_string(port) +
                                "/\napplications:\n  a: any host\n    get:/ /Pages\n");
    }
  }
}

TEST(SiteCheck, TheExampleSitePasses) {
  // The repository root is three levels above this source file (tests/e2e/…), and the example site
  // lives under examples/site there.
  const fs::path example =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "site";
  Site site;
  fs::copy(example, site.root(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Its own port may be in use by a server someone runs.
  const fs::path settings = site.root() / "Zel.srv.settings.json";
  // Every "38080" in the example's settings becomes a free port. The file is then rewritten in the
  // copied site, never in the example itself.
  site.Write("Zel.srv.settings.json",
             Replaced(ReadFile(settings), "38080", std::to_string(FreeLoopbackPort())));
  const CheckRun run = RunCheck(site.root());
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0);
  // Only the guide application's block has to appear, and it may appear anywhere in the listing.
  EXPECT_NE(run.output.find("  guide: any host\n    get:/ /Pages\n    get:/ /Public\n"),
            std::string::npos)
      << run.output;
}

TEST(SiteCheck, TheStarterSitePasses) {
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  Site site;
  const fs::path starter = site.root() / "starter";
  // The script builds a new site in the "starter" folder for a free port. Its own output is thrown
  // away, and only its exit status is checked.
  const std::string command = (root / "scripts" / "new-site.sh").string() + " --port " +
                              std::to_string(FreeLoopbackPort()) + " " + starter.string() +
                              " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const CheckRun run = RunCheck(starter);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0);
}

// "--help" exits with 0 and prints the usage text on standard output. Any positional argument,
// such as "site", ends with status 2 and an error that mentions "no arguments".
TEST(SiteCheck, CommandLine) {
  Site site;
  const CheckRun help = RunCheck(site.root(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("usage: zel-check\n")) << help.output;
  const CheckRun wrong = RunCheck(site.root(), "site");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.errors.find("no arguments"), std::string::npos) << wrong.errors;
}

}  // namespace
}  // namespace zel::e2e
