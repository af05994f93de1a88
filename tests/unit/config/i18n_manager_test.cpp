/*
 * Checks how the translations manager picks text. With no translations it returns the fallback,
 * which is the first element of a text array or a lone string; otherwise it looks keys up in the
 * loaded language tables. Each test builds a settings manager from the given inputs and hands it
 * to a new translations manager, so translations reach it only through settings. The cases cover
 * which values count as a translation, the order languages are searched, how default and caller
 * translation files merge, and filling of {name} variables from an inputs dictionary.
 */
#include "config/i18n_manager.hpp"

#include <gtest/gtest.h>

#include "config/settings_manager.hpp"
#include "config_fixture.hpp"
#include "util/text_form.hpp"

namespace zel::config {
namespace {

using test_support::Json;
using util::Array;
using util::Dictionary;
using util::Strings;
using util::Value;

class Translations : public test_support::ConfigFixture {
 protected:
  // A translations manager over a real settings manager built from settings.
  std::shared_ptr<I18NManager> Build(const Value& settings = Value()) const {
    // The settings manager is set on the model before the translations manager is made, because
    // the translations come from settings and the translations manager itself receives no inputs.
    core::ZelModel zel = Container();
    zel.Settings = NewSettingsManager(zel, settings);
    return NewI18NManager(zel, Value());
  }
};

TEST_F(Translations, WithoutTranslationsTheFallbackText) {
  const auto i18n = Build();
  EXPECT_EQ(i18n->default_language, "english");
  EXPECT_EQ(i18n->language_selected, "english");
  // With no tables, an array of fallback and key gives its fallback, and a lone string is both
  // fallback and key. An empty array, a number or null gives the default argument instead.
  EXPECT_EQ(i18n->GetRaw(Array{"All rights reserved.", "all_rights_reserved"}, ""),
            "All rights reserved.");
  EXPECT_EQ(i18n->GetRaw("copyright", "x"), "copyright");
  EXPECT_EQ(i18n->GetRaw(Strings{"not a key!", "k"}, "x"), "not a key!");
  EXPECT_EQ(i18n->GetRaw(Array{}, "x"), "x");
  EXPECT_EQ(i18n->GetRaw(5.0, "x"), "x");
  EXPECT_EQ(i18n->GetRaw(Value(), "x"), "x");
}

TEST_F(Translations, KindsOfTranslation) {
  const auto i18n = Build(Json(R"({"i18n": {"english": {
      "text": "T", "parts": ["x", "y"], "empty_parts": [], "mixed": ["x", 1],
      "null": null, "number": 5, "object": {"a": "b"}}}})"));
  struct Case {
    Value texts;
    std::string expected;
  };
  // Each case is looked up with default "d". A string translation is returned as is, and an array
  // of strings is joined, so ["x", "y"] gives "xy" and [] gives "". A mixed array, null, number or
  // object gives the default.
  const std::vector<Case> cases = {
      {Array{"Fallback", "text"}, "T"},
      {"parts", "xy"},
      {"empty_parts", ""},
      {"mixed", "d"},
      {"null", "d"},
      {"number", "d"},
      {"object", "d"},
      // The first key held decides, even when its translation is unusable.
      {Array{"Fallback", "missing", "number", "text"}, "d"},
      {Array{"Fallback", "missing", "text", "number"}, "T"},
      {Array{"Fallback", "missing"}, "Fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n->GetRaw(c.texts, "d"), c.expected) << util::JSONEncode(c.texts);
  }
}

TEST_F(Translations, LanguagesSelectedThenDefaultThenOthers) {
  // i18n may be an array of dictionaries of languages. "spanish" and "broken" are not dictionaries
  // of keys, so they add nothing, and the lookup falls back to the array's first element.
  const auto i18n = Build(Json(R"({"i18n": [
      {"aleman": {"copyright": "c", "shared": "aleman"}, "second": {"only_second": "s"}},
      {"english": {"shared": "english"}},
      {"spanish": "not an object", "broken": 5}]})"));
  EXPECT_EQ(i18n->GetRaw("copyright", ""), "c");
  // "aleman" sorts first, yet the selected language comes before it.
  EXPECT_EQ(i18n->GetRaw("shared", ""), "english");
  EXPECT_EQ(i18n->GetRaw("only_second", ""), "s");
  EXPECT_EQ(i18n->GetRaw(Array{"Fallback", "spanish"}, ""), "Fallback");
}

TEST_F(Translations, FilesInFamilyOrderLaterOnesWinning) {
  const std::string first = Write("first.json", R"({"english": {"title": "first", "a": "A"}})");
  const std::string second = Write("second.json", R"({"english": {"title": "second"}})");
  const std::string reserved = Write("reserved.json", R"({"english":
      {"Zel_english_start": "s", "subtitle": "S", "period_end": "e", "Zel_x": "x"}})");
  const std::string malformed = Write("malformed.json", R"({"english": {"a": "lost"})");
  const std::string number = Write("number.json", "42");
  const std::string listed = Write("listed.json", "[\"" + reserved + "\", 1, null]");
  // default_i18n_files, the inline default_i18n text and i18n_files all load. Nested arrays and
  // files listing further paths are followed. Malformed, non-object, folder and unreadable entries
  // add nothing, and the other files still load.
  const auto i18n = Build(Dictionary{
      {"default_i18n_files", Array{first, malformed, number, Folder("folder.json")}},
      {"default_i18n", "{\"english\": {\"b\": \"B\", \"title\": \"inline\"}}"},
      {"i18n_files", Array{Array{second}, listed, "/proc/self/mem"}},
  });
  EXPECT_EQ(i18n->GetRaw("title", ""), "second");
  EXPECT_EQ(i18n->GetRaw("a", ""), "A");
  EXPECT_EQ(i18n->GetRaw("b", ""), "B");
  EXPECT_EQ(i18n->GetRaw("subtitle", ""), "S");
  EXPECT_EQ(i18n->GetRaw("Zel_x", ""), "x");
  // These two keys from reserved.json are dropped on reading, while subtitle and Zel_x from the
  // same file are kept, so the lookup falls to the fallback "absent".
  for (const char* key : {"Zel_english_start", "period_end"}) {
    EXPECT_EQ(i18n->GetRaw(Array{"absent", key}, ""), "absent") << key;
  }
}

TEST_F(Translations, VariablesFilledFromInputs) {
  const auto i18n = Build(Json(R"({"i18n": {"english": {"greeting": "Hi {name}, {unknown}"}}})"));
  const Value title = Array{"Title: {name}", "title"};
  // Get fills {name} from the inputs dictionary, in fallback and translated text alike. With no
  // inputs, or for a name the inputs lack, the braces stay as written. GetRaw never fills.
  EXPECT_EQ(i18n->Get(title, Json(R"({"name": "Ann"})"), ""), "Title: Ann");
  EXPECT_EQ(i18n->Get(title, Value(), ""), "Title: {name}");
  EXPECT_EQ(i18n->Get("greeting", Json(R"({"name": "Bo"})"), ""), "Hi Bo, {unknown}");
  EXPECT_EQ(i18n->GetRaw("greeting", ""), "Hi {name}, {unknown}");
}

}  // namespace
}  // namespace zel::config
