// A temporary site for black-box tests: a folder with the files a test
// writes, the server binary started in it on a free 127.0.0.1 port, and a
// small HTTP client that speaks to it over real sockets.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace zel::e2e {

struct HTTPAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has(const std::string& name) const { return headers.contains(name); }
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

class Site {
 public:
  Site();
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // A port nobody listens on right now.
  static int FreePort();
  // The settings of a site with one server, "main" on port, and one
  // application "a" answering every domain from the site folder:
  // application holds the application's further members ("routes": ...),
  // top further members of the settings, each followed by a comma.
  std::string Settings(int port, const std::string& application, const std::string& top = "") const;
  // Writes a file under the site folder, creating its folders.
  void Write(const std::string& relative, const std::string& content) const;

  // Starts the server with the site folder as working directory and waits
  // until port accepts connections; false when it did not come up.
  bool Start(int port);
  // Waits for the server to end on its own; its exit status, or -1 when it
  // is still running or was killed by a signal.
  int WaitForExit(int seconds);
  // Sends a signal to the server.
  void Signal(int signal_number) const;
  // What the server wrote to standard output and standard error so far.
  std::string Output() const;
  std::string Errors() const;

  // Sends raw bytes and reads until the server closes the connection or
  // the time runs out.
  std::string Raw(const std::string& bytes, int timeout_ms = 5000) const;
  // A GET (or other method) with "Connection: close".
  HTTPAnswer Request(const std::string& target, const std::string& host = "localhost",
                     const std::string& method = "GET",
                     const std::string& extra_headers = "") const;
  static HTTPAnswer Parse(const std::string& raw);

  int port() const { return port_; }

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exit_status_ = -1;
};

}  // namespace zel::e2e
