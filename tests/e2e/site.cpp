#include "site.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/test_support.hpp"

namespace zel::e2e {

namespace {

// Close-on-exec: a server started later must not hold the test's
// connections open.
int Connect(int port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::chrono::steady_clock::time_point After(int milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// splitmix64: every input gives another output, so blocks never repeat.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

Site::Site() {
  std::random_device random;
  root_ = std::filesystem::temp_directory_path() /
          ("zel-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(root_);
}

Site::~Site() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

int Site::FreePort() {
  return test_support::FreeLoopbackPort();
}

std::string Site::Settings(int port, const std::string& application, const std::string& top) const {
  return R"({"http_servers": {"main": {"host": "127.0.0.1", "port": )" + std::to_string(port) +
         "}}, " + top + R"("applications": {"a": {"domains": [""], "paths": [")" + root_.string() +
         R"("], )" + application + "}}}";
}

void Site::Write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void Site::WritePublicSite(int port) const {
  Write("Zel.srv.settings.json", Settings(port, R"("routes": ["/ /Public"])"));
  Write("Public/ok.txt", "ok");
}

bool Site::Start(int port, const StartOptions& options) {
  port_ = port;
  // Everything the child needs is made before the fork: between fork and
  // exec only system calls are safe in a process with threads.
  const std::string root = root_.string();
  const std::string output_file = (root_ / ".stdout").string();
  const std::string errors_file = (root_ / ".stderr").string();
  int output_pipe[2] = {-1, -1};
  int errors_pipe[2] = {-1, -1};
  if (options.output_to_closed_pipe && ::pipe2(output_pipe, O_CLOEXEC) != 0) return false;
  if (options.errors_to_closed_pipe && ::pipe2(errors_pipe, O_CLOEXEC) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server starts as from a shell, whatever this process ignores
    // or blocks.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.descriptor_limit) {
      const rlimit limit{*options.descriptor_limit, *options.descriptor_limit};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    if (::chdir(root.c_str()) != 0) ::_exit(127);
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = Connect(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (!Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void Site::Reap(int options) {
  if (pid_ <= 0) return;
  int status = 0;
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
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

void Site::Signal(int signal_number) const {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

std::string Site::Output() const {
  return ReadFile(root_ / ".stdout");
}
std::string Site::Errors() const {
  return ReadFile(root_ / ".stderr");
}

std::string Site::Raw(const std::string& bytes, int timeout_ms) const {
  return RawAt(port_, bytes, timeout_ms);
}

std::string Site::RawAt(int port, const std::string& bytes, int timeout_ms) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return received;
}

HTTPAnswer Site::Request(const std::string& target, const std::string& host,
                         const std::string& method, const std::string& extra_headers) const {
  return RequestAt(port_, target, host, method, extra_headers);
}

HTTPAnswer Site::RequestAt(int port, const std::string& target, const std::string& host,
                           const std::string& method, const std::string& extra_headers) {
  return Parse(RawAt(port, method + " " + target + " HTTP/1.1\r\nHost: " + host +
                               "\r\nConnection: close\r\n" + extra_headers + "\r\n"));
}

HTTPAnswer Site::Parse(const std::string& raw) {
  HTTPAnswer answer;
  const std::size_t head_end = raw.find("\r\n\r\n");
  if (raw.size() < 12 || head_end == std::string::npos) return answer;
  answer.status = std::stoi(raw.substr(9, 3));
  std::size_t line_start = raw.find("\r\n") + 2;
  while (line_start < head_end) {
    const std::size_t line_end = raw.find("\r\n", line_start);
    const std::string line = raw.substr(line_start, line_end - line_start);
    const std::size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    answer.headers[name] = value;
    line_start = line_end + 2;
  }
  answer.body = raw.substr(head_end + 4);
  return answer;
}

}  // namespace zel::e2e

namespace zel::e2e {

std::string Site::Pattern(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t offset = 0; offset < size; offset += 8) {
    const std::uint64_t block = Mix((seed << 40) + offset / 8);
    std::memcpy(bytes.data() + offset, &block, std::min<std::size_t>(8, size - offset));
  }
  return bytes;
}

std::string Site::Text(std::size_t size, std::uint64_t seed) {
  std::string text;
  text.reserve(size + 16);
  for (std::uint64_t word = 0; text.size() < size; ++word) {
    std::uint64_t random = Mix((seed << 40) + word);
    const int length = 2 + static_cast<int>(random % 8);
    constexpr std::string_view kLetters = "etaoinshrdlucm";
    for (int i = 0; i < length; ++i) {
      random /= kLetters.size();
      text += kLetters[random % kLetters.size()];
    }
    text += word % 12 == 11 ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

Connection::Connection(int port, int receive_buffer) : fd_(Connect(port, receive_buffer)) {}

Connection::~Connection() {
  Close();
}

void Connection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Connection::Send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return fd_ >= 0;
}

HTTPAnswer Connection::Get(const std::string& target, const std::string& extra_headers,
                           int timeout_ms) {
  if (!Send("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra_headers + "\r\n")) {
    return {};
  }
  return ReadAnswer(timeout_ms);
}

long Connection::ReadSome(std::string& into, std::size_t max, int timeout_ms) {
  if (!pending_.empty()) {
    const std::size_t taken = std::min(max, pending_.size());
    into.append(pending_, 0, taken);
    pending_.erase(0, taken);
    return static_cast<long>(taken);
  }
  if (fd_ < 0) return 0;
  pollfd watch{fd_, POLLIN, 0};
  if (::poll(&watch, 1, timeout_ms) <= 0) return -1;
  char buffer[65536];
  const ssize_t got = ::recv(fd_, buffer, std::min(max, sizeof buffer), MSG_DONTWAIT);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    return got;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
  return 0;  // the end of the stream, or a reset
}

HTTPAnswer Connection::ReadHead(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  std::size_t end = 0;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
    std::string more;
    if (ReadSome(more, 65536, MillisecondsUntil(deadline)) <= 0) return {};
    pending_ += more;
  }
  HTTPAnswer answer = Site::Parse(pending_.substr(0, end + 4));
  pending_.erase(0, end + 4);
  return answer;
}

HTTPAnswer Connection::ReadAnswer(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  HTTPAnswer answer = ReadHead(timeout_ms);
  if (answer.status == 0) return answer;
  // Without a length the body runs to the end of the connection.
  const std::size_t length = answer.has("content-length")
                                 ? std::stoull(answer.header("content-length"))
                                 : std::string::npos;
  while (answer.body.size() < length &&
         ReadSome(answer.body, length - answer.body.size(), MillisecondsUntil(deadline)) > 0) {
  }
  return answer;
}

bool Connection::ClosedByServer(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  pending_.clear();
  while (true) {
    std::string dropped;
    const long got = ReadSome(dropped, 65536, MillisecondsUntil(deadline));
    if (got == 0) return true;
    if (got < 0 && MillisecondsUntil(deadline) == 0) return false;
  }
}

}  // namespace zel::e2e
