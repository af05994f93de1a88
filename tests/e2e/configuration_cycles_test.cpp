// Configuration files that name themselves, directly or through another
// file, in every walk of the configuration: settings, secrets, translations,
// applications, HTTP servers and routes. The server still starts, and what
// the files say besides still takes effect. The way back to the first file
// is spelled differently ("./JSON/../routes.json"), as the file is known by
// its identity, not by its name.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "site.hpp"

namespace zel::e2e {
namespace {

using Files = std::map<std::string, std::string>;

// The JSON object of one HTTP server on the loopback address at port.
std::string Server(int port) {
  return R"({"host": "127.0.0.1", "port": )" + std::to_string(port) + "}";
}

// A "http_servers" member holding only the server "main".
std::string Servers(int port) {
  return R"("http_servers": {"main": )" + Server(port) + "}";
}

// An application serving the site folder for domains, with routes (JSON).
std::string Application(const Site& site, const std::string& domains, const std::string& routes) {
  // domains and routes are inserted as raw JSON, so callers pass them already quoted, as an array
  // or a string.
  return R"({"domains": )" + domains + R"(, "paths": [")" + site.root().string() +
         R"("], "nuvel_html": "/page.html", "routes": )" + routes + "}";
}

// An "applications" member whose one application "a" answers any host and routes "/" to the Public
// folder.
std::string Applications(const Site& site) {
  return R"("applications": {"a": )" + Application(site, R"([""])", R"(["/ /Public"])") + "}";
}

// One request to send and the body its 200 answer must have.
struct Check {
  std::string host;
  std::string target;
  std::string body;
};

// A configuration to write, the requests that must then be answered, and whether the second port
// must also accept connections.
struct Case {
  std::string walk;
  // The configuration files of the site, for its port and a second one.
  std::function<Files(const Site&, int port, int second_port)> files;
  std::vector<Check> checks;
  bool second_port_listens = false;
};

TEST(ConfigurationCycles, EveryWalkReadsAFileNamingItselfOnceAndGoesOn) {
  // /ok.txt answers "ok" only when both the server and the application were read.
  const Check ok{"localhost", "/ok.txt", "ok"};
  const std::vector<Case> cases = {
      {"settings, itself",
       [](const Site& site, int port, int) {
         // The settings file's array names the settings file itself first, then carries both the
         // server and the application.
         return Files{{"Zel.srv.settings.json", R"(["Zel.srv.settings.json", {)" + Servers(port) +
                                                    ", " + Applications(site) + "}]"}};
       },
       {ok}},
      {"settings, through another file",
       [](const Site& site, int port, int) {
         // The server comes from the first file and the application from the second; the second
         // names the first through a longer relative path.
         return Files{{"Zel.srv.settings.json", R"(["JSON/more.json", {)" + Servers(port) + "}]"},
                      {"JSON/more.json",
                       R"(["./JSON/../Zel.srv.settings.json", {)" + Applications(site) + "}]"}};
       },
       {ok}},
      {"secrets, itself",
       [](const Site& site, int port, int) {
         // As with settings, but the secrets file names itself.
         return Files{{"Zel.srv.secrets.json", R"(["Zel.srv.secrets.json", {)" + Servers(port) +
                                                   ", " + Applications(site) + "}]"}};
       },
       {ok}},
      {"secrets, through another file",
       [](const Site& site, int port, int) {
         return Files{{"Zel.srv.secrets.json", R"(["JSON/more.json", {)" + Servers(port) + "}]"},
                      {"JSON/more.json",
                       R"(["./JSON/../Zel.srv.secrets.json", {)" + Applications(site) + "}]"}};
       },
       {ok}},
      {"translations, itself",
       [](const Site& site, int port, int) {
         // /doc.md is rendered through page.html, whose two translation places give "Hello Bye"
         // only when the translations file was read despite naming itself.
         return Files{{"Zel.srv.settings.json", "{" + Servers(port) + ", " + Applications(site) +
                                                    R"(, "i18n_files": "i18n.json"})"},
                      {"i18n.json",
                       R"(["i18n.json", {"english": {"greeting": "Hello", "farewell": "Bye"}}])"}};
       },
       {{"localhost", "/doc.md", "Hello Bye"}}},
      {"translations, through another file",
       [](const Site& site, int port, int) {
         // "greeting" comes from one file and "farewell" from the other, so "Hello Bye" needs both
         // read and merged.
         return Files{
             {"Zel.srv.settings.json",
              "{" + Servers(port) + ", " + Applications(site) + R"(, "i18n_files": "i18n.json"})"},
             {"i18n.json", R"(["JSON/more.json", {"english": {"greeting": "Hello"}}])"},
             {"JSON/more.json", R"(["./JSON/../i18n.json", {"english": {"farewell": "Bye"}}])"}};
       },
       {{"localhost", "/doc.md", "Hello Bye"}}},
      {"applications, itself",
       [](const Site& site, int port, int) {
         return Files{{"Zel.srv.settings.json",
                       "{" + Servers(port) + R"(, "applications_files": "apps.json"})"},
                      {"apps.json", R"(["apps.json", {"a": )" +
                                        Application(site, R"([""])", R"(["/ /Public"])") + "}]"}};
       },
       {ok}},
      {"applications, through another file",
       [](const Site& site, int port, int) {
         // Each file adds an application for its own domain, a.test serving Public and b.test
         // serving Other, so both hosts must answer.
         return Files{
             {"Zel.srv.settings.json",
              "{" + Servers(port) + R"(, "applications_files": "apps.json"})"},
             {"apps.json", R"(["JSON/more.json", {"a": )" +
                               Application(site, R"(["a.test"])", R"(["/ /Public"])") + "}]"},
             {"JSON/more.json", R"(["./JSON/../apps.json", {"b": )" +
                                    Application(site, R"(["b.test"])", R"(["/ /Other"])") + "}]"}};
       },
       {{"a.test", "/ok.txt", "ok"}, {"b.test", "/ok.txt", "other"}}},
      {"HTTP servers, itself",
       [](const Site& site, int port, int) {
         return Files{{"Zel.srv.settings.json",
                       "{" + Applications(site) + R"(, "http_servers_files": "servers.json"})"},
                      {"servers.json", R"(["servers.json", {"main": )" + Server(port) + "}]"}};
       },
       {ok}},
      {"HTTP servers, through another file",
       [](const Site& site, int port, int second_port) {
         // The second server is only in the second file, so its port listening shows that file was
         // read.
         return Files{{"Zel.srv.settings.json",
                       "{" + Applications(site) + R"(, "http_servers_files": "servers.json"})"},
                      {"servers.json", R"(["JSON/more.json", {"main": )" + Server(port) + "}]"},
                      {"JSON/more.json",
                       R"(["./JSON/../servers.json", {"second": )" + Server(second_port) + "}]"}};
       },
       {ok},
       true},
      {"routes, itself",
       [](const Site& site, int port, int) {
         // Here routes are given as a file name instead of an array; "/files /Public" maps
         // /files/ok.txt to Public/ok.txt.
         return Files{
             {"Zel.srv.settings.json", "{" + Servers(port) + R"(, "applications": {"a": )" +
                                           Application(site, R"([""])", R"("routes.json")") + "}}"},
             {"routes.json", R"(["routes.json", "/files /Public"])"}};
       },
       {{"localhost", "/files/ok.txt", "ok"}}},
      {"routes, through another file",
       [](const Site& site, int port, int) {
         // The "/other" route exists only in the second file, so /other/ok.txt answering "other"
         // shows it was read.
         return Files{
             {"Zel.srv.settings.json", "{" + Servers(port) + R"(, "applications": {"a": )" +
                                           Application(site, R"([""])", R"("routes.json")") + "}}"},
             {"routes.json", R"(["JSON/more.json", "/files /Public"])"},
             {"JSON/more.json", R"(["./JSON/../routes.json", "/other /Other"])"}};
       },
       {{"localhost", "/files/ok.txt", "ok"}, {"localhost", "/other/ok.txt", "other"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    Site site;
    // Nothing binds between the two calls, so the same port can come back; one retry is made.
    const int port = FreeLoopbackPort();
    int second_port = FreeLoopbackPort();
    if (second_port == port) second_port = FreeLoopbackPort();
    // The case's files are written first, then the files every case serves.
    for (const auto& [name, content] : c.files(site, port, second_port)) site.Write(name, content);
    site.Write("Public/ok.txt", "ok");
    site.Write("Other/ok.txt", "other");
    site.Write("Public/doc.md", "text");
    site.Write("page.html", "{{greeting}} {{farewell}}");
    // A server that does not start fails this case only; the loop goes on with the next one.
    if (!site.Start(port)) {
      ADD_FAILURE() << "the server did not start: " << site.Errors();
      continue;
    }
    for (const Check& check : c.checks) {
      const HTTPAnswer answer = site.Request(check.target, check.host);
      EXPECT_EQ(answer.status, 200) << check.host << check.target;
      EXPECT_EQ(answer.body, check.body) << check.host << check.target;
    }
    if (c.second_port_listens) {
      // Waits up to 5 seconds for the second server to accept connections.
      EXPECT_TRUE(test_support::Listens(second_port, std::chrono::seconds(5)));
    }
  }
}

}  // namespace
}  // namespace zel::e2e
