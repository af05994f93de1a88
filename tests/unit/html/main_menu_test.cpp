/*
 * Checks how the main menu builder turns menu items into a nav element, both as rendered HTML and
 * as the nested array description it returns. The fixture builds Components over a test container
 * whose dictionary supplies translations. Entry renders a one-item menu and cuts off the fixed nav
 * and ul wrapper, so each case compares only the li markup. Li assembles that expected markup from
 * three parts, so cases differ only in attributes, name and label. Array items are read by
 * position (link, target, name, preferred key), other values become bare links, and a null value
 * gives an anchor with no attributes.
 */
#include "html/main_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "html/components.hpp"
#include "html_test_support.hpp"

namespace zel::html {
namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Value;

class MainMenuTest : public ::testing::Test {
 protected:
  // The HTML of a menu holding the one item.
  std::string Entry(const Value& item) const {
    // The menu is wrapped in an ArrayList and rendered through Set, so the result carries the full
    // nav and ul wrapper that Entry then removes.
    const std::string html = components->Set(ArrayList{components->CreateMainMenu({item})});
    const std::string head = "<nav class=\"main-menu\"><ul>";
    const std::string tail = "</ul></nav>";
    // Prints the whole HTML when the wrapper differs, so the failing case can be seen.
    EXPECT_TRUE(html.starts_with(head) && html.ends_with(tail)) << html;
    // Keeps what lies between head and tail: for "<nav class=\"main-menu\"><ul>X</ul></nav>" it
    // returns X.
    return html.substr(head.size(), html.size() - head.size() - tail.size());
  }
  // Every test gets a fresh Components built over these four keys: "home" and "about" serve as
  // names, "menu_about" as a preferred key, and "quoted" has double quotes in its text for the
  // encoding test.
  std::shared_ptr<Components> components = NewComponents(testing::TestContainer(Dictionary{
      {"home", "Home"}, {"about", "About"}, {"menu_about", "About us"}, {"quoted", "Say \"hi\""}}));
};

// The attributes string brings its own leading space, or is empty. The name fills both the
// data-icon and the data-i18n span, and the label is the visible text; Li(" href=\"/docs\"", "",
// "") gives an anchor with only an href and two empty spans.
std::string Li(const std::string& attributes, const std::string& name, const std::string& label) {
  return "<li><a" + attributes + "><span data-icon=\"" + name + "\"></span><span data-i18n=\"" +
         name + "\">" + label + "</span></a></li>";
}

// An empty item list still renders the nav and an empty ul.
TEST_F(MainMenuTest, EmptyMenu) {
  EXPECT_EQ(components->Set(ArrayList{components->CreateMainMenu({})}),
            "<nav class=\"main-menu\"><ul></ul></nav>");
}

TEST_F(MainMenuTest, ArrayItemsByPosition) {
  // Every item with a name gets these two attributes, placed before href: the name as the
  // data-i18n key and data-i18n-without set to true.
  const std::string named = " data-i18n=\"home\" data-i18n-without=\"true\"";
  // Worked case: {"/", "_blank", "home"} gives href "/", target "_blank", and a title and label of
  // "Home", the translation of "home". A missing target becomes "_self", while an empty-string
  // target stays empty, as the last case shows.
  const std::vector<std::pair<Array, std::string>> cases = {
      {{"/", "_blank", "home"},
       Li(named + " href=\"/\" target=\"_blank\" title=\"Home\"", "home", "Home")},
      {{"/docs"}, Li(" href=\"/docs\" target=\"_self\"", "", "")},
      // A target that is not text is the default; further positions are ignored.
      {{"/", 5.0, "home", nullptr, "extra"},
       Li(named + " href=\"/\" target=\"_self\" title=\"Home\"", "home", "Home")},
      // The preferred key is asked for before the name.
      {{"/a", nullptr, "about", "menu_about"},
       Li(" data-i18n=\"about\" data-i18n-without=\"true\" href=\"/a\" target=\"_self\" "
          "title=\"About us\"",
          "about", "About us")},
      {{"/a", nullptr, "about", "missing_key"},
       Li(" data-i18n=\"about\" data-i18n-without=\"true\" href=\"/a\" target=\"_self\" "
          "title=\"About\"",
          "about", "About")},
      // A name without translation is asked for as its own fallback text.
      {{"/c", "_top", "contact", ""},
       Li(" data-i18n=\"contact\" data-i18n-without=\"true\" href=\"/c\" target=\"_top\" "
          "title=\"\"",
          "contact", "")},
      // Without a text link there is no href.
      {{nullptr, "_blank", "home"},
       Li(named + " target=\"_blank\" title=\"Home\"", "home", "Home")},
      {{}, Li(" target=\"_self\"", "", "")},
      {{"", ""}, Li(" href=\"\" target=\"\"", "", "")},
  };
  // Streaming the expected markup names the failing case in the output.
  for (const auto& [item, expected] : cases) EXPECT_EQ(Entry(item), expected) << expected;
}

// A string or a number becomes only an href, with 5.0 written as "5", and has no target, title or
// data-i18n.
TEST_F(MainMenuTest, OtherItemsAreBareLinksNullHasNone) {
  EXPECT_EQ(Entry("/plain"), Li(" href=\"/plain\"", "", ""));
  EXPECT_EQ(Entry(5.0), Li(" href=\"5\"", "", ""));
  EXPECT_EQ(Entry(Value()),
            "<li><a><span data-icon=\"\"></span><span data-i18n=\"\"></span></a></li>");
}

// Quotes in the link and in the translated title come out encoded inside the attributes, while the
// label span keeps the raw text "Say \"hi\"".
TEST_F(MainMenuTest, DoubleQuotesAreEncodedInAttributesOnly) {
  // Base64: YSJi is a"b, U2F5ICJoaSI= is Say "hi".
  EXPECT_EQ(Entry(Array{"a\"b", "_self", "quoted"}),
            Li(" data-i18n=\"quoted\" data-i18n-without=\"true\" href=\"YSJi\" "
               "target=\"_self\" title=\"U2F5ICJoaSI=\"",
               "quoted", "Say \"hi\""));
  // When the name itself holds a quote, it is encoded in data-i18n and in both spans. The name has
  // no translation, so the title and the label are empty.
  EXPECT_EQ(Entry(Array{"/", "_self", "a\"b"}),
            "<li><a data-i18n=\"YSJi\" data-i18n-without=\"true\" href=\"/\" target=\"_self\" "
            "title=\"\"><span data-icon=\"YSJi\"></span><span data-i18n=\"YSJi\"></span></a></li>");
}

// Checks the array form CreateMainMenu returns before rendering: the tag, then the attribute
// dictionary, then a list of child elements.
TEST_F(MainMenuTest, MenuDescription) {
  const Array menu = components->CreateMainMenu({"/x"});
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0], Value("nav"));
  EXPECT_EQ(menu[1], Value(Dictionary{{"class", "main-menu"}}));
  // The third element holds the children; the menu has exactly one, the ul.
  const ArrayList* lists = menu[2].get_if<ArrayList>();
  ASSERT_TRUE(lists != nullptr && lists->size() == 1);
  EXPECT_EQ((*lists)[0].at(0), Value("ul"));
  // Here the keys are written with underscores (data_icon, data_i18n), but the rendered HTML has
  // hyphens, so Set converts them. A bare string item leaves the li's attribute slot null and
  // gives the anchor only an href.
  EXPECT_EQ(
      (*lists)[0].at(2),
      Value(ArrayList{{"li", Value(),
                       ArrayList{{"a", Dictionary{{"href", "/x"}},
                                  ArrayList{{"span", Dictionary{{"data_icon", ""}}, ""},
                                            {"span", Dictionary{{"data_i18n", ""}}, ""}}}}}}));
}

}  // namespace
}  // namespace zel::html
