// The HTTP/1.1 server under the drivers (Boost.Beast on Asio). One event
// loop per core only moves bytes: each connection lives on one loop from
// accept to close. Handlers run on a bounded pool of worker threads, so a
// page that converts slowly, a file read from a slow disk or a compression
// never holds up the other connections. Limits keep slow or hostile clients
// from exhausting the server.
//
//   auto runtime = std::make_shared<HTTPRuntime>();
//   runtime->Listen("127.0.0.1", 8080, handler, [](const std::string& error) { ... });
//
// Handlers run many at once; they must be thread-safe. SIGTERM and SIGINT
// stop the listeners, let the answers in progress finish for a grace time
// at most, and end every listener (its on_end is called).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "web/http_message.hpp"

namespace zel::web {

// Limits of the server and its connections.
struct HTTPLimits {
  // Request line and headers together; larger ones get 431.
  std::size_t header_bytes = 16 * 1024;
  // Request bodies are never used by the system; larger ones get 413.
  std::size_t body_bytes = 1024 * 1024;
  // A connection with no byte read or written for this long is dropped:
  // idle, in the middle of a request or of an answer. A slow but steady
  // client is never cut.
  int silence_timeout_seconds = 30;
  // Open connections at most (0: from the descriptor limit, see
  // MaxConnectionsFor). Further clients wait in the listen queue.
  std::size_t max_connections = 0;
};

// Descriptors kept free of connections: files being sent or read, the
// listeners, the event loops and the change reports of the path lookups.
inline constexpr std::size_t kReservedDescriptors = 64;
// The cap on open connections for a descriptor limit: each connection may
// hold its socket and one file it is sending.
std::size_t MaxConnectionsFor(std::size_t descriptor_limit);

class HTTPRuntime {
 public:
  explicit HTTPRuntime(HTTPLimits limits = {});
  // Joins the threads. A worker still busy then (a conversion that outlived
  // the shutdown's grace) cannot be stopped: the process ends at once with
  // status 0, as the shutdown would have ended it.
  ~HTTPRuntime();
  HTTPRuntime(const HTTPRuntime&) = delete;
  HTTPRuntime& operator=(const HTTPRuntime&) = delete;

  // Starts listening on host:port ("" host: every interface). on_end is
  // called once, with the error's text, when the listener stops or cannot
  // listen at all. The threads start with the first listener.
  void Listen(const std::string& host, int port, HTTPHandler handler,
              std::function<void(const std::string&)> on_end);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zel::web
