/*
 * Tests the renderer behind Set, which turns a list of item Arrays into HTML. Each item is read as
 * tag, attributes and children. The container's attribute builder writes the attributes, and
 * children are rendered recursively or as text. Some tags close themselves. Registry names such as
 * image, main_menu and licenses expand to their own descriptions before rendering. GetItem unpacks
 * items and AttributesRemove drops attribute names.
 */
#include "html/components.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "html_test_support.hpp"

namespace zel::html {
namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Strings;
using util::Value;

class ComponentsTest : public ::testing::Test {
 protected:
  // Wraps one item in a one-element list, the form Set takes.
  std::string Render(const Array& item) const { return components->Set(ArrayList{item}); }
  // The container holds the real attribute builder and an English-only fake translator, so
  // registry components render their fallback texts.
  std::shared_ptr<Components> components = NewComponents(testing::TestContainer());
};

TEST_F(ComponentsTest, PlainElementsAndTheirChildren) {
  // Children may be a text, a number in short form, an item Array, an ArrayList of items, or a
  // Dictionary or Strings list written as JSON. Null and the empty text give an empty element.
  // Entries past the third are ignored, and an Array of Dictionaries as attributes writes each
  // group in turn.
  const std::vector<std::pair<Array, std::string>> cases = {
      {{"p", nullptr, "Hello"}, "<p>Hello</p>"},
      {{"p"}, "<p></p>"},
      {{}, "<></>"},
      {{5.0, nullptr, "x"}, "<>x</>"},  // a tag that is not text is empty
      {{"p", nullptr, 3.0}, "<p>3</p>"},
      {{"p", nullptr, ""}, "<p></p>"},
      {{"p", nullptr, nullptr}, "<p></p>"},
      {{"b", nullptr, "1 < 2 & <i>"}, "<b>1 < 2 & <i></b>"},  // text is not escaped
      {{"p", nullptr, Dictionary{{"a", 1.0}}}, "<p>{\"a\":1}</p>"},
      {{"p", nullptr, Strings{"a"}}, "<p>[\"a\"]</p>"},
      {{"div", Dictionary{{"class", "x"}}, Array{"span", nullptr, "y"}},
       "<div class=\"x\"><span>y</span></div>"},
      {{"ul", nullptr, ArrayList{{"li", nullptr, "a"}, {"li", nullptr, "b"}}},
       "<ul><li>a</li><li>b</li></ul>"},
      {{"ul", nullptr, ArrayList{}}, "<ul></ul>"},
      // An Array of Arrays is one nested element, not a list of them.
      {{"div", nullptr, Array{Array{"i"}, Array{"b"}}}, "<div><></></div>"},
      {{"p", Array{Dictionary{{"id", "a"}}, Dictionary{{"class", "c"}}}, "t", "ignored"},
       "<p id=\"a\" class=\"c\">t</p>"},
  };
  for (const auto& [item, expected] : cases) EXPECT_EQ(Render(item), expected) << expected;
}

TEST_F(ComponentsTest, AutoclosedTagsIgnoreTheirChildren) {
  // br, hr and img close themselves and drop any children, but IMG, "br " and input get a closing
  // tag.
  const std::vector<std::pair<Array, std::string>> cases = {
      {{"br"}, "<br />"},
      {{"hr", nullptr, "x"}, "<hr />"},
      {{"img", Dictionary{{"src", "a.png"}}, ArrayList{{"b"}}}, "<img src=\"a.png\" />"},
      {{"IMG", nullptr}, "<IMG></IMG>"},
      {{"br ", nullptr}, "<br ></br >"},
      {{"input", Dictionary{{"disabled", nullptr}}}, "<input disabled=\"null\"></input>"},
  };
  for (const auto& [item, expected] : cases) EXPECT_EQ(Render(item), expected) << expected;
}

TEST_F(ComponentsTest, SetConcatenatesItemsInOrder) {
  // Items are rendered one after another with nothing between them, and an empty list gives an
  // empty text.
  EXPECT_EQ(components->Set(ArrayList{{"p", nullptr, "a"}, {"br"}, {"p", nullptr, "b"}}),
            "<p>a</p><br /><p>b</p>");
  EXPECT_EQ(components->Set(ArrayList{}), "");
}

TEST_F(ComponentsTest, BuildIsNeverWrittenBuiltMakesAPlainElement) {
  // build and Build are dropped whatever their values. A built entry is an ordinary attribute that
  // gains data-, and on image or main_menu its presence, even as false or null, makes a plain
  // element instead of the registry component.
  EXPECT_EQ(Render({"p", Dictionary{{"build", true}, {"Build", 1.0}, {"id", "x"}}}),
            "<p id=\"x\"></p>");
  EXPECT_EQ(Render({"image", Dictionary{{"built", true}}}), "<image data-built=\"true\"></image>");
  EXPECT_EQ(Render({"image", Array{Dictionary{{"src", "a"}}, Dictionary{{"built", false}}}}),
            "<image src=\"a\" data-built=\"false\"></image>");
  EXPECT_EQ(Render({"main_menu", Dictionary{{"built", nullptr}}, "kept"}),
            "<main_menu data-built>kept</main_menu>");
}

TEST_F(ComponentsTest, ImageComponent) {
  // The span's class starts with image, its sources list is encoded because its JSON holds quotes,
  // and it starts at index 0 with status unloaded.
  const std::string expected =
      "<span alt=\"A\" class=\"image hero\" data-i=\"0\" data-sources=\"WyJhLnBuZyJd\" "
      "data-status=\"unloaded\"><img /><span></span></span>";
  const Dictionary inputs{{"src", "a.png"}, {"class", "hero"}, {"alt", "A"}};
  EXPECT_EQ(Render({"image", inputs}), expected);
  // Rendering Image's description directly must match the registry path.
  EXPECT_EQ(components->Set(ArrayList{components->Image(inputs)}), expected);
  // The registry passes only the first argument; the children are not used.
  EXPECT_EQ(Render({"image", Array{inputs, Dictionary{{"id", "x"}}}, "children"}), expected);

  // No sources: an empty JSON list, which needs no encoding.
  EXPECT_EQ(Render({"image"}),
            "<span class=\"image\" data-i=\"0\" data-sources=\"[]\" "
            "data-status=\"unloaded\"><img /><span></span></span>");
}

TEST_F(ComponentsTest, ImageAttributes) {
  const auto attributes = [this](const Value& inputs) {
    // Reads the attribute Dictionary, the second entry of the description, before rendering, so
    // keys keep their underscore spelling.
    return util::Get<Dictionary>(components->Image(inputs).at(1));
  };
  const auto sources = [&](const Value& inputs) { return attributes(inputs).at("data_sources"); };

  // The first source key present wins; lists of texts and Arrays both give texts.
  EXPECT_EQ(sources(Dictionary{{"src", "s"}, {"images", Array{"i1", 5.0, "i2"}}}),
            Value(Strings{"i1", "i2"}));
  EXPECT_EQ(sources(Dictionary{{"source", "s"}, {"image", "i"}}), Value(Strings{"i"}));
  EXPECT_EQ(sources(Strings{"a", "b"}), Value(Strings{"a", "b"}));
  EXPECT_EQ(sources(Dictionary{{"sources", nullptr}, {"src", "s"}}), Value(Strings{}));
  EXPECT_EQ(sources("a.png"), Value(Strings{}));

  // "classes" counts only without "class"; "image" comes first, once.
  EXPECT_EQ(attributes(Dictionary{{"classes", "a image"}}).at("class"), Value("image a"));
  EXPECT_EQ(attributes(Dictionary{{"class", Strings{"b"}}, {"classes", "a"}}).at("class"),
            Value("image b"));

  // The caller's own versions of the image entries and every source key go.
  const Dictionary built =
      attributes(Array{Dictionary{{"src", "a"},
                                  {"source", "b"},
                                  {"image", "c"},
                                  {"images", "d"},
                                  {"sources", "e"},
                                  {"status", "s"},
                                  {"data_status", "d"},
                                  {"data_i", 4.0}},
                       Dictionary{{"data_sources", "x"}, {"title", "T"}, {"src", "later"}}});
  // Of all the caller's entries only title survives. Sources come from the images entry, and index
  // and status are reset to 0 and unloaded.
  EXPECT_EQ(built, (Dictionary{{"class", "image"},
                               {"data_i", std::int64_t{0}},
                               {"data_sources", Strings{"d"}},
                               {"data_status", "unloaded"},
                               {"title", "T"}}));
  // With null input the children are still an img followed by an empty span.
  EXPECT_EQ(components->Image(Value()).at(2), Value(ArrayList{{"img"}, {"span"}}));
}

TEST_F(ComponentsTest, RegistryEntriesRenderTheirDescriptions) {
  // With no arguments main_menu still renders one entry with empty icon and text spans, and with
  // an Array of paths it writes one linked entry per path.
  EXPECT_EQ(Render({"main_menu"}),
            "<nav class=\"main-menu\"><ul><li><a><span data-icon=\"\"></span>"
            "<span data-i18n=\"\"></span></a></li></ul></nav>");
  EXPECT_EQ(Render({"main_menu", Array{"/a", "/b"}}),
            "<nav class=\"main-menu\"><ul>"
            "<li><a href=\"/a\"><span data-icon=\"\"></span><span data-i18n=\"\"></span></a></li>"
            "<li><a href=\"/b\"><span data-icon=\"\"></span><span data-i18n=\"\"></span></a></li>"
            "</ul></nav>");
  // An unknown licence leaves an empty licenses span. Rendering through the registry equals
  // rendering LicensesBuild's description directly.
  EXPECT_EQ(Render({"licenses", Array{Array{"unknown"}}}), "<span class=\"licenses\"></span>");
  EXPECT_EQ(Render({"licenses", Array{Array{"copyright", 2024.0}}}),
            components->Set(ArrayList{components->LicensesBuild({{"copyright", 2024.0}})}));
  EXPECT_EQ(components->Set(ArrayList{components->LicensesBuild({})}),
            "<span class=\"licenses\"></span>");
}

TEST(ComponentParts, GetItemAndAttributesRemove) {
  // GetItem returns the tag text and the second and third entries, ignoring the rest, and missing
  // entries come back empty.
  EXPECT_EQ(GetItem(Array{"a", 1.0, "c", "d"}),
            std::make_tuple(std::string("a"), Value(1.0), Value("c")));
  EXPECT_EQ(GetItem(Array{}), std::make_tuple(std::string(), Value(), Value()));

  Dictionary attributes{{"a", 1.0}, {"b", 2.0}};
  // Names that are not present, such as missing and B, are passed over without error.
  AttributesRemove(attributes, {"b", "missing", "B"});
  EXPECT_EQ(attributes, (Dictionary{{"a", 1.0}}));
}

}  // namespace
}  // namespace zel::html
