// What HTTP clients expect of a page server beyond the plain answer, applied
// to every answer after the handler wrote it and only when the client asks:
//
// - validators: a strong ETag from the bytes served (from a file's own
//   tag when it has one), Last-Modified for files; If-None-Match and
//   If-Modified-Since answered with 304;
// - ranges of files ("Range: bytes=..."): 206 with Content-Range, 416 when
//   unsatisfiable, Accept-Ranges on every file; a file body only moves its
//   window, so a range of a large file reads only its bytes;
// - gzip for text answers from 1 KiB to 8 MiB when the client accepts it,
//   with Vary: Accept-Encoding; never for images, audio, video or ranges.
//   Larger answers go out as they are: compressing them would hold a worker
//   and their whole bytes in memory for one client.
//
// An answer whose client asks for none of these goes out unchanged, apart
// from the validator and Accept-Ranges headers.
#pragma once

#include <string>

#include "web/http_message.hpp"
#include "web/kept_entries.hpp"

namespace zel::web {

// Gzip forms of answers kept by their validator, with the bytes they were
// made from: an answer is compressed again only when its bytes changed.
struct CompressedAnswer {
  std::string original;
  std::shared_ptr<const std::string> gzip;  // shared with the answers that send it
};
using CompressedAnswers = KeptEntries<CompressedAnswer>;

void RefineAnswer(const HTTPRequest& request, HTTPResponseWriter& writer,
                  CompressedAnswers* compressed_answers = nullptr);

// A file's validator from its identity: "inode-size-modified-changed" in
// hexadecimal, quoted. It names the content as long as the identity does.
std::string FileTag(const platform::FileIdentity& file);

// "Tue, 15 Dec 2026 02:18:17 GMT"; and back (nullopt when unreadable).
std::string HTTPDate(std::int64_t seconds);
std::optional<std::int64_t> ParseHTTPDate(std::string_view text);

// Smallest answer worth compressing, and the largest compressed.
inline constexpr std::size_t kCompressFromBytes = 1024;
inline constexpr std::size_t kCompressUpToBytes = std::size_t{8} << 20;

}  // namespace zel::web
