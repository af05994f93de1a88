// A temporary site for black-box tests: a folder with the files a test
// writes (test_support::SiteFolder), and the server binary started in it on
// a free 127.0.0.1 port, spoken to over real sockets (the loopback client).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_client.hpp"
#include "support/site_folder.hpp"

namespace zel::e2e {

using test_support::Connection;
using test_support::Exchange;
using test_support::FreeLoopbackPort;
using test_support::HTTPAnswer;
using test_support::MillisecondsUntil;
using test_support::ParseAnswer;
using test_support::ReadFile;
using test_support::RequestAt;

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

class Site : public test_support::SiteFolder {
 public:
  Site() = default;
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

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

  // Sends raw bytes to the server and reads until it closes the
  // connection or the time runs out.
  std::string Raw(const std::string& bytes, int timeout_ms = 5000) const;
  // A GET (or other method) to the server with "Connection: close".
  HTTPAnswer Request(const std::string& target, const std::string& host = "localhost",
                     const std::string& method = "GET",
                     const std::string& extra_headers = "") const;

  int port() const { return port_; }

  // size bytes that never repeat a run of eight, from seed: a test that
  // gets them back knows each byte came from its place in the file.
  static std::string Pattern(std::size_t size, std::uint64_t seed);
  // size bytes of words and lines, as compressible as prose, from seed.
  static std::string Text(std::size_t size, std::uint64_t seed);

 private:
  // Collects the server's exit status once it has ended.
  void Reap(int options);

  pid_t pid_ = -1;
  int port_ = 0;
  int exit_status_ = -1;
};

// A site that serves the folder "Public" at "/" on a free port, with
// "Public/ok.txt"; the test adds its files and starts the server.
class PublicSiteTest : public testing::Test {
 protected:
  void SetUp() override;

  Site site_;
  int port_ = 0;
};

// The same site with the server started: the site of tests that attack the
// server and then check that it still serves everyone else.
class StartedPublicSiteTest : public PublicSiteTest {
 protected:
  void SetUp() override;
  // "/ok.txt" is still answered, and whole.
  void ExpectStillServing() const;
};

}  // namespace zel::e2e
