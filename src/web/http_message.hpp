// What a request handler sees of one HTTP exchange: the request as received
// and a writer for the answer (status, headers, body).
//
//   void Handle(HTTPResponseWriter& writer, const HTTPRequest& request) {
//     writer.SetHeader("Content-Type", "text/plain");
//     writer.Write("hello");              // or ShareBody(kept) or SetFileBody(opened)
//   }
//
// A body comes in one of three forms: bytes of the writer's own, bytes kept
// elsewhere and shared (a kept file), or an open file sent from the disk as
// the client reads. A writer belongs to one request on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_identity.hpp"

namespace zel::web {

struct HTTPRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string host;    // the Host header
  std::string target;  // the request target exactly as received
  std::vector<std::pair<std::string, std::string>> headers;  // as received

  // The first header of that name (any letter case); "" when absent.
  std::string_view Header(std::string_view name) const;
};

// An open regular file whose bytes [offset, offset + length) are an answer's
// body. It owns the descriptor; identity is the file as it was opened, which
// the sender compares with the file as it goes, so that a file changed in
// the middle of an answer is never sent as a mix of two versions.
class FileBody {
 public:
  // Opens path for reading: a regular file only. Fails with the errno of
  // the failing step (EISDIR, ENXIO ... for other kinds of files).
  static std::shared_ptr<FileBody> Open(const std::string& path, int& error);
  // Takes over descriptor, a file open for reading as identity describes.
  FileBody(int descriptor, const platform::FileIdentity& identity);
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int descriptor() const { return descriptor_; }
  const platform::FileIdentity& identity() const { return identity_; }
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  // Whether the file still is as it was opened (size and times).
  bool Unchanged() const;
  // The bytes of the body, read whole; none on a read error or a change.
  std::optional<std::string> ReadAll() const;

 private:
  int descriptor_ = -1;
  platform::FileIdentity identity_;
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
  // Sends an open file from the disk: memory stays bounded whatever its size.
  void SetFileBody(std::shared_ptr<FileBody> file);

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
  // Replaces the body, whatever its form.
  void SetBody(std::string bytes);
  // The body for changing (a shared body becomes the writer's own first).
  // Not for a file body: see file_body().
  std::string& body();
  // The body in memory as it will be sent ("" for a file body).
  std::string_view body_view() const { return shared_body_ ? *shared_body_ : body_; }
  // The shared body, while it is shared.
  const std::shared_ptr<const std::string>& shared_body() const { return shared_body_; }
  // The file body, while the body is one.
  const std::shared_ptr<FileBody>& file_body() const { return file_body_; }
  // The body's length in bytes, whatever its form.
  std::uint64_t body_size() const { return file_body_ ? file_body_->length : body_view().size(); }

 private:
  int status_ = 200;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  std::shared_ptr<const std::string> shared_body_;
  std::shared_ptr<FileBody> file_body_;
  std::optional<std::int64_t> file_modified_;
  std::string file_tag_;
};

using HTTPHandler = std::function<void(HTTPResponseWriter&, const HTTPRequest&)>;

// "content-type" -> "Content-Type": the first letter and every letter after
// "-" upper case, the others lower case.
std::string CanonicalHeaderName(std::string_view name);

// Whether two header names are the same (ASCII letters in any case).
bool SameHeaderName(std::string_view a, std::string_view b);

}  // namespace zel::web
