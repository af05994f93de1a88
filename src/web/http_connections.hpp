// The server's account of its connections and listeners, shared by every
// listener: how many connections are open (against the cap), how many
// requests are being worked on, and the shutdown that closes the listeners,
// lets answers in progress finish and tells when they have, or when the
// grace time ran out.
//
// Safe from any thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zel::web {

// A listener or a connection: something a shutdown stops.
class Stoppable {
 public:
  virtual ~Stoppable() = default;
  // Listeners stop accepting; idle connections close, busy ones after their answer.
  virtual void Stop() = 0;
};

class ConnectionTracker {
 public:
  // grace timers run on context.
  ConnectionTracker(boost::asio::io_context& context, std::size_t max_connections);

  void ConnectionStarted();
  void ConnectionEnded();
  // Whether as many connections are open as the cap allows.
  bool Full() const;
  void Add(const std::shared_ptr<Stoppable>& member);

  // A request's work on a worker thread begins or ends.
  void WorkStarted();
  void WorkEnded();
  // Whether a worker thread is busy with a request.
  bool Working() const;

  bool stopping() const;
  // Calls done once no connection is open any more, or the grace time of
  // the shutdown has run out, whichever comes first.
  void WhenDrained(std::function<void()> done);
  // Stops every listener and connection; ends with the grace time at most.
  void Shutdown(std::chrono::seconds grace);
  // Drops the timer while its context still exists.
  void Release();

 private:
  void Drained();

  mutable std::mutex mutex_;
  const std::size_t max_connections_;
  bool stopping_ = false;
  bool drained_ = false;
  std::size_t open_ = 0;
  int working_ = 0;
  std::vector<std::weak_ptr<Stoppable>> members_;
  std::vector<std::function<void()>> waiting_;
  std::unique_ptr<boost::asio::steady_timer> grace_timer_;
};

}  // namespace zel::web
