#include "web/http_refinements.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace zel::web {
namespace {

std::string Gunzip(const std::string& data) {
  z_stream stream{};
  inflateInit2(&stream, 15 + 16);
  std::string out(1 << 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// A kept compressed form is given only for the bytes it was made from, even
// when another answer comes with the same validator.
TEST(CompressedAnswers, KeptFormsFitTheirBytes) {
  CompressedAnswers kept(16, 1 << 20);
  const auto answer = [&](const std::string& body, const std::string& tag) {
    const HTTPRequest request{"GET", "a", "/x", {{"Accept-Encoding", "gzip"}}};
    HTTPResponseWriter writer;
    writer.SetHeader("Content-Type", "text/plain");
    writer.SetFileModified(0);
    writer.SetFileTag(tag);
    writer.body() = body;
    RefineAnswer(request, writer, &kept);
    EXPECT_EQ(*writer.FindHeader("Content-Encoding"), "gzip");
    return Gunzip(writer.body());
  };
  const std::string first(2000, 'a');
  const std::string second(2000, 'b');
  EXPECT_EQ(answer(first, "\"one\""), first);
  EXPECT_EQ(answer(first, "\"one\""), first);
  EXPECT_EQ(answer(second, "\"one\""), second);
  EXPECT_EQ(answer(first, "\"one\""), first);
  EXPECT_EQ(answer(first, ""), first);  // tagged from its bytes
  EXPECT_EQ(answer(first, ""), first);
}

}  // namespace
}  // namespace zel::web
