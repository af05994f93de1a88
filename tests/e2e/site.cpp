/*
 * Runs the server binary as a child process in a test's site folder and gives tests a handle on
 * it. Start forks and execs it with optional descriptor and address-space limits and with standard
 * output and error going to files, or to pipes nobody reads, then polls the port until it accepts.
 * Start must come first: it records the port that Request and Raw use. Running and WaitForExit go
 * through Reap, which records the exit status and clears pid_; the destructor kills and reaps any
 * child still there. The other members read /proc for memory and descriptors and build repeatable
 * test content from Mix.
 */
#include "site.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zel::e2e {

namespace {

// splitmix64: every input gives another output, so blocks never repeat.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

// SIGKILL and waitpid end the child even when a test failed midway, so no server outlives its site
// folder or is left unreaped.
Site::~Site() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Site::Start(int port, const StartOptions& options) {
  port_ = port;
  // Everything the child needs is made before the fork: between fork and
  // exec only system calls are safe in a process with threads.
  const std::string folder = root().string();
  const std::string output_file = Path(".stdout");
  const std::string errors_file = Path(".stderr");
  int output_pipe[2] = {-1, -1};
  int errors_pipe[2] = {-1, -1};
  // O_CLOEXEC closes both ends in the child at exec. The end dup2 copies onto 1 or 2 stays open,
  // because dup2 clears close-on-exec on the new descriptor. Once the parent closes its copies,
  // the server writes into a pipe with no reader.
  if (options.output_to_closed_pipe && ::pipe2(output_pipe, O_CLOEXEC) != 0) return false;
  if (options.errors_to_closed_pipe && ::pipe2(errors_pipe, O_CLOEXEC) != 0) return false;
  // If fork fails, pid_ is -1: the pipes are closed below, Running reports false, and Start
  // returns false.
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server starts as from a shell, whatever this process ignores
    // or blocks.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.descriptor_limit) {
      // Soft and hard limit are equal, so the server cannot raise its own limit back. _exit(127)
      // ends the child before exec, and Start then returns false.
      const rlimit limit{*options.descriptor_limit, *options.descriptor_limit};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    // The server is given no arguments, so the site folder reaches it only as its working folder.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int out = output_pipe[1] >= 0
                        ? output_pipe[1]
                        : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = errors_pipe[1] >= 0
                        ? errors_pipe[1]
                        : ::open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(ZEL_SERVER_BINARY, ZEL_SERVER_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The reading ends close here, and the child's copies at exec: nobody
  // reads what the server writes there.
  for (const int fd : {output_pipe[0], output_pipe[1], errors_pipe[0], errors_pipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
  // Returns true once a connection succeeds, false as soon as the child has exited, and false
  // after 20 seconds of neither.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Connection(port).connected()) return true;
    if (!Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void Site::Reap(int options) {
  if (pid_ <= 0) return;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs, so the status is recorded only once it
  // has ended. A child ended by a signal gets -1.
  if (::waitpid(pid_, &status, options) == pid_) {
    pid_ = -1;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

int Site::WaitForExit(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // -1 means either still running at the deadline or ended by a signal.
  return Running() ? -1 : exit_status_;
}

bool Site::Running() {
  Reap(WNOHANG);
  return pid_ > 0;
}

long Site::ResidentKilobytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "VmRSS:   1234 kB"; stol skips the spaces and stops before " kB". It
    // returns -1 when no such line is found, as when the process is gone.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

std::vector<int> Site::OpenDescriptors() const {
  std::vector<int> descriptors;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
    descriptors.push_back(std::stoi(entry.path().filename().string()));
  }
  // Sorted so callers can walk from 0 to find the lowest unused number.
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

void Site::Signal(int signal_number) const {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

std::string Site::Output() const {
  return ReadFile(root() / ".stdout");
}
std::string Site::Errors() const {
  return ReadFile(root() / ".stderr");
}

std::string Site::Raw(const std::string& bytes, int timeout_ms) const {
  return Exchange(port_, bytes, timeout_ms);
}

HTTPAnswer Site::Request(const std::string& target, const std::string& host,
                         const std::string& method, const std::string& extra_headers) const {
  return RequestAt(port_, target, host, method, extra_headers);
}

void PublicSiteTest::SetUp() {
  port_ = FreeLoopbackPort();
  site_.WritePublicSite(port_);
}

void StartedPublicSiteTest::SetUp() {
  PublicSiteTest::SetUp();
  ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
}

void StartedPublicSiteTest::ExpectStillServing() const {
  const HTTPAnswer answer = site_.Request("/ok.txt");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "ok");
}

std::string Site::Pattern(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t offset = 0; offset < size; offset += 8) {
    // The seed is shifted 40 bits, so two seeds produce the same block inputs only for strings
    // over 2^40 blocks. Blocks are copied in host byte order.
    const std::uint64_t block = Mix((seed << 40) + offset / 8);
    // The last block may be partial: for size 10, the block at offset 8 copies 2 bytes.
    std::memcpy(bytes.data() + offset, &block, std::min<std::size_t>(8, size - offset));
  }
  return bytes;
}

std::string Site::Text(std::size_t size, std::uint64_t seed) {
  std::string text;
  text.reserve(size + 16);
  for (std::uint64_t word = 0; text.size() < size; ++word) {
    std::uint64_t random = Mix((seed << 40) + word);
    // The length is 2 to 9 letters. Each letter then divides random by 14 and takes the remainder,
    // so the letters come from successive base-14 digits of one value; nine digits need 14^9,
    // about 2e10, far below 2^64.
    const int length = 2 + static_cast<int>(random % 8);
    constexpr std::string_view kLetters = "etaoinshrdlucm";
    for (int i = 0; i < length; ++i) {
      random /= kLetters.size();
      text += kLetters[random % kLetters.size()];
    }
    // Every twelfth word ends a line, so the text has lines as well as spaces.
    text += word % 12 == 11 ? '\n' : ' ';
  }
  // The last word can overshoot by up to 10 bytes, 9 letters and a separator, which the reserve of
  // size + 16 covers; resize cuts it so the text is exactly size bytes.
  text.resize(size);
  return text;
}

}  // namespace zel::e2e
