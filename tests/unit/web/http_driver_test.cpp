/*
 * Checks that WriteResponse turns an answer dictionary into the status, body and headers of an
 * HTTPResponseWriter, including shared bodies sent without a copy, and that CanonicalHeaderName
 * capitalizes header names.
 */
#include "web/http_driver.hpp"

#include <gtest/gtest.h>

namespace zel::web {
namespace {

using util::Dictionary;

TEST(WriteResponse, BodyTypeHeadersAndStatus) {
  HTTPResponseWriter writer;
  WriteResponse(Dictionary{{"code", std::int64_t{200}},
                           {"response", util::Bytes{"\x89PNG"}},
                           {"mime", "image/png"},
                           {"options", Dictionary{{"cache-control", "no-cache"},
                                                  {"content-TYPE", "text/x"},
                                                  {"x-count", 2.0}}}},
                writer);
  EXPECT_EQ(writer.status(), 200);
  EXPECT_EQ(writer.body(), "\x89PNG");
  // Content-Type comes first and is taken from the content-TYPE option over the mime key; the
  // other options follow with canonical names, and the number 2.0 is written as "2".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/x"}, {"Cache-Control", "no-cache"}, {"X-Count", "2"}};
  EXPECT_EQ(writer.headers(), expected);

  // Kept bytes are sent where they are; changing the body copies them first.
  const auto kept = std::make_shared<const util::Bytes>(util::Bytes{"kept"});
  HTTPResponseWriter shared;
  WriteResponse(Dictionary{{"response", util::Value(kept)}}, shared);
  ASSERT_NE(shared.shared_body(), nullptr);
  // Equal data pointers show the writer sends the kept bytes in place rather than a copy.
  EXPECT_EQ(shared.shared_body()->data(), kept->data.data());
  shared.body() += "!";
  EXPECT_EQ(shared.body_view(), "kept!");
  // Appending detaches the body: the shared pointer is dropped and the kept bytes stay "kept".
  EXPECT_EQ(shared.shared_body(), nullptr);
  EXPECT_EQ(kept->data, "kept");

  HTTPResponseWriter bare;
  // A response that is not bytes (5.0) gives an empty body, and an answer without a mime still
  // gets a Content-Type header, left empty.
  WriteResponse(Dictionary{{"ok", false}, {"code", std::int64_t{404}}, {"response", 5.0}}, bare);
  EXPECT_EQ(bare.status(), 404);
  EXPECT_EQ(bare.body(), "");
  EXPECT_EQ(bare.headers(),
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", ""}}));
}

TEST(CanonicalHeaderName, FirstLetterAndLettersAfterHyphens) {
  EXPECT_EQ(CanonicalHeaderName("cache-control"), "Cache-Control");
  EXPECT_EQ(CanonicalHeaderName("X-FORWARDED-for"), "X-Forwarded-For");
  // Only the first letter and letters after hyphens are raised, so "etag" gives "Etag", not
  // "ETag".
  EXPECT_EQ(CanonicalHeaderName("etag"), "Etag");
}

}  // namespace
}  // namespace zel::web
