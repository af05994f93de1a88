// A temporary site for black-box tests: a folder with the files a test
// writes, the server binary started in it on a free 127.0.0.1 port, and a
// small HTTP client that speaks to it over real sockets.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a test changes in the server's surroundings before it starts.
struct StartOptions {
  // RLIMIT_NOFILE, soft and hard, so that the server cannot raise it.
  std::optional<rlim_t> descriptor_limit;
  // RLIMIT_AS: a server that would load a file of gigabytes whole then
  // fails alone instead of taking the machine's memory from everyone.
  std::optional<rlim_t> address_space_limit;
  // Standard output or error as a pipe whose reading end is closed before
  // the server starts: every write to it fails (EPIPE, SIGPIPE).
  bool output_to_closed_pipe = false;
  bool errors_to_closed_pipe = false;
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
  // The settings of a site that serves the folder "Public" at "/" on port,
  // and "Public/ok.txt" ("ok"), which tells that the server still serves.
  void WritePublicSite(int port) const;

  // Starts the server with the site folder as working directory and waits
  // until port accepts connections; false when it did not come up.
  bool Start(int port, const StartOptions& options = {});
  // Waits for the server to end on its own; its exit status, or -1 when it
  // is still running or was killed by a signal.
  int WaitForExit(int seconds);
  // Whether the server process has not ended yet.
  bool Running();
  // Sends a signal to the server.
  void Signal(int signal_number) const;
  pid_t pid() const { return pid_; }
  // The server's resident memory (VmRSS) in KiB; -1 when unknown.
  long ResidentKilobytes() const;
  // The numbers of the server's open descriptors, in ascending order.
  std::vector<int> OpenDescriptors() const;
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
  // Raw and Request to whatever listens on 127.0.0.1:port (a proxy, say).
  static std::string RawAt(int port, const std::string& bytes, int timeout_ms = 5000);
  static HTTPAnswer RequestAt(int port, const std::string& target, const std::string& host,
                              const std::string& method = "GET",
                              const std::string& extra_headers = "");
  static HTTPAnswer Parse(const std::string& raw);

  int port() const { return port_; }

  // size bytes that never repeat a run of eight, from seed: a test that
  // gets them back knows each byte came from its place in the file.
  static std::string Pattern(std::size_t size, std::uint64_t seed);
  // size bytes of words and lines, as compressible as prose, from seed.
  static std::string Text(std::size_t size, std::uint64_t seed);

 private:
  // Collects the server's exit status once it has ended.
  void Reap(int options);

  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exit_status_ = -1;
};

// What is left of a wait until deadline, in milliseconds; 0 once past it.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

// One raw connection to 127.0.0.1 that a test keeps: several requests on
// it (keep-alive), answers read at the test's own pace, silence.
class Connection {
 public:
  // receive_buffer > 0 sets SO_RCVBUF before connecting, so that the kernel
  // holds little of an answer the test reads slowly.
  explicit Connection(int port, int receive_buffer = 0);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // A keep-alive request and its whole answer.
  HTTPAnswer Get(const std::string& target, const std::string& extra_headers = "",
                 int timeout_ms = 5000);
  // An answer's status line and headers, with an empty body: the bytes
  // after the head are left to the next reads. Status 0 when no whole head
  // came in time.
  HTTPAnswer ReadHead(int timeout_ms = 5000);
  // A whole answer: its head, then as many body bytes as Content-Length
  // says (fewer when the connection ends or the time runs out first).
  HTTPAnswer ReadAnswer(int timeout_ms = 5000);
  // Appends what arrives within the time, at most max bytes: the count
  // read, 0 when the server closed the connection, -1 when nothing came.
  long ReadSome(std::string& into, std::size_t max, int timeout_ms);
  // Waits up to timeout_ms for the server to close the connection (an end
  // of stream or an error); bytes that arrive meanwhile are dropped.
  bool ClosedByServer(int timeout_ms);
  void Close();

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the end of the last head
};

}  // namespace zel::e2e
