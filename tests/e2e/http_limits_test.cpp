// Hostile or broken HTTP: each gets its refusal, and the server keeps
// serving everyone else.
#include <gtest/gtest.h>

#include "site.hpp"

namespace zel::e2e {
namespace {

using Limits = StartedPublicSiteTest;

TEST_F(Limits, TooLongHeaderBlock) {
  const std::string raw =
      "GET /ok.txt HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n";
  EXPECT_EQ(ParseAnswer(site_.Raw(raw)).status, 431);
  ExpectStillServing();
}

TEST_F(Limits, MalformedRequests) {
  for (const std::string& raw :
       {std::string("GARBAGE\r\n\r\n"), std::string("GET / HTTP/9\r\n\r\n"),
        std::string("GET /ok.txt HTTP/1.1\r\nHost a\r\n\r\n"),
        std::string("GET /ok.txt HTTP/1.1\r\nHost: a\r\nContent-Length: "
                    "3\r\nContent-Length: 4\r\n\r\nabcd")}) {
    EXPECT_EQ(ParseAnswer(site_.Raw(raw)).status, 400) << raw;
  }
  ExpectStillServing();
}

TEST_F(Limits, TooLargeBody) {
  const std::string raw = "POST /ok.txt HTTP/1.1\r\nHost: a\r\nContent-Length: 2000000\r\n\r\n" +
                          std::string(1000, 'b');
  EXPECT_EQ(ParseAnswer(site_.Raw(raw)).status, 413);
  ExpectStillServing();
}

TEST_F(Limits, PipelinedRequestsAnsweredInOrder) {
  const std::string raw =
      "GET /ok.txt HTTP/1.1\r\nHost: a\r\n\r\nGET /none HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /ok.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  const std::string answers = site_.Raw(raw);
  const std::size_t first = answers.find("HTTP/1.1 200");
  const std::size_t second = answers.find("HTTP/1.1 404");
  const std::size_t third = answers.find("HTTP/1.1 200", first + 1);
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos &&
              third != std::string::npos && first < second && second < third)
      << answers;
}

TEST_F(Limits, HeaderValuesCannotSplitTheResponse) {
  // No configuration value reaches a header unless written there, but the
  // writer cleans every value anyway; here the request line cannot inject.
  const HTTPAnswer answer = site_.Request("/ok.txt%0d%0aX-Injected:%20yes");
  EXPECT_FALSE(answer.has("x-injected"));
}

}  // namespace
}  // namespace zel::e2e
