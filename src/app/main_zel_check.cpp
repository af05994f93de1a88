// zel-check: the site in the working directory checked before it is served.
// See kHelp, and app/site_check.hpp for what is checked.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "app/site_check.hpp"

namespace {

constexpr std::string_view kHelp = R"(usage: zel-check

Run in a site's folder, where the server would be started. Loads the site's
configuration with the server's own code, without listening, and reports
what the server would otherwise do silently:

  - settings, translation, application and routes files that are not JSON,
    and files named in them that do not exist;
  - unknown keys (with the nearest known key) and values of the wrong kind,
    such as a port written as a string;
  - routes that are not understood, route targets that do not exist, and
    targets taken as view names (a bare word: write "./Pages" or "/Pages");
  - missing templates and not_found pages, menu entries without a translation;
  - HTTP servers that cannot listen (each address is bound for a moment).

Messages go to standard error, like a compiler's:

  FILE:LINE:COLUMN: error: ...
  FILE:LINE:COLUMN: warning: ...
  zel-check: error: ...          (when no file is at fault)

Then standard output lists what would be served: each HTTP server as a URL,
each application with its hosts and routes.

Files named with a leading "/" are looked for at the root of the file system
and then beside zel-check's own executable and its two parent folders, as the
server looks beside its own: keep both in the same folder.

Exit status: 1 when an error was reported, 0 otherwise; warnings (unknown keys,
menu entries without a translation, an ignored second definition) do not fail
the check. 2 for a wrong command line.
)";

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // Only the first argument is looked at: a help flag prints kHelp and exits 0, anything else
  // exits 2. So "-h extra" prints the help, while "extra -h" fails.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kHelp;
      return 0;
    }
    std::cerr << "zel-check: error: unexpected argument \"" << argument
              << "\": run zel-check in the site's folder, with no arguments (see --help)\n";
    return 2;
  }

  // The services print their debug lines while they are built; here they
  // would only bury the report, which says the same things better.
  std::cerr.flush();
  // Standard error is kept as a duplicate descriptor and pointed at /dev/null only while the site
  // is checked. If either descriptor cannot be opened, the check runs with standard error
  // untouched.
  const int saved_errors = ::dup(STDERR_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_errors >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
  const zel::app::SiteReport report = zel::app::CheckSite();
  // It must be restored before the report is printed below, or the diagnostics would go to
  // /dev/null too.
  if (saved_errors >= 0 && nowhere >= 0) ::dup2(saved_errors, STDERR_FILENO);
  // Each descriptor is closed only when it was opened, so a failed dup or open never closes
  // descriptor -1.
  if (nowhere >= 0) ::close(nowhere);
  if (saved_errors >= 0) ::close(saved_errors);

  // The error code keeps the current_path and weakly_canonical calls from throwing. The folder
  // serves only to shorten file names in FormatDiagnostic.
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::current_path(error), error);
  for (const zel::app::Diagnostic& diagnostic : report.diagnostics) {
    std::cerr << zel::app::FormatDiagnostic(diagnostic, folder) << "\n";
  }
  // Standard error is flushed before the summary goes to standard output, so on one terminal the
  // diagnostics come before the list of what is served.
  std::cerr.flush();
  std::cout << report.served;
  std::cout.flush();
  // Warnings leave the status at 0; only a diagnostic marked as an error gives 1.
  return report.HasErrors() ? 1 : 0;
}
