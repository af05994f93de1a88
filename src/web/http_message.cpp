/*
 * Header names are compared ASCII-case-insensitively for lookups. FileBody owns a descriptor of a
 * regular file, reads its range with pread and checks by fstat that the file is unchanged. The
 * writer holds one body form at a time: each setter clears the other two, and body() copies shared
 * bytes before they can change.
 */
#include "web/http_message.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_system.hpp"
#include "util/ascii.hpp"
#include "util/long_work.hpp"

namespace zel::web {

bool SameHeaderName(std::string_view a, std::string_view b) {
  // Header names are ASCII: compared without the locale's case tables, which
  // cost a library call per character on every header lookup.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // Sizes are compared first; "Content-Type" matches "content-TYPE", while bytes outside A-Z must
  // be equal.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view HTTPRequest::Header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    // The first field of that name wins; later duplicates are not seen.
    if (SameHeaderName(field, name)) return value;
  }
  return {};
}

FileBody::FileBody(int descriptor, const platform::FileIdentity& identity)
    : length(static_cast<std::uint64_t>(identity.size)),
      descriptor_(descriptor),
      identity_(identity) {}

FileBody::~FileBody() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::shared_ptr<FileBody> FileBody::Open(const std::string& path, int& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files
  // read as usual with it.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = errno;
    return nullptr;
  }
  const std::optional<platform::FileIdentity> identity = platform::StatDescriptor(descriptor);
  if (!identity || !identity->regular) {
    // A failed fstat keeps its errno, a directory gives EISDIR and any other kind, such as a FIFO,
    // ENXIO; the descriptor is closed before returning.
    error = !identity ? errno : identity->directory ? EISDIR : ENXIO;
    ::close(descriptor);
    return nullptr;
  }
  return std::make_shared<FileBody>(descriptor, *identity);
}

bool FileBody::Unchanged() const {
  const std::optional<platform::FileIdentity> now = platform::StatDescriptor(descriptor_);
  return now && now->size == identity_.size && now->modified_ns == identity_.modified_ns &&
         now->changed_ns == identity_.changed_ns;
}

std::optional<std::string> FileBody::ReadAll() const {
  util::BeforeLongWork();
  // The whole range is allocated at once: offset 100 and length 50 read file bytes 100 to 149.
  std::string bytes(length, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::pread(descriptor_, bytes.data() + filled, bytes.size() - filled,
                                static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 before the buffer is full means the file ended early, and the read fails
    // rather than send zero bytes.
    if (got <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  // Checked after reading, so a file changed during the read is not returned.
  if (!Unchanged()) return std::nullopt;
  return bytes;
}

void HTTPResponseWriter::ShareBody(std::shared_ptr<const std::string> bytes) {
  body_.clear();
  file_body_.reset();
  shared_body_ = std::move(bytes);
}

void HTTPResponseWriter::SetFileBody(std::shared_ptr<FileBody> file) {
  body_.clear();
  shared_body_.reset();
  file_body_ = std::move(file);
}

void HTTPResponseWriter::SetBody(std::string bytes) {
  shared_body_.reset();
  file_body_.reset();
  body_ = std::move(bytes);
}

std::string& HTTPResponseWriter::body() {
  if (shared_body_) {
    // The shared bytes are copied into the writer's own body and released, so a change never
    // reaches the kept copy.
    body_ = *shared_body_;
    shared_body_.reset();
  }
  return body_;
}

const std::string* HTTPResponseWriter::FindHeader(std::string_view name) const {
  for (const auto& [field, value] : headers_) {
    if (SameHeaderName(field, name)) return &value;
  }
  return nullptr;
}

void HTTPResponseWriter::RemoveHeader(std::string_view name) {
  std::erase_if(headers_,
                [name](const auto& header) { return SameHeaderName(header.first, name); });
}

void HTTPResponseWriter::SetHeader(std::string name, std::string value) {
  for (auto& header : headers_) {
    // Names match here exactly, not by SameHeaderName as in FindHeader and RemoveHeader.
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
    c = upper ? util::ToASCIIUpper(c) : util::ToASCIILower(c);
    // Case is chosen after each character: "x-request-id" becomes "X-Request-Id".
    upper = c == '-';
  }
  return canonical;
}

}  // namespace zel::web
