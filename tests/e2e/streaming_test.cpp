// Large files go out from the disk as the client takes them: a range reads
// only its own bytes, a huge download costs the server no memory, text is
// compressed only up to a size, and a file rewritten while it is being sent
// never arrives as a mix of two contents under one 200.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "site.hpp"
#include "support/gzip.hpp"

namespace zel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test_support::Gunzip;

// Reads from connection into body until it holds size bytes, the server
// closes the connection (false) or nothing came for timeout_ms.
bool ReadUpTo(Connection& connection, std::string& body, std::size_t size, int timeout_ms) {
  while (body.size() < size) {
    const long got = connection.ReadSome(body, size - body.size(), timeout_ms);
    if (got == 0) return false;
    if (got < 0) break;
  }
  return true;
}

using Streaming = PublicSiteTest;

// A sparse file of 8 GiB: it costs the disk nothing, and a server that
// reads it whole to answer one byte of it takes minutes and gigabytes.
class HugeFile : public Streaming {
 protected:
  static constexpr std::uint64_t kSize = std::uint64_t{8} << 30;

  void SetUp() override {
    Streaming::SetUp();
    const int fd = ::open((site_.root() / "Public/huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
    ASSERT_EQ(::pwrite(fd, "A", 1, 0), 1);
    ASSERT_EQ(::pwrite(fd, "Z", 1, static_cast<off_t>(kSize - 1)), 1);
    ::close(fd);
    // Far above what a server that streams needs; far below the file. The
    // sanitizer's shadow memory alone needs more address space: there the
    // resident-memory check stands alone.
    StartOptions options;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    options.address_space_limit = rlim_t{4} << 30;
#endif
    ASSERT_TRUE(site_.Start(port_, options)) << site_.Errors();
  }

  void ExpectServerLean() {
    ASSERT_TRUE(site_.Running());
    EXPECT_EQ(site_.Request("/ok.txt").body, "ok");
    EXPECT_LT(site_.ResidentKilobytes(), 200 * 1024);
  }
};

TEST_F(HugeFile, OneByteRangesReadOnlyTheirBytes) {
  struct Case {
    const char* range;
    const char* content_range;
    const char* body;
  };
  for (const Case& c : {Case{"bytes=0-0", "bytes 0-0/8589934592", "A"},
                        Case{"bytes=-1", "bytes 8589934591-8589934591/8589934592", "Z"}}) {
    Connection connection(port_);
    const HTTPAnswer answer =
        connection.Get("/huge.bin", std::string("Range: ") + c.range + "\r\n", 10000);
    EXPECT_EQ(answer.status, 206) << c.range;
    EXPECT_EQ(answer.header("content-range"), c.content_range) << c.range;
    EXPECT_EQ(answer.body, c.body) << c.range;
  }
  ExpectServerLean();
}

TEST_F(HugeFile, DownloadAbandonedMidway) {
  {
    Connection download(port_, {.receive_buffer = 64 * 1024});
    ASSERT_TRUE(download.Send("GET /huge.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const HTTPAnswer head = download.ReadHead(10000);
    ASSERT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), std::to_string(kSize));
    std::string start;
    EXPECT_TRUE(ReadUpTo(download, start, 4 << 20, 10000));
    ASSERT_EQ(start.size(), 4u << 20);
    EXPECT_EQ(start[0], 'A');
    EXPECT_EQ(start.find_first_not_of('\0', 1), std::string::npos);
  }
  ExpectServerLean();
}

// Compressing takes the whole text in memory: past the limit the text goes
// out as it is, streamed.
TEST_F(Streaming, TextCompressedOnlyUpToLimit) {
  ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  struct Case {
    std::size_t size;
    bool compressed;
  };
  for (const Case& c : {Case{7 << 20, true}, Case{9 << 20, false}}) {
    const std::string text = Site::Text(c.size, c.size);
    const std::string name = "text-" + std::to_string(c.size) + ".txt";
    site_.Write("Public/" + name, text);
    Connection connection(port_);
    const HTTPAnswer answer = connection.Get("/" + name, "Accept-Encoding: gzip\r\n", 20000);
    EXPECT_EQ(answer.status, 200) << c.size;
    if (c.compressed) {
      EXPECT_EQ(answer.header("content-encoding"), "gzip") << c.size;
      EXPECT_TRUE(Gunzip(answer.body) == text) << c.size;
    } else {
      EXPECT_FALSE(answer.has("content-encoding")) << c.size;
      EXPECT_EQ(answer.header("content-length"), std::to_string(c.size));
      EXPECT_TRUE(answer.body == text) << c.size;
    }
  }
}

// The file changes under an answer that is a megabyte in: the rest would
// come from the new content. Either the connection ends short of the
// announced length, or every byte is the old content's.
TEST_F(Streaming, FileRewrittenMidAnswerNeverMixed) {
  ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  constexpr std::size_t kSize = 32 << 20;
  const std::string old_content = Site::Pattern(kSize, 10);
  struct Case {
    const char* how;
    std::size_t new_size;
    int flags;
  };
  for (const Case& c : {Case{"overwritten in place, same size", kSize, 0},
                        Case{"truncated and rewritten shorter", kSize / 2, O_TRUNC}}) {
    site_.Write("Public/changing.bin", old_content);
    Connection reader(port_, {.receive_buffer = 64 * 1024});
    ASSERT_TRUE(reader.Send("GET /changing.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const HTTPAnswer head = reader.ReadHead(10000);
    ASSERT_EQ(head.status, 200) << c.how;
    ASSERT_EQ(head.header("content-length"), std::to_string(kSize)) << c.how;
    std::string body;
    ASSERT_TRUE(ReadUpTo(reader, body, 1 << 20, 10000)) << c.how;

    const std::string new_content = Site::Pattern(c.new_size, 11);
    const int fd = ::open((site_.root() / "Public/changing.bin").c_str(), O_WRONLY | c.flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, new_content.data(), new_content.size()),
              static_cast<ssize_t>(new_content.size()));
    ::close(fd);

    const bool open = ReadUpTo(reader, body, kSize, 10000);
    if (body.size() == kSize) {
      EXPECT_TRUE(body == old_content) << c.how << ": a whole answer mixing two contents";
    } else {
      EXPECT_FALSE(open) << c.how << ": stalled at " << body.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace zel::e2e
