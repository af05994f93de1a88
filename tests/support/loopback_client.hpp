// The test side of HTTP over real sockets on 127.0.0.1: free ports, held
// ports, one-shot requests, and connections a test keeps open to send and
// read at its own pace (keep-alive, slow reads, silence).
//
//   const HTTPAnswer answer = RequestAt(port, "/ok.txt", "localhost");
//   Connection kept(port);
//   kept.Send("GET /a HTTP/1.1\r\nHost: a\r\n\r\n");
//   const HTTPAnswer first = kept.ReadAnswer();
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace zel::test_support {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

// Holds 127.0.0.1:port listening while it lives, as another program would
// (port 0: a free one). When the port is taken already, someone else holds
// it, and listening() says so.
class HeldPort {
 public:
  explicit HeldPort(int port = 0);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Whether something accepts connections on 127.0.0.1:port within the time.
bool Listens(int port, std::chrono::milliseconds within);

// What is left of a wait until deadline, in milliseconds; 0 once past it.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

struct HTTPAnswer {
  int status = 0;                              // 0: no whole answer head came
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has(const std::string& name) const { return headers.contains(name); }
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// The first answer in raw: its head, and every byte after it as the body.
HTTPAnswer ParseAnswer(const std::string& raw);

// Sends bytes on a new connection to port and reads until the server
// closes it or the time runs out.
std::string Exchange(int port, const std::string& bytes, int timeout_ms = 5000);
// A request with "Connection: close" on a new connection, and its answer.
HTTPAnswer RequestAt(int port, const std::string& target, const std::string& host,
                     const std::string& method = "GET", const std::string& extra_headers = "");

struct ConnectOptions {
  // > 0: SO_RCVBUF before connecting, so that the kernel holds little of an
  // answer the test reads slowly.
  int receive_buffer = 0;
  // How long to try again while a listener is still starting.
  std::chrono::milliseconds retry_for{0};
};

// One connection to 127.0.0.1 that a test keeps: several requests on it
// (keep-alive), answers read at the test's own pace, silence. Close-on-exec,
// so that a server started later does not hold it open.
class Connection {
 public:
  explicit Connection(int port, ConnectOptions options = {});
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all of bytes; false when the connection is gone or fails.
  bool Send(std::string_view bytes);
  // A keep-alive request and its whole answer.
  HTTPAnswer Get(const std::string& target, const std::string& extra_headers = "",
                 int timeout_ms = 5000);
  // An answer's status line and headers, with an empty body: the bytes
  // after the head are left to the next reads. Status 0 when no whole head
  // came in time.
  HTTPAnswer ReadHead(int timeout_ms = 5000);
  // A whole answer: its head, then as many body bytes as Content-Length
  // says (without one, up to the end of the connection; fewer when the
  // connection ends or the time runs out first).
  HTTPAnswer ReadAnswer(int timeout_ms = 5000);
  // Appends what arrives within the time, at most max bytes: the count
  // read, 0 when the server closed the connection, -1 when nothing came.
  long ReadSome(std::string& into, std::size_t max, int timeout_ms);

  struct Received {
    bool closed = false;  // by the server, before the time ran out
    std::string bytes;
  };
  // Everything that arrives until the server closes the connection (an end
  // of stream or an error) or the time runs out.
  Received ReadUntilClosed(int timeout_ms);
  void Close();

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the end of the last head
};

}  // namespace zel::test_support
