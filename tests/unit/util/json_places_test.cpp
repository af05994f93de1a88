#include "util/json_places.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::util {
namespace {

TEST(JSONPlaces, KeysAndValuesWhereTheyAreWritten) {
  const std::string text =
      "{\n"
      "  \"servers\": {\"main\": {\"port\": 80}},\n"
      "  \"routes\": [\"/ /Pages\",\n"
      "             \"/x /X\"],\n"
      "  \"a\\u0062c\": \"escaped key\",\n"
      "  \"twice\": 1, \"twice\": [true, {\"deep\": null}]\n"
      "}";
  const JSONPlaces places(text);
  struct Case {
    Strings place;
    JSONPlaces::Part part;
    std::size_t line;
    std::size_t column;
  };
  const std::vector<Case> cases = {
      {{}, JSONPlaces::kValue, 1, 1},
      {{"servers", "main", "port"}, JSONPlaces::kKey, 2, 24},
      {{"servers", "main", "port"}, JSONPlaces::kValue, 2, 32},
      {{"routes", "1"}, JSONPlaces::kValue, 4, 14},
      // An element has no key: it points at itself.
      {{"routes", "1"}, JSONPlaces::kKey, 4, 14},
      {{"abc"}, JSONPlaces::kKey, 5, 3},
      // The reader keeps the last of equal keys; so do places.
      {{"twice", "1", "deep"}, JSONPlaces::kValue, 6, 40},
      {{"twice"}, JSONPlaces::kKey, 6, 15},
      // Past what the text holds (inside a string naming a file): the
      // nearest enclosing value.
      {{"routes", "0", "2", "x"}, JSONPlaces::kKey, 3, 14},
      {{"missing", "0"}, JSONPlaces::kKey, 1, 1},
  };
  for (const Case& c : cases) {
    const TextPosition at = places.Find(c.place, c.part);
    EXPECT_EQ(at.line, c.line) << ::testing::PrintToString(c.place);
    EXPECT_EQ(at.column, c.column) << ::testing::PrintToString(c.place);
  }
}

TEST(JSONPlaces, TextsThatAreNotJSONEndTheWalkSafely) {
  for (const char* text :
       {"", "{", "{\"a\": [1, ", "{\"a\\", "[\"unterminated", "}}]]", "{\"a\" 1}"}) {
    const JSONPlaces places(text);
    const TextPosition at = places.Find({"a", "0"}, JSONPlaces::kValue);
    EXPECT_GE(at.line, 1u) << text;
  }
}

}  // namespace
}  // namespace zel::util
