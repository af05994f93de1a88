// The site check behind `zel-check`: builds the service container exactly
// as the server does, in the working directory, but starts no listener, and
// tells a site's author what the server would silently do otherwise: files
// that are not JSON or do not exist, unknown keys, values of the wrong
// kind, routes it cannot use, missing templates and pages, menu entries
// without a translation, addresses it cannot listen on. Then it says what
// would be served.
//
//   const SiteReport report = CheckSite();
//   for (const Diagnostic& d : report.diagnostics) std::cerr << FormatDiagnostic(d, cwd) << "\n";
//   std::cout << report.served;
//
// Known keys and their kinds come from the records the services read their
// settings through (core::Setting), so the check and the server agree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json_places.hpp"

namespace zel::app {

struct Diagnostic {
  bool error = true;  // else a warning
  std::string file;   // absolute; "" when the problem is in no file
  util::TextPosition at;
  std::string message;
};

struct SiteReport {
  std::vector<Diagnostic> diagnostics;  // in the order they were found
  std::string served;                   // listeners and applications, one per line
  bool HasErrors() const;
};

// Checks the site whose folder is the working directory. The services print
// their debug lines while they are built, as in the server.
SiteReport CheckSite();

// "FILE:LINE:COLUMN: error: message", FILE relative to folder when it lies
// inside it; "zel-check: error: message" without a file.
std::string FormatDiagnostic(const Diagnostic& diagnostic, const std::filesystem::path& folder);

}  // namespace zel::app
