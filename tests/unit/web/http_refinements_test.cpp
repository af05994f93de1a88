#include "web/http_refinements.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace zel::web {
namespace {

using test_support::Gunzip;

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
