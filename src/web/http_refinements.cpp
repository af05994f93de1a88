#include "web/http_refinements.hpp"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>

#include "util/ascii.hpp"
#include "util/long_work.hpp"

namespace zel::web {

namespace {

// A 64-bit hash of every byte, read 32 bytes at a step in four independent
// lanes: 2.5 times the speed of the library's string hash, whose steps each
// wait for the last (a 45 KB page: 3.0 us against 7.4), and every page
// answer is tagged from its bytes. The same bytes give the same tag within
// one build of the server.
std::uint64_t BodyHash(std::string_view bytes) {
  constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
  constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
  constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
  const auto word = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  const auto round = [](std::uint64_t lane, std::uint64_t input) {
    return std::rotl(lane + input * kPrime2, 31) * kPrime1;
  };
  // Four named lanes: kept in registers, each step's multiplications overlap.
  std::uint64_t lane0 = kPrime1 + kPrime2;
  std::uint64_t lane1 = kPrime2;
  std::uint64_t lane2 = 0;
  std::uint64_t lane3 = 0 - kPrime1;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 32; at += 32, left -= 32) {
    lane0 = round(lane0, word(at));
    lane1 = round(lane1, word(at + 8));
    lane2 = round(lane2, word(at + 16));
    lane3 = round(lane3, word(at + 24));
  }
  std::uint64_t hash = std::rotl(lane0, 1) + std::rotl(lane1, 7) + std::rotl(lane2, 12) +
                       std::rotl(lane3, 18) + bytes.size();
  for (; left >= 8; at += 8, left -= 8) {
    hash = std::rotl(hash ^ round(0, word(at)), 27) * kPrime1 + kPrime3;
  }
  for (; left > 0; ++at, --left) {
    hash = std::rotl(hash ^ (static_cast<unsigned char>(*at) * kPrime3), 11) * kPrime1;
  }
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

std::string ETagOf(std::string_view body) {
  std::string text = "\"0000000000000000\"";
  const std::uint64_t hash = BodyHash(body);
  for (std::size_t i = 0; i < 16; ++i) text[16 - i] = "0123456789abcdef"[(hash >> (4 * i)) & 15];
  return text;
}

// The tag of bytes kept elsewhere and shared: a page is sent from one kept
// copy for as long as it comes out the same, so each thread remembers the
// last such body it tagged instead of reading it whole again. While the
// bytes it remembers are alive nothing else can have their address, and
// kept bytes never change.
std::string SharedBodyTag(const std::shared_ptr<const std::string>& body) {
  thread_local std::weak_ptr<const std::string> last_body;
  thread_local std::string last_tag;
  if (last_body.lock() != body) {
    last_tag = ETagOf(*body);
    last_body = body;
  }
  return last_tag;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// If-None-Match uses the weak comparison: "W/" prefixes do not count.
bool MatchesAnyTag(std::string_view list, const std::string& tag) {
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    std::string_view item = TrimBlanks(list.substr(start, comma - start));
    if (item == "*") return true;
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == tag) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

bool Compressible(std::string_view content_type) {
  // Most answers are text: settled without a copy in lower case.
  if (content_type.starts_with("text/")) return true;
  const std::string type = util::ASCIILowerCase(content_type);
  return type.starts_with("text/") || type.starts_with("application/javascript") ||
         type.starts_with("application/json") || type.starts_with("application/xml") ||
         type.starts_with("image/svg+xml") || type.find("+xml") != std::string::npos ||
         type.find("+json") != std::string::npos;
}

// Whether Accept-Encoding admits gzip: named (or "*") without q=0.
bool AcceptsGzip(std::string_view accept) {
  std::size_t start = 0;
  while (start <= accept.size()) {
    const std::size_t comma = accept.find(',', start);
    const std::string item = util::ASCIILowerCase(TrimBlanks(accept.substr(start, comma - start)));
    const std::size_t semicolon = item.find(';');
    const std::string_view coding = TrimBlanks(std::string_view(item).substr(0, semicolon));
    if (coding == "gzip" || coding == "*") {
      std::string_view parameters =
          semicolon == std::string::npos ? "" : std::string_view(item).substr(semicolon + 1);
      parameters = TrimBlanks(parameters);
      const bool refused = parameters.starts_with("q=") &&
                           parameters.substr(2).find_first_not_of("0.") == std::string_view::npos;
      return !refused;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

std::optional<std::string> Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

struct ByteRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
};

enum class RangeOutcome { kIgnore, kUnsatisfiable, kRange };

// One "bytes=first-last", "bytes=first-" or "bytes=-suffix" range; several
// ranges, other units and malformed headers are ignored (the whole file is
// sent), as a server may.
RangeOutcome ParseRange(std::string_view header, std::size_t size, ByteRange& range) {
  header = TrimBlanks(header);
  if (!header.starts_with("bytes=")) return RangeOutcome::kIgnore;
  std::string_view range_set = TrimBlanks(header.substr(6));
  if (range_set.find(',') != std::string_view::npos) return RangeOutcome::kIgnore;
  const std::size_t dash = range_set.find('-');
  if (dash == std::string_view::npos) return RangeOutcome::kIgnore;
  const std::string_view first_text = TrimBlanks(range_set.substr(0, dash));
  const std::string_view last_text = TrimBlanks(range_set.substr(dash + 1));
  const auto number = [](std::string_view text, std::size_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
  };
  std::size_t first = 0;
  std::size_t last = 0;
  if (first_text.empty()) {
    std::size_t suffix = 0;
    if (!number(last_text, suffix)) return RangeOutcome::kIgnore;
    if (suffix == 0 || size == 0) return RangeOutcome::kUnsatisfiable;
    range = {size - std::min(suffix, size), size - 1};
    return RangeOutcome::kRange;
  }
  if (!number(first_text, first)) return RangeOutcome::kIgnore;
  if (last_text.empty()) {
    last = size == 0 ? 0 : size - 1;
  } else if (!number(last_text, last) || last < first) {
    return RangeOutcome::kIgnore;
  }
  if (first >= size) return RangeOutcome::kUnsatisfiable;
  range = {first, std::min(last, size - 1)};
  return RangeOutcome::kRange;
}

void NotModified(HTTPResponseWriter& writer) {
  writer.WriteHeader(304);
  writer.SetBody({});
  writer.RemoveHeader("Content-Type");
}

}  // namespace

std::string FileTag(const platform::FileIdentity& file) {
  // Each event loop mostly answers the same few files again and again: the
  // last tag it wrote is kept, and compared field by field.
  thread_local platform::FileIdentity last_file;
  thread_local std::string last_tag;
  if (!last_tag.empty() && file.inode == last_file.inode && file.size == last_file.size &&
      file.modified_ns == last_file.modified_ns && file.changed_ns == last_file.changed_ns) {
    return last_tag;
  }
  // Written in place, then made a string once: every file answer has one.
  char tag[2 + 4 * 17];
  char* end = tag;
  *end++ = '"';
  for (const std::uint64_t part :
       {static_cast<std::uint64_t>(file.inode), static_cast<std::uint64_t>(file.size),
        static_cast<std::uint64_t>(file.modified_ns),
        static_cast<std::uint64_t>(file.changed_ns)}) {
    if (end > tag + 1) *end++ = '-';
    end = std::to_chars(end, tag + sizeof tag, part, 16).ptr;
  }
  *end++ = '"';
  last_file = file;
  last_tag.assign(tag, end);
  return last_tag;
}

namespace {

std::string HTTPDateOf(std::int64_t seconds) {
  // Written by hand: HTTP dates are English whatever the locale, and every
  // file answer carries one. The calendar is computed, not asked of
  // gmtime_r, which takes the C library's time zone lock on every call: the
  // event loops would wait on each other for it.
  static constexpr std::string_view kDays = "SunMonTueWedThuFriSat";
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  constexpr std::int64_t kDay = 86'400;
  const std::int64_t days = seconds / kDay - (seconds % kDay < 0 ? 1 : 0);
  const std::int64_t in_day = seconds - days * kDay;
  // Days since 1970-01-01 to year, month and day (proleptic Gregorian, in
  // eras of 400 years counted from 0000-03-01).
  const std::int64_t shifted = days + 719'468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
  const std::int64_t of_era = shifted - era * 146'097;
  const std::int64_t year_of_era =
      (of_era - of_era / 1'460 + of_era / 36'524 - of_era / 146'096) / 365;
  const std::int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * of_year + 2) / 153;
  const int day = static_cast<int>(of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // Years a struct tm cannot hold have no date, as before.
  if (year - 1900 > std::numeric_limits<int>::max() ||
      year - 1900 < std::numeric_limits<int>::min()) {
    return {};
  }
  const std::int64_t weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday
  // "Sun, 06 Nov 1994 08:49:37 GMT", written in place and made a string once.
  char text[64];
  char* end = text;
  const auto put = [&end](std::string_view piece) {
    end = std::copy(piece.begin(), piece.end(), end);
  };
  const auto two = [&end](std::int64_t value) {
    *end++ = static_cast<char>('0' + value / 10 % 10);
    *end++ = static_cast<char>('0' + value % 10);
  };
  put(kDays.substr(static_cast<std::size_t>(weekday) * 3, 3));
  put(", ");
  two(day);
  *end++ = ' ';
  put(kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3));
  *end++ = ' ';
  end = std::to_chars(end, text + sizeof text, year).ptr;
  *end++ = ' ';
  two(in_day / 3'600);
  *end++ = ':';
  two(in_day / 60 % 60);
  *end++ = ':';
  two(in_day % 60);
  put(" GMT");
  return std::string(text, end);
}

}  // namespace

std::string HTTPDate(std::int64_t seconds) {
  // A file's date repeats from one of its answers to the next.
  thread_local std::int64_t last_seconds = 0;
  thread_local std::string last_date;
  if (!last_date.empty() && seconds == last_seconds) return last_date;
  last_date = HTTPDateOf(seconds);
  last_seconds = seconds;
  return last_date;
}

std::optional<std::int64_t> ParseHTTPDate(std::string_view text) {
  std::tm utc{};
  const std::string copy(TrimBlanks(text));
  const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(timegm(&utc));
}

// Whether a comma-separated header value lists token (any letter case).
bool ListsToken(std::string_view list, std::string_view token) {
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    if (SameHeaderName(TrimBlanks(list.substr(start, comma - start)), token)) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

void RefineAnswer(const HTTPRequest& request, HTTPResponseWriter& writer,
                  CompressedAnswers* compressed_answers) {
  if (writer.status() != 200) return;
  const bool is_file = writer.file_modified().has_value();
  const std::string* content_type = writer.FindHeader("Content-Type");
  const std::uint64_t size = writer.body_size();
  // Headers the answer already carries come from the route's configuration
  // and win over the ones added here.
  // (Copies: setting headers moves the writer's own.)
  const auto configured = [&writer](std::string_view name) -> std::optional<std::string> {
    const std::string* value = writer.FindHeader(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  };
  const std::optional<std::string> configured_tag = configured("Etag");
  const std::optional<std::string> configured_ranges = configured("Accept-Ranges");
  const std::optional<std::string> configured_date = configured("Last-Modified");
  const std::optional<std::string> configured_vary = configured("Vary");
  // The answer's own validator; a file body always has its file's tag, as
  // its bytes are not at hand.
  std::string computed_identity;
  if ((!is_file || writer.file_tag().empty()) && !writer.file_body()) {
    computed_identity =
        writer.shared_body() ? SharedBodyTag(writer.shared_body()) : ETagOf(writer.body_view());
  }
  const std::string_view own_identity =
      computed_identity.empty() ? std::string_view(writer.file_tag()) : computed_identity;
  const std::string_view identity = configured_tag ? *configured_tag : own_identity;
  const bool ranges =
      is_file && !(configured_ranges && SameHeaderName(TrimBlanks(*configured_ranges), "none"));
  std::optional<std::int64_t> modified = writer.file_modified();
  if (configured_date) modified = ParseHTTPDate(*configured_date);

  ByteRange range;
  RangeOutcome ranged = RangeOutcome::kIgnore;
  const std::string_view if_range = TrimBlanks(request.Header("If-Range"));
  if (ranges && !request.Header("Range").empty() && (if_range.empty() || if_range == identity)) {
    ranged = ParseRange(request.Header("Range"), size, range);
  }
  // An answer that is encoded already (a precompressed file sent with its
  // encoding configured) is never compressed again.
  const bool compressible = size >= kCompressFromBytes && size <= kCompressUpToBytes &&
                            content_type != nullptr && Compressible(*content_type) &&
                            writer.FindHeader("Content-Encoding") == nullptr;
  const bool gzip = ranged == RangeOutcome::kIgnore && compressible &&
                    AcceptsGzip(request.Header("Accept-Encoding"));
  // Each encoding of the same bytes is a representation of its own.
  // A configured tag names the answer in every encoding, as configured.
  std::string tag(identity);
  if (gzip && !configured_tag) tag.insert(tag.size() - 1, "-gzip");

  if (!configured_tag) writer.SetHeader("Etag", tag);
  if (compressible) {
    if (!configured_vary) {
      writer.SetHeader("Vary", "Accept-Encoding");
    } else if (TrimBlanks(*configured_vary) != "*" &&
               !ListsToken(*configured_vary, "Accept-Encoding")) {
      writer.SetHeader("Vary", std::string(TrimBlanks(*configured_vary)) + ", Accept-Encoding");
    }
  }
  if (is_file) {
    if (!configured_date) writer.SetHeader("Last-Modified", HTTPDate(*writer.file_modified()));
    if (!configured_ranges) writer.SetHeader("Accept-Ranges", "bytes");
  }

  const std::string_view if_none_match = request.Header("If-None-Match");
  if (!if_none_match.empty()) {
    if (MatchesAnyTag(if_none_match, tag)) return NotModified(writer);
  } else if (modified && !request.Header("If-Modified-Since").empty()) {
    const auto since = ParseHTTPDate(request.Header("If-Modified-Since"));
    if (since && *modified <= *since) return NotModified(writer);
  }

  if (ranged == RangeOutcome::kUnsatisfiable) {
    writer.WriteHeader(416);
    writer.SetBody({});
    writer.SetHeader("Content-Range", "bytes */" + std::to_string(size));
  } else if (ranged == RangeOutcome::kRange) {
    writer.WriteHeader(206);
    writer.SetHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                          std::to_string(range.last) + "/" + std::to_string(size));
    if (const std::shared_ptr<FileBody>& file = writer.file_body()) {
      file->offset += range.first;
      file->length = range.last - range.first + 1;
    } else {
      writer.SetBody(
          std::string(writer.body_view().substr(range.first, range.last - range.first + 1)));
    }
  } else if (gzip) {
    // A file body under the limit is read for it, on the worker that refines.
    std::optional<std::string> read;
    if (const std::shared_ptr<FileBody>& file = writer.file_body()) {
      read = file->ReadAll();
      if (!read) {
        if (!configured_tag) writer.SetHeader("Etag", std::string(identity));
        return;
      }
    }
    const std::string_view bytes = read ? std::string_view(*read) : writer.body_view();
    // The validator finds the kept form; the bytes decide whether it fits,
    // as a tag made from the bytes could be shared by other bytes.
    const std::shared_ptr<const CompressedAnswer> known =
        compressed_answers ? compressed_answers->Find(std::string(own_identity)) : nullptr;
    if (known && known->original == bytes) {
      writer.ShareBody(known->gzip);
      writer.SetHeader("Content-Encoding", "gzip");
    } else {
      util::BeforeLongWork();
      if (auto compressed = Gzip(bytes)) {
        auto shared = std::make_shared<const std::string>(std::move(*compressed));
        if (compressed_answers) {
          compressed_answers->Keep(std::string(own_identity),
                                   std::make_shared<const CompressedAnswer>(
                                       CompressedAnswer{std::string(bytes), shared}),
                                   bytes.size() + shared->size());
        }
        writer.ShareBody(std::move(shared));
        writer.SetHeader("Content-Encoding", "gzip");
      } else if (!configured_tag) {
        writer.SetHeader("Etag", std::string(identity));
      }
    }
  }
}

}  // namespace zel::web
