#include "web/http_refinements.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/gzip.hpp"

namespace zel::web {
namespace {

using test_support::Gunzip;

// A kept compressed form is given only for the bytes it was made from, even
// when another answer comes with the same validator.
TEST(HTTPDate, EnglishDatesInGMT) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {1797379199, "Tue, 15 Dec 2026 23:59:59 GMT"},
      {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
      {253402300800, "Sat, 01 Jan 10000 00:00:00 GMT"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(HTTPDate(seconds), text) << seconds;
    EXPECT_EQ(ParseHTTPDate(text), seconds < 253402300800 ? std::optional(seconds) : std::nullopt)
        << text;
  }
}

// The calendar is computed: it must agree with the C library's over leap
// years, centuries, times before 1970 and far-off years alike.
TEST(HTTPDate, AgreesWithTheCLibrary) {
  const auto reference = [](std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&when, &utc)) return std::string();
    // The year from tm_year by hand: %Y overflows at the largest one.
    char day[32];
    char time[32];
    std::strftime(day, sizeof day, "%a, %d %b ", &utc);
    std::strftime(time, sizeof time, " %H:%M:%S GMT", &utc);
    return day + std::to_string(std::int64_t{utc.tm_year} + 1900) + time;
  };
  std::vector<std::int64_t> moments = {-62'135'596'800,
                                       -2'208'988'800,
                                       -86'401,
                                       -86'400,
                                       -1,
                                       0,
                                       68'169'600,
                                       951'868'799,
                                       4'107'542'400,
                                       253'402'300'799,
                                       67'767'976'233'532'799,
                                       67'767'976'233'532'800,
                                       -67'768'040'609'740'801};
  // Every 37 hours and 1 second from 1600 to 2400: every weekday, day of the
  // month and hour, across leap years and centuries.
  for (std::int64_t seconds = -11'676'096'000; seconds < 13'569'465'600; seconds += 133'201) {
    moments.push_back(seconds);
  }
  for (const std::int64_t seconds : moments) {
    ASSERT_EQ(HTTPDate(seconds), reference(seconds)) << seconds;
  }
}

// Answers without a file's tag are tagged from their bytes: every length and
// every changed byte gives another tag, the same bytes the same one.
TEST(RefineAnswer, TagsFromTheBytes) {
  const auto tag = [](const std::string& body) {
    HTTPResponseWriter writer;
    writer.SetBody(body);
    RefineAnswer(HTTPRequest{"GET", "a", "/x", {}}, writer);
    const std::string* etag = writer.FindHeader("Etag");
    return etag ? *etag : std::string("(none)");
  };
  std::set<std::string> tags;
  std::string body;
  for (int length = 0; length < 200; ++length) {
    EXPECT_TRUE(tags.insert(tag(body)).second) << length;
    for (std::size_t at = 0; at < body.size(); at += 7) {
      std::string changed = body;
      changed[at] = static_cast<char>(changed[at] ^ 1);
      EXPECT_TRUE(tags.insert(tag(changed)).second) << length << " " << at;
    }
    EXPECT_EQ(tag(body), tag(std::string(body)));
    body += static_cast<char>('a' + length % 26);
  }
  EXPECT_EQ(tag("x").size(), 18u);  // sixteen hexadecimal digits in quotes
}

// Shared bodies (kept pages) are tagged once per thread while they live:
// bytes made in the place of freed ones, as an allocator readily gives, get
// their own tag.
TEST(RefineAnswer, SharedBodiesTaggedByTheirBytes) {
  const auto tag = [](const std::shared_ptr<const std::string>& body) {
    HTTPResponseWriter writer;
    writer.ShareBody(body);
    RefineAnswer(HTTPRequest{"GET", "a", "/x", {}}, writer);
    return *writer.FindHeader("Etag");
  };
  const auto own_tag = [](const std::string& body) {
    HTTPResponseWriter writer;
    writer.SetBody(body);
    RefineAnswer(HTTPRequest{"GET", "a", "/x", {}}, writer);
    return *writer.FindHeader("Etag");
  };
  auto first = std::make_shared<const std::string>(std::string(300, 'a'));
  const auto second = std::make_shared<const std::string>(std::string(300, 'b'));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(tag(first), own_tag(*first));
    EXPECT_EQ(tag(second), own_tag(*second));
  }
  // Made apart from its count, a body's place is freed with its last owner.
  const auto made_apart = [](char letter) {
    return std::shared_ptr<const std::string>(std::make_unique<std::string>(300, letter));
  };
  first = made_apart('c');
  for (char letter = 'd'; letter < 'k'; ++letter) {
    EXPECT_EQ(tag(first), own_tag(*first));
    first.reset();
    first = made_apart(letter);
  }
}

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
