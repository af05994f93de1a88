// A listening socket: accepts connections while the server has room for
// them and gives each to the next event loop as a session.
//
//   StartListener(loops, handler, parts, "127.0.0.1", 8080, on_end);
//
// on_end is called once, with the error's text, when the listener cannot
// listen or stops.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/http_session.hpp"

namespace zel::web {

// The event loops, one per thread, each running its own connections from
// accept to close: a connection's steps never wait on another thread.
class EventLoops {
 public:
  explicit EventLoops(unsigned count);
  boost::asio::io_context& First() { return *contexts_.front(); }
  // The loops in turn, for new connections and listeners.
  boost::asio::io_context& Next();
  std::vector<std::unique_ptr<boost::asio::io_context>>& all() { return contexts_; }

 private:
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::atomic<std::size_t> next_{0};
};

// Opens acceptor on host:port ("" host: every interface) as a listener
// does: resolved, bound and listening. "" once it listens, else the text of
// the listener's error line ("listen tcp «host»:«port»: bind: «reason»").
std::string OpenListeningSocket(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host,
                                int port);

void StartListener(EventLoops& loops, std::shared_ptr<const HTTPHandler> handler,
                   std::shared_ptr<const SessionParts> parts, const std::string& host, int port,
                   std::function<void(const std::string&)> on_end);

}  // namespace zel::web
