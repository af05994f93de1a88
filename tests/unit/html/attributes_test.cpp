/*
 * Tests the builder that turns Values into an HTML attribute text. Names are lowercased, and runs
 * of underscores, dots or spaces become one dash. Names that are neither in the normal list nor
 * already data- or aria- prefixed gain data-. Values become text, a null gives a bare name or
 * null, and JSON texts holding a double quote are Base64 encoded. Create takes attributes plus
 * optional included and excluded filters, and process reports each attribute it writes to a
 * callback. GetClasses and JoinClasses split and merge class lists.
 */
#include "html/attributes.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "html_test_support.hpp"

namespace zel::html {
namespace {

using util::Array;
using util::Dictionary;
using util::Strings;
using util::Value;

class AttributesTest : public ::testing::Test {
 protected:
  // Lets tests leave out the included and excluded filters, which then default to an empty Value.
  std::string Create(const Value& attributes, const Value& included = Value(),
                     const Value& excluded = Value()) const {
    return builder->Create(attributes, included, excluded);
  }
  // Built with the shared kWithoutValues and kNormals lists, so the expectations below follow from
  // what those lists hold.
  std::shared_ptr<Attributes> builder = NewAttributes(core::ZelModel{}, kWithoutValues, kNormals);
};

TEST_F(AttributesTest, NamesAreNormalisedAndMovedIntoData) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data_i18n", " data-i18n=\"v\""},
      {"Data__I18N", " data-i18n=\"v\""},
      {"aria_label", " aria-label=\"v\""},
      {"onClick", " data-onclick=\"v\""},
      {"x  y", " data-x-y=\"v\""},
      {"role", " data-role=\"v\""},
      {"rel", " data-rel=\"v\""},
      {"HREF", " href=\"v\""},
      {"place.holder", " data-place-holder=\"v\""},
      {"dataset", " data-dataset=\"v\""},  // "data" without the dash is no prefix
      {"aria", " data-aria=\"v\""},
  };
  // data_i18n and aria_label already carry a prefix and are only normalised, while role and rel
  // are not normal here and gain data-.
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(Create(Dictionary{{name, "v"}}), expected) << name;
  }
  // Every name in the normal list must come out unchanged and unprefixed.
  for (const std::string& normal : kNormals) {
    EXPECT_EQ(Create(Dictionary{{normal, "v"}}), " " + normal + "=\"v\"") << normal;
  }
}

TEST_F(AttributesTest, ValuesAsText) {
  // Whole numbers lose their fraction, so 3.0 gives 3, while 2.5 stays 2.5, and booleans print as
  // words. A null is bare for hidden and for Read_Only, which becomes data-read-only, while
  // READONLY becomes readonly and writes null. Arrays and dictionaries become JSON: [1,2] and []
  // hold no double quote and are written as is, and the others are encoded.
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"href", "/a?b=1&c=2", " href=\"/a?b=1&c=2\""},  // never escaped
      {"title", "<b>", " title=\"<b>\""},
      {"count", 3.0, " data-count=\"3\""},
      {"count", 2.5, " data-count=\"2.5\""},
      {"count", std::int64_t{-7}, " data-count=\"-7\""},
      {"value", false, " value=\"false\""},
      {"readonly", true, " readonly=\"true\""},
      {"hidden", nullptr, " data-hidden"},
      {"disabled", nullptr, " disabled=\"null\""},
      {"Read_Only", nullptr, " data-read-only"},
      {"READONLY", nullptr, " readonly=\"null\""},  // the list holds processed names
      {"value", "", " value=\"\""},
      // JSON texts: encoded only when they hold a double quote.
      {"list", Array{1.0, 2.0}, " data-list=\"[1,2]\""},
      {"list", Array{}, " data-list=\"[]\""},
      {"list", Array{"a", "b"}, " data-list=\"WyJhIiwiYiJd\""},
      {"map", Dictionary{{"k", 1.0}}, " data-map=\"eyJrIjoxfQ==\""},
      {"title", "say \"hi\"", " title=\"c2F5ICJoaSI=\""},
  };
  for (const auto& [name, value, expected] : cases) {
    EXPECT_EQ(Create(Dictionary{{name, value}}), expected) << name << " " << expected;
  }
}

// Null, a text, a number, a Strings list, an empty Dictionary and an empty Array all give an empty
// text.
TEST_F(AttributesTest, InputsOtherThanDictionariesAndArrays) {
  for (const Value& input : {Value(), Value(Dictionary{}), Value("href"), Value(1.0),
                             Value(Strings{"href"}), Value(Array{})}) {
    EXPECT_EQ(Create(input), "");
  }
}

TEST_F(AttributesTest, OneDictionaryInNameOrderArraysInGroupOrder) {
  // A single dictionary is written in name order: alt, href, title.
  EXPECT_EQ(Create(Dictionary{{"title", "t"}, {"href", "h"}, {"alt", "a"}}),
            " alt=\"a\" href=\"h\" title=\"t\"");
  // Inside an Array each Dictionary is written in turn and nested Arrays are walked into, while
  // the text entry is skipped. Names are sorted only within their own group.
  const Value groups = Array{Dictionary{{"title", "t"}, {"id", "i"}}, "ignored",
                             Array{Dictionary{{"alt", "a"}}}, Dictionary{{"href", "h"}}};
  EXPECT_EQ(Create(groups), " id=\"i\" title=\"t\" alt=\"a\" href=\"h\"");
  // Equal names in two groups are both written.
  EXPECT_EQ(Create(Array{Dictionary{{"id", "1"}}, Dictionary{{"id", "2"}}}), " id=\"1\" id=\"2\"");
}

TEST_F(AttributesTest, FiltersCompareTheProcessedNameBeforeThePrefix) {
  // build and Build both process to build; together with count, href and data_i18n they exercise
  // both filters.
  const Dictionary attributes{
      {"build", true}, {"Build", 1.0}, {"href", "/"}, {"count", 2.0}, {"data_i18n", "m"}};
  // Excluding build drops both spellings because the filter sees the processed name, and the rest
  // keep dictionary key order.
  EXPECT_EQ(Create(attributes, Value(), "build"), " data-count=\"2\" data-i18n=\"m\" href=\"/\"");
  EXPECT_EQ(Create(attributes, Strings{"href"}), " href=\"/\"");
  // An included name may be given unprefixed, as count, or in a form that is already prefixed, as
  // data-i18n.
  EXPECT_EQ(Create(attributes, Array{"count", "data-i18n"}), " data-count=\"2\" data-i18n=\"m\"");
  // The prefixed name is not what the filters see.
  EXPECT_EQ(Create(attributes, "data-count"), "");
  // count is compared before its prefix, so excluding data-count removes nothing extra. Both build
  // entries remain, Build before build, in key order.
  EXPECT_EQ(Create(attributes, Value(), Array{"count", "data-count"}),
            " data-build=\"1\" data-build=\"true\" data-i18n=\"m\" href=\"/\"");
  // Both filters: included first, then excluded.
  EXPECT_EQ(Create(attributes, Strings{"href", "count"}, "href"), " data-count=\"2\"");
  // Names that cannot be attribute names do not form a filter.
  EXPECT_EQ(Create(attributes, Strings{"", "a b"}), Create(attributes));
}

TEST_F(AttributesTest, ProcessReportsNameValueAndWhetherValued) {
  std::vector<std::tuple<std::string, std::string, bool>> calls;
  // process walks the groups as Create does and applies the filters, so id is left out. hidden is
  // reported with an empty value and false because it is written bare.
  builder->process(Array{Dictionary{{"hidden", nullptr}, {"id", 5.0}}, Dictionary{{"x", "y"}}},
                   Value(), "id",
                   [&calls](const std::string& name, const std::string& value, bool has_value) {
                     calls.emplace_back(name, value, has_value);
                   });
  EXPECT_EQ(calls, (std::vector<std::tuple<std::string, std::string, bool>>{
                       {"data-hidden", "", false}, {"data-x", "y", true}}));
}

TEST_F(AttributesTest, TheBuilderUsesTheListsItIsGiven) {
  // role is normal in this builder and href is not, so only href gains data-.
  const auto plain = NewAttributes(core::ZelModel{}, Strings{"hidden"}, Strings{"role"});
  EXPECT_EQ(plain->Create(Dictionary{{"role", "x"}, {"href", "/"}}, Value(), Value()),
            " data-href=\"/\" role=\"x\"");
  EXPECT_EQ(plain->Create(Dictionary{{"hidden", nullptr}, {"disabled", nullptr}}, Value(), Value()),
            " data-disabled data-hidden=\"null\"");
}

TEST(Classes, GetClassesSplitsTextsAtSpacesOnly) {
  EXPECT_EQ(GetClasses("a  b c"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(GetClasses(" a "), (Strings{"", "a", ""}));
  EXPECT_EQ(GetClasses("a\tb"), (Strings{"a\tb"}));
  // A Strings list is returned as it is without splitting, while an Array or null gives an empty
  // list.
  EXPECT_EQ(GetClasses(Strings{"x y", "z"}), (Strings{"x y", "z"}));
  EXPECT_EQ(GetClasses(Array{"a"}), Strings{});
  EXPECT_EQ(GetClasses(Value()), Strings{});
}

TEST(Classes, JoinClassesKeepsValidNamesOnceInOrder) {
  // Texts are split, Strings entries are kept, and other Values are ignored. Names holding a tab
  // or space are dropped, and each name is kept once at its first place, so " image " and "hero
  // image" give image hero.
  const std::vector<std::pair<Array, std::string>> cases = {
      {{"a  b", Strings{"b", "c"}, 5.0}, "a b c"},
      {{"a\tb", "c"}, "c"},
      {{" image ", "hero image", Strings{"x y", "z-1", "z_2"}}, "image hero z-1 z_2"},
      {{Value(), Array{"a"}}, ""},
      {{}, ""},
  };
  for (const auto& [sets, expected] : cases) EXPECT_EQ(JoinClasses(sets), expected);
}

}  // namespace
}  // namespace zel::html
