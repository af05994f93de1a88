// A site in a temporary folder, written the way a test needs it: the
// settings of one HTTP server and one application "a" that answers every
// domain from the folder, and the files the test writes beside them.
//
//   SiteFolder site;
//   site.Write("Zel.srv.settings.json", site.Settings(port, R"("routes": ["/ /Public"])"));
//   site.Write("Public/a.css", "body {}");
#pragma once

#include <string>

#include "support/temp_folder.hpp"

namespace zel::test_support {

class SiteFolder : public TempFolder {
 public:
  // The settings of a site with one server, "main" on 127.0.0.1:port, and
  // one application "a" answering every domain from the site folder:
  // application holds the application's further members ("routes": ...),
  // top further members of the settings, each followed by a comma.
  std::string Settings(int port, const std::string& application, const std::string& top = "") const;
  // The settings of a site that serves the folder "Public" at "/" on port,
  // and "Public/ok.txt" ("ok"), which tells that the server still serves.
  void WritePublicSite(int port) const;
};

}  // namespace zel::test_support
