#include "web/http_server.hpp"

#include "web/http_refinements.hpp"

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

namespace zel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Header values never carry a line break onto the wire: a value taken from
// configuration or a document cannot add headers or split the response.
std::string SingleLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

bool ValidHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 ||
        std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

class Session;
class Listener;

// The event loops, one per thread, each running its own connections from
// accept to close: a connection's steps never wait on another thread, and
// threads never wake each other up for it.
class Loops {
 public:
  explicit Loops(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      contexts_.push_back(std::make_unique<net::io_context>(1));
    }
  }
  net::io_context& First() { return *contexts_.front(); }
  // The loops in turn, for new connections and listeners.
  net::io_context& Next() {
    return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
  }
  std::vector<std::unique_ptr<net::io_context>>& all() { return contexts_; }

 private:
  std::vector<std::unique_ptr<net::io_context>> contexts_;
  std::atomic<std::size_t> next_{0};
};

// Knows every live connection and listener, so that a shutdown can close
// the listeners, let requests in progress finish, and tell when they have.
class Tracker {
 public:
  explicit Tracker(net::io_context& context)
      : grace_timer_(std::make_unique<net::steady_timer>(context)) {}

  void SessionStarted() {
    std::lock_guard lock(mutex_);
    ++active_;
  }
  void SessionEnded();
  void AddSession(const std::shared_ptr<Session>& session);
  void AddListener(const std::shared_ptr<Listener>& listener);
  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }
  // Calls done once no connection is active any more, or the grace time of
  // the shutdown has run out, whichever comes first.
  void WhenDrained(std::function<void()> done);
  // Closes the listeners and idle connections; busy ones close after their
  // answer.
  void Shutdown(std::chrono::seconds grace);
  // Drops the timer while its context still exists.
  void Release() {
    std::lock_guard lock(mutex_);
    grace_timer_.reset();
  }

 private:
  void Drained();

  mutable std::mutex mutex_;
  bool stopping_ = false;
  bool drained_ = false;
  int active_ = 0;
  std::vector<std::weak_ptr<Session>> sessions_;
  std::vector<std::weak_ptr<Listener>> listeners_;
  std::vector<std::function<void()>> waiting_;
  std::unique_ptr<net::steady_timer> grace_timer_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, std::shared_ptr<const HTTPHandler> handler, HTTPLimits limits,
          std::shared_ptr<Tracker> tracker, std::shared_ptr<CompressedAnswers> compressed_answers)
      : stream_(std::move(socket)),
        silence_(stream_.get_executor()),
        compressed_answers_(std::move(compressed_answers)),
        handler_(std::move(handler)),
        limits_(limits),
        tracker_(std::move(tracker)) {
    tracker_->SessionStarted();
  }
  ~Session() { tracker_->SessionEnded(); }

  // On shutdown: an idle connection closes now, a busy one after its answer.
  void Stop() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      self->stopping_ = true;
      if (self->reading_) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        self->stream_.socket().close(ignored);
      }
    });
  }

  void Run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      // Writes made at once must never wait (see Send).
      beast::error_code ignored;
      self->stream_.socket().non_blocking(true, ignored);
      self->Touch();
      self->WatchSilence();
      self->DoRead();
    });
  }

 private:
  void DoRead() {
    if (stopping_) return DoClose();
    reading_ = true;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.header_bytes));
    parser_->body_limit(limits_.body_bytes);
    Touch();
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code error, std::size_t) {
    reading_ = false;
    if (stopping_ || error == net::error::operation_aborted) return DoClose();
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == net::error::connection_reset || error == net::error::eof) {
      return DoClose();
    }
    if (error == http::error::header_limit)
      return Refuse(http::status::request_header_fields_too_large);
    if (error == http::error::body_limit) return Refuse(http::status::payload_too_large);
    if (error) return Refuse(http::status::bad_request);
    // A transfer coding other than chunked last leaves the end of the body
    // unknown: the parser took the body as empty, and reading on would take
    // the body's bytes for a request of their own (request smuggling).
    if (parser_->get().count(http::field::transfer_encoding) > 0 && !parser_->chunked()) {
      return Refuse(http::status::bad_request);
    }
    Handle(parser_->release());
  }

  void Refuse(http::status status) {
    response_ = {};
    shared_body_.reset();
    response_.result(status);
    response_.version(11);
    response_.set(http::field::content_type, "text/plain; charset=utf-8");
    response_.body() = std::string(http::obsolete_reason(status)) + "\n";
    response_.keep_alive(false);
    response_.prepare_payload();
    Send(true);
  }

  void Handle(http::request<http::string_body> request) {
    HTTPRequest call{std::string(request.method_string()),
                     std::string(request[http::field::host]),
                     std::string(request.target()),
                     {}};
    call.headers.reserve(static_cast<std::size_t>(std::distance(request.begin(), request.end())));
    for (const auto& field : request) {
      call.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    HTTPResponseWriter writer;
    try {
      (*handler_)(writer, call);
    } catch (const std::exception&) {
      writer = HTTPResponseWriter();
      writer.WriteHeader(500);
    }
    RefineAnswer(call, writer, compressed_answers_.get());
    response_ = {};
    shared_body_.reset();
    const int status = writer.status();
    response_.result(status >= 100 && status <= 999 ? static_cast<unsigned>(status) : 500u);
    response_.version(request.version());
    for (const auto& [name, value] : writer.headers()) {
      if (ValidHeaderName(name)) response_.set(name, SingleLine(value));
    }
    const bool keep_alive = request.keep_alive() && !stopping_;
    response_.keep_alive(keep_alive);
    const bool head = request.method() == http::verb::head;
    if (writer.shared_body() && response_.result() == http::status::ok) {
      // Sent from where it is kept: the length is the one the library would
      // give an answer with this body.
      response_.content_length(writer.shared_body()->size());
      if (!head) shared_body_ = writer.shared_body();
    } else {
      response_.body() = std::move(writer.body());
      response_.prepare_payload();
      if (head) response_.body().clear();
    }
    Send(!keep_alive);
  }

  // The answer goes out as two buffers, its head written here and its body
  // as it is: one gathered send, without the general serializer's
  // machinery for bodies that come in pieces.
  void Send(bool close) {
    Touch();
    head_.clear();
    const unsigned version = response_.version();
    head_ += "HTTP/";
    head_ += static_cast<char>('0' + version / 10 % 10);
    head_ += '.';
    head_ += static_cast<char>('0' + version % 10);
    head_ += ' ';
    head_ += std::to_string(response_.result_int());
    head_ += ' ';
    const beast::string_view reason = response_.reason();
    head_.append(reason.empty() ? http::obsolete_reason(response_.result()) : reason);
    head_ += "\r\n";
    for (const auto& field : response_) {
      head_.append(field.name_string());
      head_ += ": ";
      head_.append(field.value());
      head_ += "\r\n";
    }
    head_ += "\r\n";
    const std::array<net::const_buffer, 2> answer{
        net::buffer(head_),
        shared_body_ ? net::buffer(*shared_body_) : net::buffer(response_.body())};
    // Most answers fit in the socket's buffer: written at once, the
    // connection goes on without a round through the event loop. What does
    // not fit goes out as the client reads.
    beast::error_code error;
    const std::size_t written = stream_.socket().write_some(answer, error);
    if (error && error != net::error::would_block) return OnWrite(close, error, written);
    if (written == net::buffer_size(answer)) return OnWrite(close, {}, written);
    beast::buffers_suffix<std::array<net::const_buffer, 2>> rest(answer);
    rest.consume(written);
    net::async_write(stream_, rest,
                     beast::bind_front_handler(&Session::OnWrite, shared_from_this(), close));
  }

  void OnWrite(bool close, beast::error_code error, std::size_t) {
    // An idle connection holds no answer: 64 of them would otherwise keep
    // 64 pages alive between requests.
    response_ = {};
    shared_body_.reset();
    if (error) return;
    if (close || stopping_) return DoClose();
    DoRead();
  }

  void DoClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  // Every read of a request and every write of an answer must end within
  // the time-out from its start. Setting a deadline per step would re-arm
  // the system timer on each request; instead each step moves the deadline
  // and one wait per connection checks it when it comes due.
  void Touch() { deadline_ = Clock::now() + std::chrono::seconds(limits_.read_timeout_seconds); }
  void WatchSilence() {
    silence_.expires_at(deadline_);
    silence_.async_wait([weak = weak_from_this()](beast::error_code error) {
      const std::shared_ptr<Session> self = weak.lock();
      if (error || !self) return;
      if (Clock::now() < self->deadline_) return self->WatchSilence();
      // Too slow: whatever is pending ends with an error, and so does the
      // connection.
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      self->stream_.socket().close(ignored);
    });
  }

  using Clock = std::chrono::steady_clock;

  beast::tcp_stream stream_;
  net::steady_timer silence_;
  Clock::time_point deadline_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  std::shared_ptr<const std::string> shared_body_;  // the body, when it is kept elsewhere
  std::string head_;  // the status line and headers of response_, as sent
  std::shared_ptr<CompressedAnswers> compressed_answers_;
  std::shared_ptr<const HTTPHandler> handler_;
  HTTPLimits limits_;
  std::shared_ptr<Tracker> tracker_;
  bool reading_ = false;   // waiting for a request: safe to close on shutdown
  bool stopping_ = false;  // the server is shutting down
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(Loops& loops, std::shared_ptr<const HTTPHandler> handler, HTTPLimits limits,
           std::function<void(const std::string&)> on_end, std::shared_ptr<Tracker> tracker,
           std::shared_ptr<CompressedAnswers> compressed_answers)
      : tracker_(std::move(tracker)),
        compressed_answers_(std::move(compressed_answers)),
        loops_(loops),
        context_(loops.Next()),
        acceptor_(context_),
        retry_(acceptor_.get_executor()),
        handler_(std::move(handler)),
        limits_(limits),
        on_end_(std::move(on_end)) {}

  void Start(const std::string& host, int port) {
    const std::string address = host + ":" + std::to_string(port);
    if (port < 0 || port > 65535) return End("listen tcp " + address + ": invalid port");
    beast::error_code error;
    const std::optional<tcp::endpoint> endpoint = Resolve(host, port, error);
    if (!endpoint)
      return End("listen tcp " + address + ": lookup " + host + ": " + error.message());
    const auto step = [&](const char* operation) {
      if (!error) return false;
      End("listen tcp " + address + ": " + operation + ": " + error.message());
      return true;
    };
    acceptor_.open(endpoint->protocol(), error);
    if (step("socket")) return;
    if (endpoint->protocol() == tcp::v6() && host.empty()) {
      acceptor_.set_option(net::ip::v6_only(false), error);
      error = {};
    }
    acceptor_.set_option(net::socket_base::reuse_address(true), error);
    if (step("setsockopt")) return;
    acceptor_.bind(*endpoint, error);
    if (step("bind")) return;
    acceptor_.listen(net::socket_base::max_listen_connections, error);
    if (step("listen")) return;
    DoAccept();
  }

  net::any_io_executor executor() { return acceptor_.get_executor(); }

  // Stops accepting (on shutdown).
  void Close() {
    net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->acceptor_.close(ignored);
    });
  }

 private:
  std::optional<tcp::endpoint> Resolve(const std::string& host, int port,
                                       beast::error_code& error) {
    const auto port_number = static_cast<unsigned short>(port);
    if (host.empty()) {
      // Every interface: IPv6 together with IPv4 where the system has IPv6.
      tcp::socket probe(context_);
      beast::error_code no_ipv6;
      probe.open(tcp::v6(), no_ipv6);
      return tcp::endpoint(no_ipv6 ? tcp::v4() : tcp::v6(), port_number);
    }
    const net::ip::address address = net::ip::make_address(host, error);
    if (!error) return tcp::endpoint(address, port_number);
    tcp::resolver resolver(context_);
    const auto results = resolver.resolve(host, std::to_string(port), error);
    if (error || results.empty()) return std::nullopt;
    for (const auto& entry : results) {
      if (entry.endpoint().address().is_v4()) return entry.endpoint();
    }
    return results.begin()->endpoint();
  }

  void DoAccept() {
    // Each connection lives on the next loop.
    acceptor_.async_accept(loops_.Next(),
                           beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
  }

  void OnAccept(beast::error_code error, tcp::socket socket) {
    if (tracker_->stopping()) {
      // A closed server ends its listener once the answers in progress are out.
      tracker_->WhenDrained([self = shared_from_this()] { self->End("http: Server closed"); });
      return;
    }
    if (error == net::error::operation_aborted) return End("accept: " + error.message());
    if (error) {
      // Out of descriptors or a connection that died in the queue: wait a
      // moment and go on accepting, so the listener survives a burst.
      retry_.expires_after(std::chrono::milliseconds(10));
      retry_.async_wait([self = shared_from_this()](beast::error_code) { self->DoAccept(); });
      return;
    }
    // An answer goes out whole at once: without this, the last piece of an
    // answer larger than one segment could wait for the client's delayed
    // acknowledgement.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(std::move(socket), handler_, limits_, tracker_,
                                             compressed_answers_);
    tracker_->AddSession(session);
    session->Run();
    DoAccept();
  }

  void End(const std::string& text) {
    if (on_end_) std::exchange(on_end_, nullptr)(text);
  }

  std::shared_ptr<Tracker> tracker_;
  std::shared_ptr<CompressedAnswers> compressed_answers_;
  Loops& loops_;
  net::io_context& context_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  std::shared_ptr<const HTTPHandler> handler_;
  HTTPLimits limits_;
  std::function<void(const std::string&)> on_end_;
};

void Tracker::SessionEnded() {
  bool now_drained = false;
  {
    std::lock_guard lock(mutex_);
    --active_;
    now_drained = stopping_ && active_ == 0;
  }
  if (now_drained) Drained();
}

void Tracker::AddSession(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(mutex_);
  // Forget connections that have ended before the list doubles.
  if (sessions_.size() >= 64 && sessions_.size() >= 2 * static_cast<std::size_t>(active_)) {
    std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
  }
  sessions_.push_back(session);
}

void Tracker::AddListener(const std::shared_ptr<Listener>& listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(listener);
}

void Tracker::WhenDrained(std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    if (!drained_ && active_ > 0) {
      waiting_.push_back(std::move(done));
      return;
    }
  }
  done();
}

void Tracker::Drained() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    drained_ = true;
    waiting.swap(waiting_);
  }
  for (auto& done : waiting) done();
}

void Tracker::Shutdown(std::chrono::seconds grace) {
  std::vector<std::weak_ptr<Session>> sessions;
  std::vector<std::weak_ptr<Listener>> listeners;
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    sessions = sessions_;
    listeners = listeners_;
    idle = active_ == 0;
    if (grace_timer_) {
      grace_timer_->expires_after(grace);
      grace_timer_->async_wait([this](beast::error_code error) {
        if (!error) Drained();
      });
    }
  }
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->Close();
  }
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->Stop();
  }
  if (idle) Drained();
}

}  // namespace

namespace {

// Header names are ASCII: compared without the locale's case tables, which
// cost a library call per character on every header lookup.
bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string_view HTTPRequest::Header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (SameName(field, name)) return value;
  }
  return {};
}

void HTTPResponseWriter::ShareBody(std::shared_ptr<const std::string> bytes) {
  body_.clear();
  shared_body_ = std::move(bytes);
}

std::string& HTTPResponseWriter::body() {
  if (shared_body_) {
    body_ = *shared_body_;
    shared_body_.reset();
  }
  return body_;
}

const std::string* HTTPResponseWriter::FindHeader(std::string_view name) const {
  for (const auto& [field, value] : headers_) {
    if (SameName(field, name)) return &value;
  }
  return nullptr;
}

void HTTPResponseWriter::RemoveHeader(std::string_view name) {
  std::erase_if(headers_, [name](const auto& header) { return SameName(header.first, name); });
}

void HTTPResponseWriter::SetHeader(std::string name, std::string value) {
  for (auto& header : headers_) {
    if (header.first == name) {
      header.second = std::move(value);
      return;
    }
  }
  if (headers_.empty()) headers_.reserve(8);  // an answer sets about six
  headers_.emplace_back(std::move(name), std::move(value));
}

std::string CanonicalHeaderName(std::string_view name) {
  std::string canonical(name);
  bool upper = true;
  for (char& c : canonical) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return canonical;
}

// How long a shutdown waits for the answers in progress.
constexpr std::chrono::seconds kShutdownGrace{10};

struct HTTPRuntime::State {
  HTTPLimits limits;
  Loops loops{std::max(2u, std::thread::hardware_concurrency())};
  std::shared_ptr<Tracker> tracker = std::make_shared<Tracker>(loops.First());
  // Gzip forms of answers, shared by every listener.
  std::shared_ptr<CompressedAnswers> compressed_answers =
      std::make_shared<CompressedAnswers>(1024, std::size_t{32} << 20);
  std::optional<net::signal_set> signals;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  std::once_flag started;
};

HTTPRuntime::HTTPRuntime(HTTPLimits limits) : state_(std::make_unique<State>()) {
  state_->limits = limits;
}

HTTPRuntime::~HTTPRuntime() {
  state_->work.clear();
  for (auto& context : state_->loops.all()) context->stop();
  for (std::thread& thread : state_->threads) thread.join();
  state_->signals.reset();
  state_->tracker->Release();
}

void HTTPRuntime::Listen(const std::string& host, int port, HTTPHandler handler,
                         std::function<void(const std::string&)> on_end) {
  State& state = *state_;
  std::call_once(state.started, [&state] {
    // SIGTERM or SIGINT: stop accepting, finish what is in progress, end.
    state.signals.emplace(state.loops.First(), SIGINT, SIGTERM);
    state.signals->async_wait([tracker = state.tracker](beast::error_code error, int) {
      if (!error) tracker->Shutdown(kShutdownGrace);
    });
    for (auto& context : state.loops.all()) {
      state.work.push_back(net::make_work_guard(*context));
      state.threads.emplace_back([&context = *context] { context.run(); });
    }
  });
  auto listener = std::make_shared<Listener>(
      state.loops, std::make_shared<const HTTPHandler>(std::move(handler)), state.limits,
      std::move(on_end), state.tracker, state.compressed_answers);
  state.tracker->AddListener(listener);
  net::dispatch(listener->executor(), [listener, host, port] { listener->Start(host, port); });
}

}  // namespace zel::web
