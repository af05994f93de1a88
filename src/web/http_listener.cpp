#include "web/http_listener.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>

namespace zel::web {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// How long accepting pauses when the server is full or out of descriptors:
// the clients wait in the listen queue meanwhile.
constexpr std::chrono::milliseconds kAcceptPause{10};

std::optional<tcp::endpoint> Resolve(const net::any_io_executor& executor, const std::string& host,
                                     int port, error_code& error) {
  const auto port_number = static_cast<unsigned short>(port);
  if (host.empty()) {
    // Every interface: IPv6 together with IPv4 where the system has IPv6.
    tcp::socket probe(executor);
    error_code no_ipv6;
    probe.open(tcp::v6(), no_ipv6);
    return tcp::endpoint(no_ipv6 ? tcp::v4() : tcp::v6(), port_number);
  }
  const net::ip::address address = net::ip::make_address(host, error);
  if (!error) return tcp::endpoint(address, port_number);
  tcp::resolver resolver(executor);
  const auto results = resolver.resolve(host, std::to_string(port), error);
  if (error || results.empty()) return std::nullopt;
  for (const auto& entry : results) {
    if (entry.endpoint().address().is_v4()) return entry.endpoint();
  }
  return results.begin()->endpoint();
}

class Listener : public Stoppable, public std::enable_shared_from_this<Listener> {
 public:
  Listener(EventLoops& loops, std::shared_ptr<const HTTPHandler> handler,
           std::shared_ptr<const SessionParts> parts,
           std::function<void(const std::string&)> on_end)
      : loops_(loops),
        context_(loops.Next()),
        acceptor_(context_),
        pause_(acceptor_.get_executor()),
        handler_(std::move(handler)),
        parts_(std::move(parts)),
        on_end_(std::move(on_end)) {}

  void Start(const std::string& host, int port) {
    const std::string error = OpenListeningSocket(acceptor_, host, port);
    if (!error.empty()) return End(error);
    DoAccept();
  }

  net::any_io_executor executor() { return acceptor_.get_executor(); }

  // Stops accepting (on shutdown).
  void Stop() override {
    net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] {
      error_code ignored;
      self->acceptor_.close(ignored);
      self->pause_.cancel();
    });
  }

 private:
  void DoAccept() {
    if (parts_->tracker->stopping()) return Ended();
    // At the cap, new clients wait in the listen queue until a connection
    // ends: the answers in progress keep their descriptors and their loops.
    if (parts_->tracker->Full()) return Pause();
    // Each connection lives on the next loop.
    acceptor_.async_accept(loops_.Next(),
                           [self = shared_from_this()](error_code error, LoopSocket socket) {
                             self->OnAccept(error, std::move(socket));
                           });
  }

  void Pause() {
    pause_.expires_after(kAcceptPause);
    pause_.async_wait([self = shared_from_this()](error_code) { self->DoAccept(); });
  }

  void OnAccept(error_code error, LoopSocket socket) {
    if (parts_->tracker->stopping()) return Ended();
    if (error == net::error::operation_aborted) return End("accept: " + error.message());
    // Out of descriptors, or a connection that died in the queue: pause and
    // go on accepting, so the listener survives a burst.
    if (error) return Pause();
    // An answer goes out whole at once: without this, the last piece of an
    // answer larger than one segment could wait for the client's delayed
    // acknowledgement.
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    StartSession(std::move(socket), handler_, parts_);
    DoAccept();
  }

  // A closed server ends its listener once the answers in progress are out.
  void Ended() {
    parts_->tracker->WhenDrained([self = shared_from_this()] { self->End("http: Server closed"); });
  }

  void End(const std::string& text) {
    if (on_end_) std::exchange(on_end_, nullptr)(text);
  }

  EventLoops& loops_;
  net::io_context& context_;
  tcp::acceptor acceptor_;
  net::steady_timer pause_;
  std::shared_ptr<const HTTPHandler> handler_;
  std::shared_ptr<const SessionParts> parts_;
  std::function<void(const std::string&)> on_end_;
};

}  // namespace

std::string OpenListeningSocket(tcp::acceptor& acceptor, const std::string& host, int port) {
  const std::string address = host + ":" + std::to_string(port);
  if (port < 0 || port > 65535) return "listen tcp " + address + ": invalid port";
  error_code error;
  const std::optional<tcp::endpoint> endpoint = Resolve(acceptor.get_executor(), host, port, error);
  if (!endpoint) return "listen tcp " + address + ": lookup " + host + ": " + error.message();
  const auto failed = [&](const char* operation) {
    return "listen tcp " + address + ": " + operation + ": " + error.message();
  };
  acceptor.open(endpoint->protocol(), error);
  if (error) return failed("socket");
  if (endpoint->protocol() == tcp::v6() && host.empty()) {
    acceptor.set_option(net::ip::v6_only(false), error);
    error = {};
  }
  acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (error) return failed("setsockopt");
  acceptor.bind(*endpoint, error);
  if (error) return failed("bind");
  acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return failed("listen");
  return "";
}

EventLoops::EventLoops(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    contexts_.push_back(std::make_unique<net::io_context>(1));
  }
}

net::io_context& EventLoops::Next() {
  return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

void StartListener(EventLoops& loops, std::shared_ptr<const HTTPHandler> handler,
                   std::shared_ptr<const SessionParts> parts, const std::string& host, int port,
                   std::function<void(const std::string&)> on_end) {
  auto listener = std::make_shared<Listener>(loops, std::move(handler), parts, std::move(on_end));
  parts->tracker->Add(listener);
  net::dispatch(listener->executor(), [listener, host, port] { listener->Start(host, port); });
}

}  // namespace zel::web
