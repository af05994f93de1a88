// The badges and the menu with the real translations manager, reading a
// translation file from disk the way the server does at start-up.
#include <gtest/gtest.h>

#include <string>

#include "config/i18n_manager.hpp"
#include "config/settings_manager.hpp"
#include "config/url_path_driver.hpp"
#include "html/attributes.hpp"
#include "html/components.hpp"
#include "support/temp_folder.hpp"
#include "util/lookup.hpp"

namespace zel::html {
namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Value;

class TranslationFileTest : public ::testing::Test {
 protected:
  // The server's services up to the element builder, with the executable
  // placed in the test's folder so no configuration from elsewhere is read.
  std::shared_ptr<Components> Build(const Value& translation_files) const {
    core::ZelModel zel;
    zel.Request = config::NewURLPathDriver(zel, folder_.Path("a/bin/zel"));
    zel.Settings = config::NewSettingsManager(zel, Dictionary{{"i18n_files", translation_files}});
    zel.I18N = config::NewI18NManager(zel, Value());
    zel.Attributes = NewAttributes(zel, kWithoutValues, kNormals);
    return NewComponents(zel);
  }

  test_support::TempFolder folder_;
};

TEST_F(TranslationFileTest, CopyrightAndAllRightsReservedAreTranslated) {
  const std::string file = folder_.Write("i18n.json", R"json({
    "english": {"copyright": "(c){year}{authors}{all_rights_reserved}",
                "all_rights_reserved": "No rights given away.",
                "Zel_english_start": "reserved", "cc_by_nc_sa_4_end": "reserved"},
    "french": {"all_rights_reserved": "Tous droits réservés.",
               "cc_by_nc_sa_4": "CC BY-NC-SA 4.0 (fr)"}
  })json");
  const auto components = Build(Array{file});
  const Array badges = components->LicensesBuild({{"copyright", 2024.0, "Ann"},
                                                  {"copyright", Array{2019.0, 2024.0}, "Ann", true},
                                                  {"cc_by_nc_sa_4"}});
  const ArrayList blocks = util::Get<ArrayList>(badges.at(2));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].at(2), Value("(c) 2024. Ann."));
  EXPECT_EQ(blocks[1].at(2), Value("(c) 2019-2024. Ann. No rights given away."));
  // English lacks this key (its "_end" form is reserved): another language has it.
  EXPECT_EQ(util::Get<Dictionary>(blocks[2].at(1)).at("title"), Value("CC BY-NC-SA 4.0 (fr)"));
}

TEST_F(TranslationFileTest, WithoutTranslationsTheEnglishTextsStand) {
  const auto components = Build(Array{folder_.Path("missing.json")});
  const Array badges = components->LicensesBuild({{"copyright", 2024.0, "Ann", true}});
  EXPECT_EQ(util::Get<ArrayList>(badges.at(2)).at(0).at(2),
            Value("© Copyright 2024. Ann. All rights reserved."));
}

TEST_F(TranslationFileTest, MenuLabels) {
  const std::string file =
      folder_.Write("menu.json", R"({"english": {"home": "Home", "menu_about": "About us"}})");
  const auto components = Build(Array{file});
  EXPECT_EQ(components->Set(ArrayList{components->CreateMainMenu(
                {Array{"/", "_self", "home"}, Array{"/a", "_self", "about", "menu_about"},
                 Array{"/c", "_self", "contact"}})}),
            "<nav class=\"main-menu\"><ul>"
            "<li><a data-i18n=\"home\" data-i18n-without=\"true\" href=\"/\" target=\"_self\" "
            "title=\"Home\"><span data-icon=\"home\"></span><span data-i18n=\"home\">Home</span>"
            "</a></li>"
            "<li><a data-i18n=\"about\" data-i18n-without=\"true\" href=\"/a\" target=\"_self\" "
            "title=\"About us\"><span data-icon=\"about\"></span><span data-i18n=\"about\">About "
            "us</span></a></li>"
            // No translation: the first text asked for is the empty preferred key.
            "<li><a data-i18n=\"contact\" data-i18n-without=\"true\" href=\"/c\" target=\"_self\" "
            "title=\"\"><span data-icon=\"contact\"></span><span data-i18n=\"contact\"></span>"
            "</a></li>"
            "</ul></nav>");
}

}  // namespace
}  // namespace zel::html
