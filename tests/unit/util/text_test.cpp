/*
 * Tests the text utilities: RE2-based matching and replacing through Patterns, the built-in route
 * and path patterns, key checks, string collection and trimming, Unicode lower-casing checked
 * against ICU, variable substitution, ToString and JSON encoding, base64, and JSON reading with
 * error positions. The local Json helper turns unreadable text into the string "unreadable", so a
 * bad fixture surfaces as an unequal comparison.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <limits>

#include "util/base64.hpp"
#include "util/json_reader.hpp"
#include "util/patterns.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"

namespace zel::util {
namespace {

Value Json(std::string_view text) {
  return ReadJSON(text).value_or(Value("unreadable"));
}

TEST(Patterns, MatchRecordsGroupsAndSpan) {
  const RE2 pattern("b(x)?");
  // Groups holds the whole match first and an unmatched optional group as ""; Span is offset then
  // length, here "b" at offset 1 with length 1.
  const PatternMatch match = Patterns.Match("abc", pattern);
  EXPECT_TRUE(match.Ok);
  EXPECT_EQ(match.String, "abc");
  EXPECT_EQ(match.Groups, (Strings{"b", ""}));
  EXPECT_EQ(match.Span, (std::vector<std::int64_t>{1, 1}));

  // A failed match leaves every field empty, not just Ok false.
  const PatternMatch none = Patterns.Match("abc", RE2("z"));
  EXPECT_FALSE(none.Ok);
  EXPECT_TRUE(none.String.empty() && none.Groups.empty() && none.Span.empty());
}

TEST(Patterns, SpanIsTheFirstOccurrenceOfTheMatchedText) {
  // "a" first occurs before the match that the pattern found.
  const PatternMatch match = Patterns.Match("a-a", RE2("-(a)"));
  EXPECT_EQ(match.Span, (std::vector<std::int64_t>{1, 2}));
  const PatternMatch later = Patterns.Match("xa ya", RE2("ya|a$"));
  // RE2 takes the leftmost match, "ya" at offset 3 rather than "a$" at 4, giving offset 3 and
  // length 2.
  EXPECT_EQ(later.Span, (std::vector<std::int64_t>{3, 2}));
}

TEST(Patterns, ReplaceWithStringFunctionOrOtherValue) {
  const RE2 digits("[0-9]+");
  EXPECT_EQ(Patterns.Replace("a1b22c", digits, Value("#")), "a#b#c");
  // A replacement Value that is neither a string nor a function replaces each match with nothing.
  EXPECT_EQ(Patterns.Replace("a1b22c", digits, Value(3.0)), "abc");
  EXPECT_EQ(Patterns.Replace("a1b22c", digits,
                             [](const PatternMatch& m) { return "<" + m.Groups[0] + ">"; }),
            "a<1>b<22>c");
  const Replacer doubled = [](const PatternMatch& m) { return m.Groups[0] + m.Groups[0]; };
  // A Replacer stored inside a Value is called like a plain function.
  EXPECT_EQ(Patterns.Replace("1a2", digits, Value::FromFunction(doubled)), "11a22");
  // The appending form writes each replacement into the output string itself instead of returning
  // it.
  EXPECT_EQ(Patterns.ReplaceAppending(
                "a1b22c", digits,
                [](const PatternMatch& m, std::string& out) { out += "<" + m.Groups[0] + ">"; }),
            "a<1>b<22>c");
  // Each search starts on the remaining text, so "^" matches after a replacement.
  EXPECT_EQ(Patterns.Replace("aaa", RE2("^a"), Value("b")), "bbb");
}

TEST(Patterns, SystemPatternsAsWritten) {
  // The nine groups are the whole text, then the captures in order; the three unused optional
  // captures come back empty.
  PatternMatch route = Patterns.Match("app:/docs/{page} pages:path * GET", Patterns.RE_ROUTE);
  ASSERT_TRUE(route.Ok);
  EXPECT_EQ(route.Groups, (Strings{"app:/docs/{page} pages:path * GET", "app", "/docs/{page}",
                                   "pages", "path", "", "", "", "GET"}));
  // A fourth word needs a fifth.
  EXPECT_FALSE(Patterns.Match("/a b c", Patterns.RE_ROUTE).Ok);
  EXPECT_EQ(Patterns.Match("/x/y.tar.gz", Patterns.RE_EXTENSION).Groups[1], "gz");
  // The only dot is in a directory name, so no extension matches.
  EXPECT_FALSE(Patterns.Match("/x.d/y", Patterns.RE_EXTENSION).Ok);
  // The parent path ends at the last separator, here a backslash, giving "a/b".
  EXPECT_EQ(Patterns.Match("a/b\\c", Patterns.RE_PARENT_PATH).Groups[1], "a/b");
  EXPECT_EQ(Patterns.Match("x {{a{b}c}} y", Patterns.RE_VIEWS_STRING_VARIABLES).Groups[2], "a{b}c");
  // The pattern matches both "." and "{c}"; concatenating groups 1 and 2 shows which one matched.
  EXPECT_EQ(
      Patterns.Replace("a.b{c}", Patterns.RE_ROUTES_FORMAT,
                       [](const PatternMatch& m) { return "[" + m.Groups[1] + m.Groups[2] + "]"; }),
      "a[.]b[c]");
}

TEST(Keys, PascalAndReservedKeys) {
  // "nav bar" is dropped for its space and the repeated "nav-bar" for being a duplicate, while the
  // hyphen is accepted here.
  EXPECT_EQ(GetPascalKeys(Value(Array{"nav-bar", "nav bar", "nav-bar", "x_1"})),
            (Strings{"nav-bar", "x_1"}));
  EXPECT_FALSE(IsPascalKey(Value("")));
  for (const char* reserved : {"Zel_settings_start", "Zel_start", "date_end", "_end"}) {
    EXPECT_TRUE(IsZelKey(Value(reserved), "Zel")) << reserved;
  }
  for (const char* plain : {"Zel_x", "ab", "Zelstart", "zel_a_start", "end", "Zel_start_"}) {
    EXPECT_FALSE(IsZelKey(Value(plain), "Zel")) << plain;
  }
  EXPECT_FALSE(IsZelKey(Value(5.0), "Zel"));
}

TEST(Strings, PlainAndFilled) {
  // GetStrings flattens nested arrays and drops the number but keeps whitespace and empty strings;
  // GetStringsFilled trims each one and then drops those left empty.
  const Value inputs = Json(R"(["  a ", ["\t", "b"], 3, ""])");
  EXPECT_EQ(GetStrings(inputs), (Strings{"  a ", "\t", "b", ""}));
  EXPECT_EQ(GetStringsFilled(inputs), (Strings{"a", "b"}));
  EXPECT_EQ(GetStrings(Value("")), (Strings{""}));
  EXPECT_TRUE(GetStringsFilled(Value(" \r\n")).empty());
  EXPECT_EQ(GetStringsFilled(Value(Strings{" x", "y\t"})), (Strings{"x", "y"}));
  EXPECT_TRUE(GetStrings(Value(1.0)).empty());
  // Trimming stops at \f, which is not trimmed, so the \n before it survives at the end while the
  // leading \r\t\n go.
  EXPECT_EQ(Trim(" \r\t\na b\n\f"), "a b\n\f");
}

TEST(Strings, LowerCaseMapsEveryCharacterOneForOne) {
  struct Case {
    std::string_view text, lower;
  };
  const Case cases[] = {
      {"Python C++ JS-2", "python c++ js-2"},
      {"\xC3\x84rger \xC3\x89t\xC3\xA9", "\xC3\xA4rger \xC3\xA9t\xC3\xA9"},  // Ä, É
      {"\xE2\x84\xAA", "k"},  // the Kelvin sign: 3 bytes become 1
      {"\xC4\xB0", "i"},      // İ: simply "i", without a dot
      {"\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83"},  // ΣΟΣ: no final form
      {"\xC3\x9F \xC5\xBF", "\xC3\x9F \xC5\xBF"},                // ß and ſ are lower case
      {"\xD0\x96\xF0\x90\x90\x80", "\xD0\xB6\xF0\x90\x90\xA8"},  // Cyrillic, Deseret
      {"\xF0\x9F\x98\x80 \xE6\x97\xA5", "\xF0\x9F\x98\x80 \xE6\x97\xA5"},  // no case
      // Bytes that are no UTF-8 stay as they are, and so do their neighbours' cases.
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"\xE2\x84X\xC0\xAF\xED\xA0\x80", "\xE2\x84x\xC0\xAF\xED\xA0\x80"},
      {"", ""},
  };
  // Each case also pins that the output may be shorter than the input, as the Kelvin sign shows.
  for (const Case& c : cases) EXPECT_EQ(LowerCase(c.text), c.lower) << c.text;
}

// The table built from ICU, read back for every character there is: a
// lost, cut or misordered row shows here.
TEST(Strings, LowerCaseAgreesWithICUOnEveryCharacter) {
  // Counts mismatches so the scan stops after ten failures instead of reporting thousands.
  int differing = 0;
  for (UChar32 code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates are not characters and cannot be UTF-8 encoded, so they are skipped.
    if (U_IS_SURROGATE(code)) continue;
    // U8_MAX_LENGTH bytes hold any one encoded code point, which U8_APPEND_UNSAFE needs since it
    // checks no bounds.
    char text[U8_MAX_LENGTH];
    char expected[U8_MAX_LENGTH];
    std::size_t text_size = 0;
    std::size_t expected_size = 0;
    U8_APPEND_UNSAFE(text, text_size, code);
    // u_tolower gives the simple one-to-one mapping, matching LowerCase's one-character-for-one
    // rule.
    U8_APPEND_UNSAFE(expected, expected_size, u_tolower(code));
    if (LowerCase(std::string_view(text, text_size)) != std::string_view(expected, expected_size)) {
      ADD_FAILURE_AT(__FILE__, __LINE__) << "U+" << std::hex << code;
      if (++differing == 10) break;
    }
  }
}

TEST(StringVariables, SubstitutesKnownNamesOnly) {
  // Substitution is case-sensitive, so {name} and {Name} both resolve; {x-y} and {first name} are
  // not keys and {missing} has no value, so all three stay as written.
  EXPECT_EQ(StringVariables("Hi {name}, {Name} {x-y} {missing} {first name}",
                            Json(R"({"name": "Ann", "Name": 5})")),
            "Hi Ann, 5 {x-y} {missing} {first name}");
  // With an Array of dictionaries the first element holding the key wins.
  EXPECT_EQ(StringVariables("{a}", Json(R"([{"a": 1}, {"a": 2}])")), "1");
  // Inserted values are never scanned again.
  EXPECT_EQ(StringVariables("{a}", Json(R"({"a": "{b}", "b": 2})")), "{b}");
  EXPECT_EQ(StringVariables("{a}", Json(R"({"a": null})")), "null");
  EXPECT_EQ(StringVariables("{a}", Json(R"({"a": {"z": 1, "y": "<"}})")),
            R"({"y":"\u003c","z":1})");
  // The third argument does not supply "b", which stays unreplaced.
  EXPECT_EQ(StringVariables("{a}{b}", Json(R"({"a": 1})"), Value("ignored")), "1");
}

TEST(ToString, EveryKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(), "null"},
      {Value("text"), "text"},
      {Value(true), "true"},
      {Value(std::int64_t{-7}), "-7"},
      {Value(2.5), "2.5"},
      {Value(100.0), "100"},
      {Value(0.1), "0.1"},
      {Value(-0.5), "-0.5"},
      {Value(1e21), "1000000000000000000000"},
      {Value(1e23), "100000000000000000000000"},
      {Value(1.5e-7), "0.00000015"},
      {Value(nan), "NaN"},
      {Value(inf), "+Inf"},
      {Value(-inf), "-Inf"},
      {Value(0.1f), "0.1"},
      {Value(16777217.0f), "16777216"},
      {Json(R"([1, "a", null])"), R"([1,"a",null])"},
      {Value(Strings{"a", "b"}), R"(["a","b"])"},
      {Value(Bytes{"hi"}), R"("aGk=")"},
      {Value(ArrayList{Array{1.0}, Array{}}), "[[1],[]]"},
      {Value(MakeReference(Value(2.0))), "2"},
      {Value(Reference{}), "null"},
      {Value(Array{1e21, 1e-7, 1.5e-7, 1e-6, 1e100, 1e20}),
       "[1e+21,1e-7,1.5e-7,0.000001,1e+100,100000000000000000000]"},
      {Json(R"({"b": 1, "a": {"d": [], "c": "x"}, "B": true})"),
       R"({"B":true,"a":{"c":"x","d":[]},"b":1})"},
      {Value(std::string("<a href=\"x\">&\\\n\t\x01\b\f</a>\xe2\x80\xa8\xe2\x80\xa9 \xff\xc3\xa9")),
       "<a href=\"x\">&\\\n\t\x01\b\f</a>\xe2\x80\xa8\xe2\x80\xa9 \xff\xc3\xa9"},
      {Value(
           Array{std::string("<a href=\"x\">&\\\n\t\x01\b\f\xe2\x80\xa8\xe2\x80\xa9\xff\xc3\xa9")}),
       R"(["\u003ca href=\"x\"\u003e\u0026\\\n\t\u0001\b\f\u2028\u2029\ufffd)"
       "\xc3\xa9\"]"},
      {Value::FromFunction([] {}), "[object]"},
      {Value(Array{nan}), "[object]"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ToString(value), expected);
  // Infinity cannot be JSON, so encoding fails with an empty string.
  EXPECT_EQ(JSONEncode(Value(Array{inf})), "");
  // Negative zero keeps its sign when encoded.
  EXPECT_EQ(JSONEncode(Value(-0.0)), "-0");
}

TEST(Encoding, Base64AndVariables) {
  EXPECT_EQ(Base64Encode(""), "");
  // One and two input bytes are padded with "==" and "=".
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("\xff\xfe\xfd?"), "//79Pw==");
  EXPECT_EQ(VariablesEncode(Json(R"({"a": 1})")), "eyJhIjoxfQ==");
  // A function has no JSON form, so its variables encode to empty.
  EXPECT_EQ(VariablesEncode(Value::FromFunction([] {})), "");
}

TEST(ReadJSON, NumbersAreFloatsAndErrorsArePlaced) {
  // Every number is a double, even 18446744073709551615.
  EXPECT_EQ(Json("[1, 2.5, -3e2, 18446744073709551615]"),
            Value(Array{1.0, 2.5, -300.0, 18446744073709551615.0}));
  // With a repeated key the last value wins.
  EXPECT_EQ(Json(R"({"a": 1, "a": 2})"), Json(R"({"a": 2})"));
  EXPECT_EQ(Json(" \"x\" \n"), Value("x"));
  JSONError error;
  EXPECT_FALSE(ReadJSON("{\n  \"a\": 1,\n  ]", &error));
  EXPECT_EQ(error.line, 3u);
  EXPECT_EQ(error.column, 3u);
  EXPECT_FALSE(error.message.empty());
  // Empty text, trailing data, unclosed objects, trailing commas, partial literals and comments
  // are all rejected.
  for (const char* bad : {"", "1 2", "{", "[1,]", "nul", "// x\n1"})
    EXPECT_FALSE(ReadJSON(bad)) << bad;
  // Nesting 10000 arrays deep is refused rather than read.
  EXPECT_FALSE(ReadJSON(std::string(10000, '[') + std::string(10000, ']')));
}

}  // namespace
}  // namespace zel::util
