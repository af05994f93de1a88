/*
 * Tests for the lookup helpers: which values count as keys, how GetValue and Get search inputs and
 * keep kinds apart, how GetDictionary merges element dictionaries, and how GetMapKeys, GetArray
 * and GetArgument read collections. Inputs are mostly built from JSON text through the local Json
 * helper, so numbers arrive as doubles. Nested Arrays are flattened depth-first by the searching
 * helpers, and the first or last match wins depending on the helper and its flag.
 */
#include "util/lookup.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "util/json_reader.hpp"

namespace zel::util {
namespace {

// Parses JSON text for a test; unreadable text marks the test failed but still returns a null
// Value, so the calling expectation runs and fails on its own.
Value Json(std::string_view text) {
  auto value = ReadJSON(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Value());
}

TEST(Keys, DropNonKeysAndDuplicatesKeepingFirstPosition) {
  // Nested Arrays and Strings are flattened in order; "c d", "x-y", "" and 5.0 are dropped, and
  // the second "a" and "b" are dropped so each key keeps its first position, giving a, b, z.
  EXPECT_EQ(GetKeys(Value(Array{"a", Array{"b", "a"}, "c d", 5.0, "", Strings{"x-y", "b", "z"}})),
            (Strings{"a", "b", "z"}));
  EXPECT_EQ(GetKeys(Value("port")), (Strings{"port"}));
  // The hyphen disqualifies "Content-Type", so a lone non-key string gives an empty list rather
  // than itself.
  EXPECT_TRUE(GetKeys(Value("Content-Type")).empty());
  EXPECT_TRUE(GetKeys(Json(R"({"a":1})")).empty());
  EXPECT_FALSE(IsKey(Value("")));
  EXPECT_FALSE(IsKey(Value("a\n")));
  EXPECT_FALSE(IsKey(Value(5.0)));
  EXPECT_TRUE(IsKey(Value("Zel_9")));
}

TEST(GetValue, SearchIsElementMajorKeyMinor) {
  const Value inputs = Json(R"([{"port": 80}, {"http_port": 8080}])");
  // Element 0 is checked for every key before element 1, so "port" in element 0 wins over
  // "http_port" in element 1 even though "http_port" is listed first.
  EXPECT_EQ(GetValue<double>(Strings{"http_port", "port"}, inputs), 80.0);
  // The first element holding a key ends the search, even with a wrong kind.
  EXPECT_EQ(
      GetValue<std::string>("port", Json(R"([{"port": 80}, {"port": "8080"}])"), std::string("1")),
      "");
  // Nested Arrays are searched depth-first.
  EXPECT_EQ(GetValue<std::string>("k", Json(R"([[{"x":1}, [{"k":"deep"}]], {"k":"late"}])")),
            "deep");
}

TEST(GetValue, PresentNullBeatsTheDefault) {
  // A key holding null counts as found, so null is returned instead of the default.
  EXPECT_TRUE(GetValue<Value>("name", Json(R"({"name": null})"), Value("x")).is_null());
  EXPECT_EQ(GetValue<Value>("missing", Json(R"({"name": null})"), Value("x")), Value("x"));
  // Not a key at all: the key list is empty and the default stands.
  EXPECT_EQ(GetValue<Value>("Content-Type", Json(R"({"Content-Type": 1})"), Value(5.0)),
            Value(5.0));
  // The candidate Array is filtered like GetKeys, leaving "a" and "b"; only "b" is present, so its
  // 2.0 is returned.
  EXPECT_EQ(GetValue<Value>(Array{"a", Array{"b", "a"}, "c d", 5.0, ""}, Json(R"({"b": 2})")),
            Value(2.0));
  // The search covers the dictionary inside the Array too, but it has no "a", so found is false
  // and the default 7.0 comes back.
  auto [value, found] = get_value<double>(Strings{"a"}, Json("[1, {\"b\":2}]"), 7.0);
  EXPECT_FALSE(found);
  EXPECT_EQ(value, 7.0);
}

TEST(Get, KindsNeverConvert) {
  const Value number = Json("8080");
  // Numbers from JSON are doubles, so asking for an int64 yields the default 80, never a converted
  // 8080.
  EXPECT_EQ(Get<std::int64_t>(number, std::int64_t{80}), 80);
  EXPECT_EQ(Get<double>(number), 8080.0);
  EXPECT_EQ(Get<std::int64_t>(Value(std::int64_t{7})), 7);
  // The reverse holds too: an int64 is not handed out as a double.
  EXPECT_EQ(Get<double>(Value(std::int64_t{7}), 1.0), 1.0);
  EXPECT_EQ(Get<std::string>(Value(), std::string("x")), "x");
  // A reference is followed to the string it holds.
  EXPECT_EQ(Get<std::string>(Value(MakeReference("y"))), "y");
  EXPECT_EQ(Get<std::string>(Value(Bytes{"raw"})), "");
  // A JSON array of strings is an Array, never a list of strings.
  const Value array = Json(R"(["a","b"])");
  // Asking for Strings from a JSON array gives empty, while Array gets both elements.
  EXPECT_TRUE(Get<Strings>(array).empty());
  EXPECT_EQ(Get<Array>(array).size(), 2u);
  EXPECT_EQ(Get<Strings>(Value(Strings{"a"})), (Strings{"a"}));
  EXPECT_TRUE(Get<Array>(Value(Strings{"a"})).empty());
}

TEST(Get, FunctionsComeBackOnlyAsTheirOwnType) {
  using Handler = std::function<int(int)>;
  const Value handler = Value::FromFunction(Handler([](int x) { return x + 1; }));
  EXPECT_EQ(Get<Handler>(handler)(1), 2);
  // A function is returned only for its exact std::function type; any other signature gives an
  // empty function.
  EXPECT_FALSE(Get<std::function<int(long)>>(handler));
  EXPECT_FALSE(Get<Handler>(Value("f")));
}

TEST(GetDictionary, OverwriteDecidesWhichElementWins) {
  const Value inputs = Json(R"([{"a": 1, "b": 2}, {"a": 3}])");
  // With overwrite the later element's "a": 3 replaces the earlier 1; without it the first value
  // stays.
  EXPECT_EQ(Value(GetDictionary(inputs, true)), Json(R"({"a": 3, "b": 2})"));
  EXPECT_EQ(Value(GetDictionary(inputs, false)), Json(R"({"a": 1, "b": 2})"));
  // Nested Arrays are searched in order and non-dictionaries skipped, so without overwrite the
  // first "a": 1 beats the later 9.
  EXPECT_EQ(
      Value(GetDictionary(Json(R"([[{"a": 1}], "text", null, {"b": 2}, [{"a": 9}]])"), false)),
      Json(R"({"a": 1, "b": 2})"));
  EXPECT_EQ(Value(GetDictionary(Json(R"([[{"a": 1}, {"a": 2}], {"b": 2}])"), true)),
            Json(R"({"a": 2, "b": 2})"));
  // A non-Array, non-dictionary input merges into an empty dictionary.
  EXPECT_TRUE(GetDictionary(Value("text"), true).empty());
}

TEST(GetDictionary, MergeIsShallowAndSharesNestedValues) {
  const Value inputs = Json(R"({"o": {"x": 1}, "p": {"y": 2}})");
  const Dictionary merged = GetDictionary(Array{inputs, Json(R"({"p": {"z": 3}})")}, true);
  // Equal pointers show the nested dictionary is shared with the input, not copied.
  EXPECT_EQ(merged.at("o").get_if<Dictionary>(),
            inputs.get_if<Dictionary>()->at("o").get_if<Dictionary>());
  // "p" is replaced as a whole, never merged key by key.
  EXPECT_EQ(merged.at("p"), Json(R"({"z": 3})"));
}

TEST(Collections, MapKeysArraysAndArguments) {
  // Map keys come back sorted, so "b","a" gives "a","b".
  EXPECT_EQ(GetMapKeys(Json(R"({"b":1,"a":2})")), (Strings{"a", "b"}));
  EXPECT_TRUE(GetMapKeys(Json("[1, 2]")).empty());
  EXPECT_TRUE(GetMapKeys(Value("a")).empty());
  // A non-Array input is wrapped in a one-element Array, null included.
  EXPECT_EQ(Value(GetArray(Value())), Value(Array{Value()}));
  EXPECT_EQ(Value(GetArray(Json("[1, 2]"))), Json("[1, 2]"));
  EXPECT_EQ(Value(GetArray(Value("a"))), Value(Array{"a"}));

  // Index 1 is past the end, so the default pointer's false is returned.
  EXPECT_EQ(GetArgument<bool>(Array{true}, 1, GetPointer(false)), false);
  // A null element with no default gives nullopt.
  EXPECT_EQ(GetArgument<bool>(Array{Value()}, 0), std::nullopt);
  // A string where a bool is asked for falls back to the default.
  EXPECT_EQ(GetArgument<bool>(Array{"yes"}, 0, GetPointer(false)), false);
  EXPECT_EQ(GetArgument<bool>(Array{true}, 0, GetPointer(false)), true);
  EXPECT_EQ(GetArgument<std::string>(Array{Value(MakeReference("r"))}, 0), "r");
  EXPECT_EQ(GetArgument<Value>(Array{}, 0), std::nullopt);
}

}  // namespace
}  // namespace zel::util
