/*
 * Compresses and inflates whole gzip streams with zlib, one pass each. Both return an empty string
 * when zlib cannot start, and Gunzip also does so when the stream never reaches its end.
 */
#include "support/gzip.hpp"

#include <zlib.h>

namespace zel::test_support {

namespace {

// zlib's window bits for a gzip header and trailer instead of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

std::string Gzip(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return "";
  }
  // deflateBound gives enough room for the whole output, so one Z_FINISH call finishes the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Gunzip(const std::string& compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[1 << 16];
  int result = Z_OK;
  // Inflates through a 64 KiB buffer while zlib reports Z_OK. Cut-short or broken input stops with
  // another code than Z_STREAM_END and gives an empty string.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "";
}

}  // namespace zel::test_support
