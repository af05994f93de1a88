/*
 * Checks the pattern helpers against the RE2 engine. Match reports whether there was a match, the
 * matched text, every group (group 0 is the whole match, and a group that takes no part reads as
 * "") and a span of start and end. Find gives only group 0 and the same span, and ReadGroups then
 * fills the other groups as views into the same text. The tests also cover FindSpan with or
 * without a matcher, Replace with several kinds of replacement, GetByGroup, Trim, the fixed
 * patterns and the constants.
 */
#include "nuvel/patterns.hpp"

#include <gtest/gtest.h>

#include "nuvel/constants.hpp"

namespace zel::nuvel {
namespace {

using Groups = zel::nuvel::MatchGroups;
using Span = std::array<std::size_t, 2>;

TEST(NuvelPatterns, MatchRecordsEveryGroupAndTheSpanAsStartAndEnd) {
  // Group 1 takes the start of the text or one character that is not a backslash. On "a**b**" it
  // holds "a", so the whole match and the span 0 to 6 include that leading "a".
  const RE2 bold("(^|[^\\\\])\\*{2}((?:[^\\*]+|[\\n\\r]+|\\*[^\\*])+\\*?)\\*{2}");
  const PatternMatch match = Patterns.Match("a**b**", bold);
  ASSERT_TRUE(match.Ok);
  EXPECT_EQ(match.String, "a**b**");
  EXPECT_EQ(match.Groups, (Groups{"a**b**", "a", "b"}));
  EXPECT_EQ(match.Span, (Span{0, 6}));

  // With no match, Ok is false and String and Groups are both empty, so callers cannot read stale
  // text.
  const PatternMatch none = Patterns.Match("abc", RE2("z"));
  EXPECT_FALSE(none.Ok);
  EXPECT_TRUE(none.String.empty() && none.Groups.empty());
}

TEST(NuvelPatterns, SpanIsTheFirstOccurrenceOfTheMatchedText) {
  // The search matches the "x" at offset 3, but "x" first occurs at 1.
  const PatternMatch match = Patterns.Match("ax\nx", RE2("(?m)^x"));
  ASSERT_TRUE(match.Ok);
  // The span comes from searching the text for the matched string, so it lands on the earlier
  // equal bytes at 1 and not on 3.
  EXPECT_EQ(match.Span, (Span{1, 2}));
  // A group that takes no part reads as "".
  const PatternMatch optional = Patterns.Match("ab", RE2("a(x)?(b)"));
  EXPECT_EQ(optional.Groups, (Groups{"ab", "", "b"}));
  // GetMatches on groups that do not come from the text: plain search.
  Groups groups{"bc"};
  // "bc" first occurs at offset 1 in "abcbc", giving {1, 3}. An empty group 0 is found at 0 as {0,
  // 0}, and a null pointer gives no match.
  EXPECT_EQ(Patterns.GetMatches("abcbc", &groups).Span, (Span{1, 3}));
  Groups empty{""};
  EXPECT_EQ(Patterns.GetMatches("abc", &empty).Span, (Span{0, 0}));
  EXPECT_FALSE(Patterns.GetMatches("abc", nullptr).Ok);
}

// Each case compares the two-step path (Find, then ReadGroups) with a single Match, using
// alternation, optional groups, multiline anchors and repeated groups.
TEST(NuvelPatterns, FindThenReadGroupsEqualsMatch) {
  struct Case {
    std::string_view pattern, text;
  };
  const Case cases[] = {
      {"(^|[^\\\\])\\*((?:[^\\*]+|[\\r\\n]+|\\*{2})+(?:\\*{2})?)\\*", "x **a** *b* **c"},
      {"(^|[^\\\\])\\*((?:[^\\*]+|[\\r\\n]+|\\*{2})+(?:\\*{2})?)\\*", "***x***"},
      {"(?m)^(([^\\r\\n]+(\\n|\\r\\n|\\r)?)+)", "\n\na\nb\n\nc"},
      {"(?m)^(#{1,6})[ ]*(.*)$", "x\n## T\n"},
      {"(a)|(b)(c)?", "zzb"},
      {"a(x)?$", "ba"},
  };
  for (const Case& c : cases) {
    const RE2 pattern(c.pattern);
    const PatternMatch full = Patterns.Match(c.text, pattern);
    PatternMatch found = Patterns.Find(c.text, pattern);
    ASSERT_TRUE(full.Ok && found.Ok) << c.pattern;
    // Find returns group 0 alone; the other groups appear only after ReadGroups.
    EXPECT_EQ(found.Groups.size(), 1u);
    EXPECT_EQ(found.Span, full.Span);
    Patterns.ReadGroups(found);
    EXPECT_EQ(found.Groups, full.Groups) << c.pattern << " on " << c.text;
    // The groups view the same bytes of the text, not equal bytes elsewhere.
    for (std::size_t i = 0; i < full.Groups.size(); ++i) {
      // Comparing data pointers proves the groups point into c.text itself, not into copies that
      // hold equal bytes.
      EXPECT_EQ(found.Groups[i].data(), full.Groups[i].data()) << i;
    }
  }
  // Find on text with no match is not Ok.
  EXPECT_FALSE(Patterns.Find("abc", RE2("z")).Ok);
}

// FindSpan places a match as Find does (the first occurrence of its
// text), with the matcher, without one, and where the matcher does not know.
TEST(NuvelPatterns, FindSpanGivesFindsSpan) {
  // This matcher always answers kUnknown, which makes FindSpan fall back to the pattern engine.
  const Matcher unknown = [](std::string_view, std::size_t, const SearchScope&, std::size_t&,
                             std::size_t&) { return Found::kUnknown; };
  const std::string_view texts[] = {"a|b\n|b\n", "|x|y", "x", "", "|\"a|\n|a", "\n\n|a|\n|a|"};
  for (const std::string_view text : texts) {
    for (const auto& [pattern, matcher] :
         {std::pair<const RE2*, Matcher>{&*Patterns.RE_TABLE_LINE, FindTableLine},
          std::pair<const RE2*, Matcher>{&*Patterns.RE_TABLE_ITEM, FindTableItem}}) {
      const PatternMatch found = Patterns.Find(text, *pattern);
      // For every text, the real matcher, the unknown one and no matcher at all must each agree
      // with Find on success and on span.
      for (const Matcher m : {matcher, unknown, static_cast<Matcher>(nullptr)}) {
        Span span{};
        ASSERT_EQ(Patterns.FindSpan(text, *pattern, m, span), found.Ok) << text;
        if (found.Ok) {
          EXPECT_EQ(span, found.Span) << text;
        }
      }
    }
  }
  // The row found at 4 first occurs at 1.
  Span span{};
  ASSERT_TRUE(Patterns.FindSpan("a|b\n|b\n", Patterns.RE_TABLE_LINE, FindTableLine, span));
  // RE_TABLE_LINE matches "|b\n" at 4, but that text first occurs at 1, so the span is {1, 4}.
  EXPECT_EQ(span, (Span{1, 4}));
}

TEST(NuvelPatterns, ReplaceSearchesEachRemainderAgain) {
  // The run of two spaces becomes a single "-", because the pattern matches the run as a whole.
  EXPECT_EQ(Patterns.Replace("a  b", Patterns.RE_CHARACTERS_NO_ID, "-"), "a-b");
  // After each replacement the rest of the text is searched again as a new text, so "^a" matches
  // at the start of every remainder: "aaa" becomes "bbb".
  EXPECT_EQ(Patterns.Replace("aaa", RE2("^a"), "b"), "bbb");
  // A callable replacement is given each PatternMatch, and its result takes the place of that
  // match.
  EXPECT_EQ(
      Patterns.Replace("a1b22", RE2("[0-9]+"),
                       [](const PatternMatch& m) { return "<" + std::string(m.Groups[0]) + ">"; }),
      "a<1>b<22>");
  // A string Value replaces the match. The number Value 2.0 yields "", so the digit is just
  // removed.
  EXPECT_EQ(Patterns.Replace("a1", RE2("[0-9]"), util::Value("#")), "a#");
  EXPECT_EQ(Patterns.Replace("a1", RE2("[0-9]"), util::Value(2.0)), "a");
}

TEST(NuvelPatterns, GetByGroupSkipsEmptyAndMissingGroups) {
  PatternMatch match;
  match.Ok = true;
  match.Groups = {"whole", "", "two"};
  // GetByGroup returns the first listed group that exists and is not empty. In {2, 3}, group 2 is
  // "two"; in {3, 1}, group 3 is out of range and group 1 is empty, so the default is returned.
  EXPECT_EQ(match.GetByGroup({2, 3}, "default"), "two");
  EXPECT_EQ(match.GetByGroup({3, 1}, "default"), "default");
  match.Groups[2] = "";
  EXPECT_EQ(match.GetByGroup({2, 3}, "default"), "default");
}

TEST(NuvelPatterns, TrimRemovesOnlyOuterWhiteSpace) {
  EXPECT_EQ(Trim("\t x \r\n"), "x");
  EXPECT_EQ(Trim(" a b "), "a b");
  EXPECT_EQ(Trim(" \n"), "");
  // TrimView must agree with Trim on every input, including form feed, vertical tab and the empty
  // string.
  for (const std::string_view text : {"\t x \r\n", " a b ", " \n", "", "x", " \f x\v "}) {
    EXPECT_EQ(TrimView(text), Trim(text)) << text;
  }
}

// Each fixed pattern means what the system's rules describe, in this RE2.
TEST(NuvelPatterns, FixedPatternsMeanWhatTheyDescribe) {
  struct Case {
    // A reference is enough here, since the patterns are long-lived members of Patterns and NVL.
    const RE2& pattern;
    std::string_view text;
    bool matches;
  };
  const Case cases[] = {
      {NVL.item_mark.pattern, "x###@&&_12_&&@###y", true},
      {NVL.item_mark.pattern, "#@&_12_&@#", false},
      {Patterns.RE_BLOCK_MARK, "  ```nvl", true},
      {Patterns.RE_BLOCK_MARK, "` ` ` NUVEL", true},
      {Patterns.RE_BLOCK_MARK, "'''nvl", true},
      {Patterns.RE_BLOCK_MARK, "<!-- [[ markdown ]] -->", true},
      {Patterns.RE_BLOCK_MARK, "x ```nvl", false},
      {Patterns.RE_BLOCK_MARK, "``nvl", false},
      {Patterns.RE_BLOCK_HTML, "<!--[[NVL]]-->", true},
      {Patterns.RE_OPTIONS, "```Nuvel-Options\na=b\n```", true},
      {Patterns.RE_OPTIONS, "```nvl-options a=b```", false},
      {Patterns.RE_PHONE_NUMBER, "+34 600 000 000", true},
      {Patterns.RE_PHONE_NUMBER, "1234", false},
      {Patterns.RE_EMAIL_ADDRESS, "ann.b@mail.example.org", true},
      {Patterns.RE_EMAIL_ADDRESS, "Ann@mail.org", false},
      {Patterns.RE_INTEGER, "03", true},
      {Patterns.RE_INTEGER, "3a", false},
      {Patterns.RE_DOMAIN, "https://example.org/a", true},
      {Patterns.RE_PROTOCOL, "Mailto:x", true},
      {Patterns.RE_EXTENSION, "a/b.n.md", true},
      {Patterns.RE_LINE_MARKS, "[x]", true},
  };
  for (const Case& c : cases) {
    // PartialMatch succeeds anywhere in the text, so a false case means the pattern cannot match
    // at any position.
    EXPECT_EQ(RE2::PartialMatch(re2::StringPiece(c.text.data(), c.text.size()), c.pattern),
              c.matches)
        << c.pattern.pattern() << " on " << c.text;
  }
  std::string fence;
  ASSERT_TRUE(RE2::PartialMatch("` ` ` nvl", Patterns.RE_BLOCK_MARK, &fence));
  // The first capture holds the fence along with its separating spaces, which shows spaced
  // backticks are accepted.
  EXPECT_EQ(fence, "` ` ` ");
  std::string a, b;
  ASSERT_TRUE(RE2::PartialMatch("dir/page.n.md", Patterns.RE_EXTENSION, &a, &b));
  // RE_EXTENSION captures the last two dotted parts separately, here "n" and "md".
  EXPECT_EQ(a + "|" + b, "n|md");
}

TEST(NuvelConstants, ValuesAndByteLists) {
  EXPECT_EQ(NVL.HTML, 1);
  EXPECT_EQ(NVL.RAW, 0);
  EXPECT_EQ(NVL.SUBITEM, 1);
  EXPECT_EQ(NVL.LINKED, 2);
  EXPECT_EQ(NVL.html_special_characters.at("&"), "amp");
  EXPECT_EQ(NVL.quote_special.at("Q"), "comment");
  // An item mark is from + the index + to, the same form that MarkReplace writes into text.
  EXPECT_EQ(NVL.item_mark.from + "3" + NVL.item_mark.to, "###@&&_3_&&@###");
  EXPECT_EQ(LIST_MARKS, "-*+");
  EXPECT_EQ(LIST_LATIN_MARKS, "aAiI");
  EXPECT_EQ(TABLE_MARKS, "^_=");
}

}  // namespace
}  // namespace zel::nuvel
