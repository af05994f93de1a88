#include "web/http_session.hpp"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
// Boost 1.81's parser trips GCC 12's maybe-uninitialized analysis in
// optimised sanitizer builds (an empty boost::optional returned by value).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "diag/debug.hpp"
#include "util/ascii.hpp"
#include "util/long_work.hpp"

namespace zel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Bytes of a file handed to the kernel in one sendfile call.
constexpr std::size_t kSendPieceBytes = 1u << 20;
// Bytes one connection sends before the other connections of its event loop
// get their turn: a fast client of a large file must not hold up the rest.
constexpr std::size_t kTurnBytes = 4u << 20;

// Header values never carry a line break onto the wire: a value taken from
// configuration or a document cannot add headers or split the response.
void AppendSingleLine(std::string& out, std::string_view value) {
  const std::size_t start = out.size();
  out.append(value);
  if (std::memchr(value.data(), '\r', value.size()) == nullptr &&
      std::memchr(value.data(), '\n', value.size()) == nullptr) {
    return;  // nearly every value: two library scans instead of a loop
  }
  for (std::size_t i = start; i < out.size(); ++i) {
    if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
  }
}

// The bytes a header name may hold (a token): visible ASCII but the
// separators. A table, as every field of every answer is checked.
constexpr std::array<bool, 256> kTokenBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 33; c < 127; ++c) bytes[c] = true;
  for (const char c : std::string_view("\"(),/:;<=>?@[\\]{}")) {
    bytes[static_cast<unsigned char>(c)] = false;
  }
  return bytes;
}();

bool ValidHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!kTokenBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Framing is the server's own: these are never taken from a handler.
bool FramingHeader(std::string_view name) {
  return SameHeaderName(name, "Content-Length") || SameHeaderName(name, "Transfer-Encoding") ||
         SameHeaderName(name, "Connection");
}

// RFC 9110's tchar: what a token such as a transfer coding is made of.
bool TokenCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool Digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// uri-host [":" port] (RFC 9112 section 3.2): an IP literal in brackets or
// a registered name of unreserved, percent-encoded and sub-delimiter
// characters (which covers IPv4 addresses).
bool ValidHost(std::string_view host) {
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    const std::string_view literal = host.substr(1, close - 1);
    const bool address = std::all_of(literal.begin(), literal.end(), [](char c) {
      return util::IsASCIIHexDigit(c) || c == ':' || c == '.';
    });
    if (!address) return false;
    const std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    port = rest.substr(1);
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
      const char c = host[i];
      if (c == '%') {
        if (i + 2 >= host.size() || !util::IsASCIIHexDigit(host[i + 1]) ||
            !util::IsASCIIHexDigit(host[i + 2])) {
          return false;
        }
        i += 2;
        continue;
      }
      const auto u = static_cast<unsigned char>(c);
      const bool unreserved = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                              (u >= 'A' && u <= 'Z') || c == '-' || c == '.' || c == '_' ||
                              c == '~';
      if (!unreserved && std::string_view("!$&'()*+,;=").find(c) == std::string_view::npos) {
        return false;
      }
    }
  }
  return Digits(port);
}

// Requests whose framing a proxy in front could read otherwise than this
// server (RFC 9112): the status they get, or none when they are sound.
// An empty Host stays valid, and HTTP/1.0 needs none.
std::optional<http::status> FramingFault(const http::fields& fields, unsigned version) {
  const std::size_t hosts = fields.count(http::field::host);
  if (hosts > 1 || (hosts == 0 && version >= 11)) return http::status::bad_request;
  if (hosts == 1 && !ValidHost(fields[http::field::host])) return http::status::bad_request;
  std::vector<std::string_view> codings;
  const auto [first, last] = fields.equal_range(http::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    const std::string_view value = field->value();
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      std::string_view coding = TrimBlanks(value.substr(start, comma - start));
      coding = TrimBlanks(coding.substr(0, coding.find(';')));
      if (!coding.empty()) {
        if (!std::all_of(coding.begin(), coding.end(), TokenCharacter)) {
          return http::status::bad_request;
        }
        codings.push_back(coding);
      } else if (comma - start > 0 && !TrimBlanks(value.substr(start, comma - start)).empty()) {
        return http::status::bad_request;  // parameters without a coding
      }
      start = comma + 1;
    }
  }
  if (codings.empty()) {
    return first == last ? std::nullopt : std::optional(http::status::bad_request);
  }
  // Chunked last, once: otherwise the body's end is not known.
  if (!SameHeaderName(codings.back(), "chunked")) return http::status::bad_request;
  for (std::size_t i = 0; i + 1 < codings.size(); ++i) {
    if (SameHeaderName(codings[i], "chunked")) return http::status::bad_request;
  }
  // The server decodes no other coding.
  if (codings.size() > 1) return http::status::not_implemented;
  return std::nullopt;
}

// Statuses whose answers carry no body and no length.
bool Bodiless(unsigned status) {
  return status < 200 || status == 204 || status == 304;
}

// An answer ready to go out: its head as sent and its body in one of the
// writer's forms.
struct Answer {
  std::string head;
  std::string body;
  std::shared_ptr<const std::string> shared_body;
  std::shared_ptr<FileBody> file;
  bool close = false;

  std::string_view memory_body() const { return shared_body ? *shared_body : body; }
};

void AppendHead(std::string& head, unsigned version, unsigned status) {
  head += "HTTP/";
  head += static_cast<char>('0' + version / 10 % 10);
  head += '.';
  head += static_cast<char>('0' + version % 10);
  const char digits[] = {' ', static_cast<char>('0' + status / 100),
                         static_cast<char>('0' + status / 10 % 10),
                         static_cast<char>('0' + status % 10), ' '};
  head.append(digits, sizeof digits);
  head.append(http::obsolete_reason(static_cast<http::status>(status)));
  head += "\r\n";
}

void AppendField(std::string& head, std::string_view name, std::string_view value) {
  using namespace std::string_view_literals;
  head.append(name).append(": "sv);
  AppendSingleLine(head, value);
  head.append("\r\n"sv);
}

// The connection and length fields, and the end of the head.
void EndHead(std::string& head, unsigned version, bool keep_alive,
             std::optional<std::uint64_t> length) {
  if (version >= 11 && !keep_alive) AppendField(head, "Connection", "close");
  if (version < 11 && keep_alive) AppendField(head, "Connection", "keep-alive");
  if (length) {
    char digits[24];
    AppendField(
        head, "Content-Length",
        std::string_view(digits, std::to_chars(digits, digits + sizeof digits, *length).ptr));
  }
  head += "\r\n";
}

// The answer to a request as the handler wrote it.
std::shared_ptr<Answer> MakeAnswer(HTTPResponseWriter& writer, unsigned version, bool keep_alive,
                                   bool head_only) {
  auto answer = std::make_shared<Answer>();
  const int written_status = writer.status();
  const unsigned status =
      written_status >= 100 && written_status <= 999 ? static_cast<unsigned>(written_status) : 500;
  answer->close = !keep_alive;
  std::string& head = answer->head;
  head.reserve(256);
  AppendHead(head, version, status);
  for (const auto& [name, value] : writer.headers()) {
    if (ValidHeaderName(name) && !FramingHeader(name)) AppendField(head, name, value);
  }
  if (Bodiless(status)) {
    EndHead(head, version, keep_alive, std::nullopt);
    return answer;
  }
  EndHead(head, version, keep_alive, writer.body_size());
  if (head_only) return answer;
  if (writer.file_body()) {
    answer->file = writer.file_body();
  } else if (writer.shared_body()) {
    answer->shared_body = writer.shared_body();
  } else {
    answer->body = std::move(writer.body());
  }
  return answer;
}

class Session : public Stoppable, public std::enable_shared_from_this<Session> {
 public:
  Session(LoopSocket&& socket, std::shared_ptr<const HTTPHandler> handler,
          std::shared_ptr<const SessionParts> parts)
      : socket_(std::move(socket)),
        silence_(socket_.get_executor()),
        handler_(std::move(handler)),
        parts_(std::move(parts)) {
    parts_->tracker->ConnectionStarted();
  }
  ~Session() override { parts_->tracker->ConnectionEnded(); }

  void Run() {
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      // Writes are tried at once and must never wait (see WriteMore).
      beast::error_code ignored;
      self->socket_.non_blocking(true, ignored);
      self->Touch();
      self->WatchSilence();
      self->DoRead();
    });
  }

  // On shutdown: an idle connection closes now, a busy one after its answer.
  void Stop() override {
    stopping_ = true;
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      if (self->reading_) self->Abort();
    });
  }

 private:
  void DoRead() {
    if (stopping_) return DoClose();
    reading_ = true;
    header_checked_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(parts_->limits.header_bytes));
    parser_->body_limit(parts_->limits.body_bytes);
    ReadSome();
  }

  // A request is read piece by piece: each piece that arrives counts as
  // progress for the silence time-out.
  void ReadSome() {
    http::async_read_some(socket_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                            self->OnRead(error, bytes);
                          });
  }

  void OnRead(beast::error_code error, std::size_t bytes) {
    if (bytes > 0) Touch();
    if (!error && !header_checked_ && parser_->is_header_done()) {
      header_checked_ = true;
      const http::request_parser<http::string_body>::value_type& request = parser_->get();
      if (const std::optional<http::status> fault = FramingFault(request, request.version())) {
        reading_ = false;
        return Refuse(*fault);
      }
      // A client that waits for leave to send its body gets it now
      // (RFC 9110 section 10.1.1) instead of waiting for its own time-out.
      if (!parser_->is_done() && request.version() >= 11 &&
          SameHeaderName(TrimBlanks(request[http::field::expect]), "100-continue")) {
        SendContinue();
      }
    }
    if (!error && !parser_->is_done()) return ReadSome();
    reading_ = false;
    if (stopping_ || error == net::error::operation_aborted) return DoClose();
    if (error == http::error::end_of_stream || error == net::error::connection_reset ||
        error == net::error::eof || error == net::error::bad_descriptor) {
      return DoClose();
    }
    if (error == http::error::header_limit)
      return Refuse(http::status::request_header_fields_too_large);
    if (error == http::error::body_limit) return Refuse(http::status::payload_too_large);
    if (error) return Refuse(http::status::bad_request);
    Handle(parser_->release());
  }

  // Nothing else is being written while a request is read, and an interim
  // answer this small always fits the empty send buffer.
  void SendContinue() {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    beast::error_code error;
    const std::size_t written = socket_.write_some(net::buffer(kContinue), error);
    if (error || written != kContinue.size()) return Abort();
    Touch();
  }

  void Refuse(http::status status) {
    auto answer = std::make_shared<Answer>();
    answer->body = std::string(http::obsolete_reason(status)) + "\n";
    AppendHead(answer->head, 11, static_cast<unsigned>(status));
    AppendField(answer->head, "Content-Type", "text/plain; charset=utf-8");
    EndHead(answer->head, 11, false, answer->body.size());
    answer->close = true;
    Send(std::move(answer));
  }

  // The handler and the refinements run on this connection's loop until
  // they come to work that can hold a thread (reading or converting a file,
  // compressing): then the request goes whole to a worker thread, and the
  // answer comes back to this loop to be sent. The lines it printed until
  // then are dropped, since the worker prints them again.
  void Handle(http::request<http::string_body>&& request) {
    std::shared_ptr<Answer> answer;
    {
      util::InlineAttempt attempt;
      diag::HeldLines held(std::numeric_limits<std::size_t>::max());
      try {
        answer = Work(request);
      } catch (const util::MovedToWorker&) {
        held.Discard();
      }
    }
    if (answer) return Send(std::move(answer));
    handling_ = true;
    parts_->tracker->WorkStarted();
    parts_->workers->Post([self = shared_from_this(), request = std::move(request)] {
      std::shared_ptr<Answer> answer = self->Work(request);
      self->parts_->tracker->WorkEnded();
      net::post(self->socket_.get_executor(), [self, answer = std::move(answer)]() mutable {
        self->handling_ = false;
        self->Touch();
        self->Send(std::move(answer));
      });
    });
  }

  std::shared_ptr<Answer> Work(const http::request<http::string_body>& request) const {
    HTTPRequest call{std::string(request.method_string()),
                     std::string(request[http::field::host]),
                     std::string(request.target()),
                     {}};
    call.headers.reserve(static_cast<std::size_t>(std::distance(request.begin(), request.end())));
    for (const auto& field : request) {
      call.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    const bool keep_alive = request.keep_alive() && !stopping_;
    const bool head_only = request.method() == http::verb::head;
    try {
      HTTPResponseWriter writer;
      try {
        (*handler_)(writer, call);
      } catch (const std::exception&) {
        writer = HTTPResponseWriter();
        writer.WriteHeader(500);
      }
      RefineAnswer(call, writer, parts_->compressed_answers.get());
      return MakeAnswer(writer, request.version(), keep_alive, head_only);
    } catch (const std::exception&) {
      // Out of memory while refining or writing the head.
      HTTPResponseWriter failed;
      failed.WriteHeader(500);
      return MakeAnswer(failed, request.version(), false, head_only);
    }
  }

  void Send(std::shared_ptr<Answer> answer) {
    answer_ = std::move(answer);
    memory_sent_ = 0;
    file_sent_ = 0;
    final_byte_.reset();
    WriteMore();
  }

  // Writes what the socket takes now and waits for room for the rest: the
  // head and a body in memory, then a file body with sendfile, piece by
  // piece, each piece checked against the file as it was opened.
  void WriteMore() {
    // A turn given to the others may end with the connection dropped.
    if (!answer_) return;
    std::size_t this_turn = 0;
    const std::string_view head = answer_->head;
    const std::string_view body = answer_->memory_body();
    while (memory_sent_ < head.size() + body.size()) {
      std::array<net::const_buffer, 2> pieces;
      if (memory_sent_ < head.size()) {
        pieces = {net::buffer(head.substr(memory_sent_)), net::buffer(body)};
      } else {
        pieces = {net::buffer(body.substr(memory_sent_ - head.size())), net::const_buffer()};
      }
      beast::error_code error;
      const std::size_t written = socket_.write_some(pieces, error);
      if (error == net::error::would_block) return WaitForRoom();
      if (error) return Abort();
      memory_sent_ += written;
      Touch();
    }
    FileBody* file = answer_->file.get();
    while (file != nullptr && file_sent_ < file->length) {
      const std::uint64_t left = file->length - file_sent_;
      // Every piece sent so far came from the file as it was opened when
      // the file still is so after it: checked before each piece, and the
      // last byte goes only after the check that follows the others.
      if (!file->Unchanged()) return Abort();
      if (left == 1) {
        if (!SendFinalByte(*file)) return;
        continue;
      }
      off_t at = static_cast<off_t>(file->offset + file_sent_);
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::min<std::uint64_t>(kSendPieceBytes, left - 1), kTurnBytes - this_turn));
      const ssize_t sent = ::sendfile(socket_.native_handle(), file->descriptor(), &at, piece);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitForRoom();
      // A file that ends early was cut short since it was opened.
      if (sent <= 0) return Abort();
      file_sent_ += static_cast<std::uint64_t>(sent);
      this_turn += static_cast<std::size_t>(sent);
      Touch();
      if (this_turn >= kTurnBytes) {
        net::post(socket_.get_executor(), [self = shared_from_this()] { self->WriteMore(); });
        return;
      }
    }
    OnSent();
  }

  // The last byte of a file body: read, then checked, then sent.
  bool SendFinalByte(const FileBody& file) {
    if (!final_byte_) {
      char byte = 0;
      ssize_t got = -1;
      do {
        got =
            ::pread(file.descriptor(), &byte, 1, static_cast<off_t>(file.offset + file.length - 1));
      } while (got < 0 && errno == EINTR);
      if (got != 1 || !file.Unchanged()) {
        Abort();
        return false;
      }
      final_byte_ = byte;
    }
    beast::error_code error;
    const std::size_t written = socket_.write_some(net::buffer(&*final_byte_, 1), error);
    if (error == net::error::would_block) {
      WaitForRoom();
      return false;
    }
    if (error || written != 1) {
      Abort();
      return false;
    }
    file_sent_ += 1;
    Touch();
    return true;
  }

  void WaitForRoom() {
    socket_.async_wait(LoopSocket::wait_write,
                       [self = shared_from_this()](beast::error_code error) {
                         if (error) return self->Abort();
                         self->WriteMore();
                       });
  }

  void OnSent() {
    // An idle connection holds no answer: 64 of them would otherwise keep
    // 64 pages (or open files) alive between requests.
    const bool close = answer_->close;
    answer_.reset();
    if (close || stopping_) return DoClose();
    DoRead();
  }

  // The end of an answer that cannot be completed truthfully: the client
  // sees the connection close before the length it was promised.
  void Abort() {
    answer_.reset();
    beast::error_code ignored;
    socket_.shutdown(LoopSocket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  void DoClose() {
    beast::error_code ignored;
    socket_.shutdown(LoopSocket::shutdown_send, ignored);
  }

  // Every byte read or written moves the deadline; one wait per connection
  // checks it when it comes due, instead of re-arming a system timer on
  // each step.
  void Touch() {
    deadline_ = Clock::now() + std::chrono::seconds(parts_->limits.silence_timeout_seconds);
  }
  void WatchSilence() {
    silence_.expires_at(deadline_);
    silence_.async_wait([weak = weak_from_this()](beast::error_code error) {
      const std::shared_ptr<Session> self = weak.lock();
      if (error || !self || !self->socket_.is_open()) return;
      // The client is not silent while its request is being worked on.
      if (self->handling_) self->Touch();
      if (Clock::now() < self->deadline_) return self->WatchSilence();
      // Silent too long: whatever is pending ends with an error, and so does
      // the connection.
      self->Abort();
    });
  }

  using Clock = std::chrono::steady_clock;

  LoopSocket socket_;
  net::steady_timer::rebind_executor<net::io_context::executor_type>::other silence_;
  Clock::time_point deadline_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Answer> answer_;  // being sent
  std::size_t memory_sent_ = 0;     // of the answer's head and memory body
  std::uint64_t file_sent_ = 0;     // of its file body
  std::optional<char> final_byte_;  // a file body's last byte, read and checked
  std::shared_ptr<const HTTPHandler> handler_;
  std::shared_ptr<const SessionParts> parts_;
  bool reading_ = false;               // waiting for a request: safe to close on shutdown
  bool handling_ = false;              // the request is on a worker thread
  bool header_checked_ = false;        // the request's head was checked
  std::atomic<bool> stopping_{false};  // the server is shutting down
};

}  // namespace

void StartSession(LoopSocket&& socket, std::shared_ptr<const HTTPHandler> handler,
                  std::shared_ptr<const SessionParts> parts) {
  auto session = std::make_shared<Session>(std::move(socket), std::move(handler), parts);
  parts->tracker->Add(session);
  session->Run();
}

}  // namespace zel::web
