/*
 * Blocking socket helpers for tests against a server on 127.0.0.1. A Connection owns one socket
 * and pending_, the bytes read past an answer head. ReadHead fills and trims pending_, ReadSome
 * serves from it before touching the socket, and ReadAnswer builds on both, so no bytes of one
 * answer are lost between them. HeldPort keeps a listening socket. The one-shot helpers open a
 * fresh Connection per call and parse the reply with ParseAnswer.
 */
#include "support/loopback_client.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <thread>
#include <utility>

namespace zel::test_support {

namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A connected socket, or -1.
int Connect(int port, int receive_buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The buffer size is set before connect so that it applies from the start of the connection.
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  const sockaddr_in address = LoopbackAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::chrono::steady_clock::time_point After(int milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

}  // namespace

// Binding port 0 lets the kernel choose. The HeldPort closes its socket on return, so the port is
// only free at that moment, not reserved.
int FreeLoopbackPort() {
  return HeldPort(0).port();
}

HeldPort::HeldPort(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address = LoopbackAddress(port);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 1) != 0) {
    return;
  }
  socklen_t length = sizeof address;
  // getsockname reads back the port the kernel chose when port was 0.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

HeldPort::~HeldPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool Listens(int port, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (true) {
    // Each try opens a connection and closes it at once. A refusal is retried every 20 ms until
    // the deadline.
    if (Connection(port).connected()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Clamped at 0 so a passed deadline gives poll a zero timeout rather than a negative one, which
  // would wait forever.
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

HTTPAnswer ParseAnswer(const std::string& raw) {
  HTTPAnswer answer;
  const std::size_t head_end = raw.find("\r\n\r\n");
  // A status line needs at least 12 bytes, as in "HTTP/1.1 200". Without a blank line no head is
  // complete, and status stays 0.
  if (raw.size() < 12 || head_end == std::string::npos) return answer;
  // The three digits after "HTTP/1.1 " start at offset 9.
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
    // A repeated header keeps only its last value.
    answer.headers[name] = value;
    line_start = line_end + 2;
  }
  answer.body = raw.substr(head_end + 4);
  return answer;
}

std::string Exchange(int port, const std::string& bytes, int timeout_ms) {
  Connection connection(port);
  if (!connection.connected()) return "";
  connection.Send(bytes);
  return connection.ReadUntilClosed(timeout_ms).bytes;
}

HTTPAnswer RequestAt(int port, const std::string& target, const std::string& host,
                     const std::string& method, const std::string& extra_headers) {
  // Connection: close makes the server end the connection after its answer, which Exchange waits
  // for.
  return ParseAnswer(Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: " + host +
                                        "\r\nConnection: close\r\n" + extra_headers + "\r\n"));
}

Connection::Connection(int port, ConnectOptions options) {
  const auto deadline = std::chrono::steady_clock::now() + options.retry_for;
  // A refused connect is retried every 10 ms until retry_for has passed. With the default of 0,
  // there is exactly one try.
  while ((fd_ = Connect(port, options.receive_buffer)) < 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Connection::~Connection() {
  Close();
}

Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void Connection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Connection::Send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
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
  // A wakeup that finds no data is also reported as nothing arrived, so callers keep waiting until
  // their deadline.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
  return 0;  // the end of the stream, or a reset
}

HTTPAnswer Connection::ReadHead(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  std::size_t end = 0;
  // Reads until the blank line that ends the head. Whatever came after it stays in pending_ for
  // the body reads.
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
    std::string more;
    if (ReadSome(more, 65536, MillisecondsUntil(deadline)) <= 0) return {};
    pending_ += more;
  }
  HTTPAnswer answer = ParseAnswer(pending_.substr(0, end + 4));
  pending_.erase(0, end + 4);
  return answer;
}

HTTPAnswer Connection::ReadAnswer(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  // The head gets the whole timeout_ms, while the body reads use what is left until the deadline
  // set above.
  HTTPAnswer answer = ReadHead(timeout_ms);
  if (answer.status == 0) return answer;
  // Without Content-Length the length is npos, so the loop reads until the connection closes or
  // the time runs out.
  const std::size_t length = answer.has("content-length")
                                 ? std::stoull(answer.header("content-length"))
                                 : std::string::npos;
  while (answer.body.size() < length &&
         ReadSome(answer.body, length - answer.body.size(), MillisecondsUntil(deadline)) > 0) {
  }
  return answer;
}

Connection::Received Connection::ReadUntilClosed(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  Received received;
  while (true) {
    const long got = ReadSome(received.bytes, 65536, MillisecondsUntil(deadline));
    // 0 means the end of the stream or a reset. -1 ends the wait only once the deadline has
    // passed.
    if (got == 0) {
      received.closed = true;
      return received;
    }
    if (got < 0 && MillisecondsUntil(deadline) == 0) return received;
  }
}

}  // namespace zel::test_support
