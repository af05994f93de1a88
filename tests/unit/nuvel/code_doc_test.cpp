/*
 * Tests the code-doc mark "[[@...]]": the helpers that format a type and read reference marks, the
 * fieldset HTML a signature becomes, how a parameter list is split around protected fragments, and
 * where a mark is recognised at all. SpanText, Attribute and ArgumentsOf pull single values out of
 * the HTML that Raw returns, so each case compares plain strings. ProtectBySearching restates
 * fragment protection as a repeated search from the start. A property test checks ProtectFragments
 * against it on fixed and random texts, and checks that RestoreMarks undoes it.
 */
#include "nuvel/code_doc.hpp"

#include <gtest/gtest.h>

#include <random>

#include "nuvel/nuvel.hpp"
#include "nuvel/text.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Raw;

// Type formatting trims blanks inside angle brackets, writes one blank after each comma, and
// escapes < and > as entities. IsReference gives "reference" when the marks hold & in either
// place, even beside *. It gives "pointer" for * alone and empty text when neither is present.
TEST(NuvelCodeDoc, Helpers) {
  EXPECT_EQ(doc_type_format("Map<string,int>"), "Map&lt;string, int&gt;");
  EXPECT_EQ(doc_type_format(" List< int > "), "List&lt;int&gt;");
  EXPECT_EQ(doc_type_format("a , b,c"), "a, b, c");
  EXPECT_EQ(IsReference("!&"), "reference");
  EXPECT_EQ(IsReference("&*"), "reference");
  EXPECT_EQ(IsReference("?*"), "pointer");
  EXPECT_EQ(IsReference("!?"), "");
}

// The text of the span of class css_class in html, or "(none)".
std::string SpanText(const std::string& html, std::string_view css_class) {
  // The opening tag is matched without its closing '>', so a span that carries more attributes
  // after class is still found; the first such span in html wins.
  const std::string opening = "<span class=\"" + std::string(css_class) + "\"";
  const std::size_t at = html.find(opening);
  if (at == std::string::npos) return "(none)";
  // The text runs from the first '>' after the class to the first "</span>" after it, so for
  // nested spans the result holds the inner markup up to the first closing tag.
  const std::size_t start = html.find('>', at) + 1;
  return html.substr(start, html.find("</span>", start) - start);
}

// Reads the value of the first name="..." attribute up to the next double quote; the leading blank
// keeps the name from matching the tail of a longer attribute name.
std::string Attribute(const std::string& html, std::string_view name) {
  const std::string opening = " " + std::string(name) + "=\"";
  const std::size_t start = html.find(opening) + opening.size();
  return html.substr(start, html.find('"', start) - start);
}

// Each case is a one-mark document with no parameter list, so data-arguments-l is 0, no arguments
// span appears and the table body is empty. Both the legend and the full-method span hold owner
// and member joined by a dot, whether the document wrote ':' or '.'.
TEST(NuvelCodeDoc, Signatures) {
  struct Case {
    std::string_view name, document;
    std::string arguments_l, legend, reference, return_type, constant, environment, access,
        default_value;
  };
  // The rows pin how leading marks map to spans. "=&" gives constant and reference, "!*" gives
  // pointer with private access, "!?" gives protected with no reference, and no mark leaves access
  // global. A ':' separator gives environment static and '.' gives object. A bracketed type
  // becomes the return type, otherwise void.
  const Case cases[] = {
      {"a static constant with a default", "[[@Config:VERSION = 3]]", "0", "Config.VERSION",
       "(none)", "void", "(none)", "static", "global", "3"},
      {"reference and constant marks", "[[@=&Store.items]]", "0", "Store.items", "reference",
       "void", "constant", "object", "global", "(none)"},
      {"pointer, private", "[[@!*Store.first]]", "0", "Store.first", "pointer", "void", "(none)",
       "object", "private", "(none)"},
      {"? before ! makes it protected", "[[@!?Store.x]]", "0", "Store.x", "(none)", "void",
       "(none)", "object", "protected", "(none)"},
      {"the owner runs to the last separator; the return type is formatted",
       "[[@[List< int >] A.B.run()]]", "0", "A.B.run", "(none)", "List&lt;int&gt;", "(none)",
       "object", "global", "(none)"},
      {"the member name is trimmed; the text around the mark too", "[[@  [x] A:b  ]]", "0", "A.b",
       "(none)", "x", "(none)", "static", "global", "(none)"},
      {"the signature's default is not escaped", "[[@A.B = <b>]]", "0", "A.B", "(none)", "void",
       "(none)", "object", "global", "<b>"},
      {"a single ] inside the mark", "[[@A.b = x]y]]", "0", "A.b", "(none)", "void", "(none)",
       "object", "global", "x]y"},
  };
  // ASSERT_TRUE here ends the whole test at the first case that is not a fieldset, rather than
  // reporting every span of it as missing.
  for (const Case& c : cases) {
    const std::string html = Raw(c.document);
    ASSERT_TRUE(html.starts_with("<fieldset")) << c.name << ": " << html;
    EXPECT_EQ(Attribute(html, "data-arguments-l"), c.arguments_l) << c.name;
    // The legend must hold exactly the same dotted name that the full-method span holds.
    EXPECT_NE(html.find("<legend>" + c.legend + "</legend>"), std::string::npos) << c.name;
    EXPECT_EQ(SpanText(html, "full-method"), c.legend) << c.name;
    EXPECT_EQ(SpanText(html, "reference"), c.reference) << c.name;
    EXPECT_EQ(SpanText(html, "return-type"), c.return_type) << c.name;
    EXPECT_EQ(SpanText(html, "constant"), c.constant) << c.name;
    EXPECT_EQ(SpanText(html, "environment"), c.environment) << c.name;
    EXPECT_EQ(SpanText(html, "access"), c.access) << c.name;
    EXPECT_EQ(SpanText(html, "default-value"), c.default_value) << c.name;
    EXPECT_EQ(SpanText(html, "arguments"), "(none)") << c.name;
    // With no parameters the argument table is still written, with an empty body.
    EXPECT_NE(html.find("<tbody></tbody>"), std::string::npos) << c.name;
  }
}

// Each argument span of html as "marks|type|name|default".
std::vector<std::string> ArgumentsOf(const std::string& html) {
  // Each argument is rebuilt as "marks|type|name|default". The marks are "!" for a required class,
  // "?" for a nullish class, then the reference kind.
  std::vector<std::string> arguments;
  const std::string opening = "<span class=\"argument\">";
  for (std::size_t at = html.find(opening); at != std::string::npos;
       at = html.find(opening, at + 1)) {
    // Each argument is cut from its opening to the first "</span></span>" after it, 14 being that
    // pair's length, so the lookups below search only within that argument.
    const std::string rest = html.substr(at, html.find("</span></span>", at) + 14 - at);
    std::string marks;
    if (rest.find("class=\"required\"") != std::string::npos) marks += "!";
    if (rest.find("class=\"nullish\"") != std::string::npos) marks += "?";
    const std::string reference = SpanText(rest, "reference");
    if (reference != "(none)") marks += reference;
    // Argument defaults use the class default_value, not the default-value of a signature; a
    // missing default becomes empty text.
    const std::string fallback = SpanText(rest, "default_value");
    arguments.push_back(marks + "|" + SpanText(rest, "typed") + "|" + SpanText(rest, "name") + "|" +
                        (fallback == "(none)" ? "" : fallback));
  }
  return arguments;
}

// Commas inside angle brackets or quotes do not split parameters, while other commas do.
// data-arguments-l must equal the number of arguments read, so a dropped parameter, such as a lone
// word or the empty text after a trailing comma, is counted nowhere.
TEST(NuvelCodeDoc, ArgumentsWithProtectedCommas) {
  struct Case {
    std::string_view name, document;
    std::vector<std::string> arguments;
  };
  // In "unsigned long int n = 0" the words before the name join without blanks into the type
  // "unsignedlongint". Quoted defaults keep their quotes and are HTML-escaped, unlike a
  // signature's default in the Signatures test.
  const Case cases[] = {
      {"angle brackets keep their comma; & is a reference",
       "[[@?Cache.get(Map<string, int> table, &Item item)]]",
       {"|Map&lt;string, int&gt;|table|", "reference|Item|item|"}},
      {"nested angle brackets",
       "[[@A.f(Map<string, List<int, bool>> m)]]",
       {"|Map&lt;string, List&lt;int, bool&gt;&gt;|m|"}},
      {"a quoted default keeps its comma, escaped",
       "[[@A.f(string s = \"a, <b>\", int n)]]",
       {"|string|s|\"a, &lt;b&gt;\"", "|int|n|"}},
      {"single quotes", "[[@A.f(char c = ',')]]", {"|char|c|','"}},
      {"two marks, pointer", "[[@A.f(!*int p)]]", {"!pointer|int|p|"}},
      {"a trailing comma and a lone word add nothing", "[[@A.f(int a, b,)]]", {"|int|a|"}},
      {"a type of several words", "[[@A.f(unsigned long int n = 0)]]", {"|unsignedlongint|n|0"}},
      {"parameters over several lines", "[[@A.f(\n  int a,\n  int b\n)]]", {"|int|a|", "|int|b|"}},
  };
  for (const Case& c : cases) {
    const std::string html = Raw(c.document);
    EXPECT_EQ(ArgumentsOf(html), c.arguments) << c.name << ": " << html;
    EXPECT_EQ(Attribute(html, "data-arguments-l"), std::to_string(c.arguments.size())) << c.name;
  }
}

// The protection as a loop of searches from the start: one whole copy of
// the text per fragment.
std::string ProtectBySearching(std::string parameters, util::Strings& fragments) {
  // Each pass matches the subarguments pattern from the start of the current text, and MarkReplace
  // swaps that leftmost fragment for a mark while recording it in fragments. The loop stops at the
  // first pass with no match. The text and the ordered fragment list are what ProtectFragments
  // must produce.
  while (true) {
    const PatternMatch fragment = Patterns.Match(parameters, Patterns.RE_CODE_DOC_SUBARGUMENTS);
    if (!fragment.Ok) return parameters;
    parameters = MarkReplace(parameters, fragment, fragments);
  }
}

// The fixed texts cover nested and unclosed brackets, quotes inside brackets, brackets inside
// quotes, and the empty text. Another 3000 texts of 0 to 13 characters are drawn from the seven
// characters the pattern cares about. The fixed seed draws the same texts on every run.
TEST(NuvelCodeDoc, ProtectFragmentsReplacesTheLeftmostMatchEachTime) {
  const std::string_view fixed[] = {"Map<string, int> t",
                                    "<a<b>c>",
                                    "<a \"x<b>y\" c>",
                                    "<a \"b> c\" d>",
                                    "<a \"x<y\" b>",
                                    "<>a<b>",
                                    "\"<>\" <x>",
                                    "x 'a, b' \"c\"",
                                    "<<<a>>>",
                                    "<a <b> c> <d'e> 'f' \"g",
                                    ""};
  std::mt19937 random(7);
  std::vector<std::string> cases(std::begin(fixed), std::end(fixed));
  const std::string_view alphabet = "<>\"'a, ";
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (std::size_t length = random() % 14; length > 0; --length) {
      text += alphabet[random() % alphabet.size()];
    }
    cases.push_back(text);
  }
  for (const std::string& text : cases) {
    util::Strings expected_fragments;
    util::Strings fragments;
    // Both the protected text and the fragment list must match the searching version.
    EXPECT_EQ(ProtectFragments(text, fragments), ProtectBySearching(text, expected_fragments))
        << text;
    EXPECT_EQ(fragments, expected_fragments) << text;
    util::Strings again;
    // Restoring marks with a fresh list must give back the input byte for byte.
    EXPECT_EQ(RestoreMarks(ProtectFragments(text, again), again), text) << text;
  }
}

// Unreadable signatures stay as written (tests/nuvel_cases/code-doc); a
// mark is one only at the start of a line.
TEST(NuvelCodeDoc, OnlyAtTheStartOfALineAndNotWithoutTheHtmlBit) {
  // A mark after other text on its line is not converted. Analyse with language 0, that is without
  // the NVL.HTML bit, returns empty text even for a mark at the start.
  EXPECT_EQ(Raw("x [[@A.b]]").find("fieldset"), std::string::npos);
  Conversion conversion;
  EXPECT_EQ(testing::Converter().Analyse(conversion, "[[@A.b]]", 0, NVL.RAW, ""), "");
}

}  // namespace
}  // namespace zel::nuvel
