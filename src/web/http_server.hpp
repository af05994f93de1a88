// The HTTP/1.1 server under the drivers (Boost.Beast on Asio): one event
// loop per thread, each connection on one loop from accept to close, with
// the limits and time-outs that keep slow or hostile clients from
// exhausting it.
//
//   auto runtime = std::make_shared<HTTPRuntime>();
//   runtime->Listen("127.0.0.1", 8080, handler, [](const std::string& error) { ... });
//
// A handler runs on a loop's thread, many at once; it must be thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zel::web {

struct HTTPRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string host;    // the Host header
  std::string target;  // the request target exactly as received
  std::vector<std::pair<std::string, std::string>> headers;  // as received

  // The first header of that name (any letter case); "" when absent.
  std::string_view Header(std::string_view name) const;
};

// What a handler writes: status, headers (setting one replaces it) and body.
class HTTPResponseWriter {
 public:
  void SetHeader(std::string name, std::string value);
  void WriteHeader(int status) { status_ = status; }
  void Write(std::string_view bytes) { body().append(bytes); }
  // Sends bytes kept elsewhere (a kept file) without copying them; body()
  // copies them first if the answer is to change them.
  void ShareBody(std::shared_ptr<const std::string> bytes);

  // The modification time of the file being served, which makes the answer
  // one of a file: it then gets Last-Modified and answers ranges.
  void SetFileModified(std::int64_t seconds) { file_modified_ = seconds; }
  const std::optional<std::int64_t>& file_modified() const { return file_modified_; }
  // The file's own validator (a quoted entity tag), when it has one that
  // changes with its content; otherwise one is made from the body.
  void SetFileTag(std::string tag) { file_tag_ = std::move(tag); }
  const std::string& file_tag() const { return file_tag_; }
  // The value of a header set so far, or nullptr.
  const std::string* FindHeader(std::string_view name) const;
  void RemoveHeader(std::string_view name);

  int status() const { return status_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  // Replaces the body, shared or not.
  void SetBody(std::string bytes) {
    shared_body_.reset();
    body_ = std::move(bytes);
  }
  // The body for changing (a shared body becomes the writer's own first).
  std::string& body();
  // The body as it will be sent.
  std::string_view body_view() const { return shared_body_ ? *shared_body_ : body_; }
  // The shared body, while it is shared.
  const std::shared_ptr<const std::string>& shared_body() const { return shared_body_; }

 private:
  int status_ = 200;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  std::shared_ptr<const std::string> shared_body_;
  std::optional<std::int64_t> file_modified_;
  std::string file_tag_;
};

using HTTPHandler = std::function<void(HTTPResponseWriter&, const HTTPRequest&)>;

// Limits of one connection.
struct HTTPLimits {
  // Request line and headers together; larger ones get 431.
  std::size_t header_bytes = 16 * 1024;
  // Request bodies are never used by the system; larger ones get 413.
  std::size_t body_bytes = 1024 * 1024;
  // A client silent this long, idle or mid-request, is disconnected.
  int read_timeout_seconds = 30;
};

class HTTPRuntime {
 public:
  explicit HTTPRuntime(HTTPLimits limits = {});
  ~HTTPRuntime();
  HTTPRuntime(const HTTPRuntime&) = delete;
  HTTPRuntime& operator=(const HTTPRuntime&) = delete;

  // Starts listening on host:port ("" host: every interface). on_end is
  // called once, with the error's text, when the listener stops or cannot
  // listen at all. The loop threads start with the first listener.
  void Listen(const std::string& host, int port, HTTPHandler handler,
              std::function<void(const std::string&)> on_end);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "content-type" -> "Content-Type": the first letter and every letter after
// "-" upper case, the others lower case.
std::string CanonicalHeaderName(std::string_view name);

}  // namespace zel::web
