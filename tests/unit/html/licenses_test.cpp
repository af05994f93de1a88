#include "html/licenses.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "html/components.hpp"
#include "html_test_support.hpp"

namespace zel::html {
namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Strings;
using util::Value;

// The badges that Build made, one per known entry.
ArrayList Badges(const Array& licenses_span) {
  // Every Build result is the span tag, a class dictionary and the badge list, so Badges checks
  // the first two entries and returns the third.
  EXPECT_EQ(licenses_span.at(0), Value("span"));
  EXPECT_EQ(licenses_span.at(1), Value(Dictionary{{"class", "licenses"}}));
  return util::Get<ArrayList>(licenses_span.at(2));
}

class LicensesTest : public ::testing::Test {
 protected:
  // The text of the copyright badge of one licence entry.
  std::string CopyrightText(const Array& entry) const {
    // Build gets a single entry, so one badge is expected, and its third entry, the visible text,
    // is returned.
    const ArrayList badges = Badges(licenses.Build(Array{entry}));
    EXPECT_EQ(badges.size(), 1u);
    return badges.empty() ? "" : util::Get<std::string>(badges[0].at(2));
  }
  // The test container's translator knows no keys, so texts are the built-in fallbacks.
  LicensesComponent licenses = NewLicensesComponent(testing::TestContainer());
};

TEST_F(LicensesTest, BuildKeepsKnownEntriesInOrder) {
  // An empty entry list still yields the licenses span, with no badges.
  EXPECT_EQ(licenses.Build(Array{}),
            (Array{"span", Dictionary{{"class", "licenses"}}, ArrayList{}}));
  const Array only_gpl =
      licenses.Build(Array{Array{"gplv3"}, Array{"unknown"}, Array{}, Array{5.0}, "gplv3",
                           Array{"GPLv3"}, Array{Strings{"gplv3"}}, Value()});
  EXPECT_EQ(Badges(only_gpl), ArrayList{licenses.GPLv3()});
  // Arguments a licence does not take are ignored.
  EXPECT_EQ(Badges(licenses.Build(Array{Array{"cc_by_nc_sa_4", "x"}, Array{"gplv3", 1.0}})),
            (ArrayList{licenses.CC_BY_NC_SA_4(), licenses.GPLv3()}));
}

TEST_F(LicensesTest, CopyrightYearsAndAuthors) {
  // A reference to an integer counts as a year, but a reference to a double gives 0, as the cases
  // below show.
  const Value reference_to_integer = util::MakeReference(std::int64_t{2024});
  const Value reference_to_number = util::MakeReference(2024.0);
  // The flag adds the reserved sentence only for the boolean true, so yes and 1.0 add nothing. A
  // double year is truncated toward zero, so -0.5 gives 0 and 2024.9 gives 2024, and a large year
  // prints every integer digit instead of an exponent. Two years join with a dash, while three or
  // more, like authors, join with commas and a final &. An integer inside an Array also gives 0,
  // and an authors Array holding a non-text is dropped entirely.
  const std::vector<std::pair<Array, std::string>> cases = {
      {{"copyright"}, "© Copyright"},
      {{"copyright", nullptr, nullptr, "yes"}, "© Copyright"},
      {{"copyright", nullptr, nullptr, 1.0}, "© Copyright"},
      {{"copyright", nullptr, nullptr, true}, "© Copyright All rights reserved."},
      // Years: numbers, integers and Arrays of numbers.
      {{"copyright", 2024.0, "Ann"}, "© Copyright 2024. Ann."},
      {{"copyright", 2024.9}, "© Copyright 2024."},
      {{"copyright", -0.5}, "© Copyright 0."},
      {{"copyright", 1e20}, "© Copyright 100000000000000000000."},
      // Past the 64-bit integers every digit is still the number's own.
      {{"copyright", 0x1p63}, "© Copyright 9223372036854775808."},
      {{"copyright", 1e23}, "© Copyright 99999999999999991611392."},
      {{"copyright", Array{-1e23, 2.5e22}},
       "© Copyright -99999999999999991611392-24999999999999997902848."},
      {{"copyright", std::int64_t{2024}}, "© Copyright 2024."},
      {{"copyright", reference_to_integer}, "© Copyright 2024."},
      {{"copyright", Array{}}, "© Copyright"},
      {{"copyright", Array{2024.0}, Array{"Ann", "Bob"}}, "© Copyright 2024. Ann & Bob."},
      {{"copyright", Array{2019.0, 2024.0}, "Ann", true},
       "© Copyright 2019-2024. Ann. All rights reserved."},
      {{"copyright", Array{2019.0, 2020.0, 2024.0}, Array{"A", "B", "C"}, true},
       "© Copyright 2019, 2020 & 2024. A, B & C. All rights reserved."},
      {{"copyright", Array{2019.9, "x"}}, "© Copyright 2019-0."},
      // Inside an Array only numbers are years.
      {{"copyright", Array{std::int64_t{2019}, nullptr, 2024.0}}, "© Copyright 0, 0 & 2024."},
      // Any other kind of year is 0.
      {{"copyright", "2024", "Ann"}, "© Copyright 0. Ann."},
      {{"copyright", true}, "© Copyright 0."},
      {{"copyright", Dictionary{}}, "© Copyright 0."},
      {{"copyright", reference_to_number}, "© Copyright 0."},
      // Authors: a text, or a list or Array of texts only.
      {{"copyright", nullptr, Strings{"A", "B", "C", "D"}}, "© Copyright A, B, C & D."},
      {{"copyright", nullptr, Strings{}}, "© Copyright"},
      {{"copyright", nullptr, Array{"Ann"}}, "© Copyright Ann."},
      {{"copyright", nullptr, Array{"Ann", 1.0}}, "© Copyright"},
      {{"copyright", nullptr, 5.0}, "© Copyright"},
      {{"copyright", nullptr, ""}, "© Copyright"},
  };
  for (const auto& [entry, expected] : cases) EXPECT_EQ(CopyrightText(entry), expected) << expected;
}

TEST_F(LicensesTest, CopyrightDescriptionCarriesItsVariables) {
  // Each variable holds its part with a leading space and a trailing full stop, or is empty when
  // that part is absent.
  const Array badge = licenses.Copyright(2024.0, Value(), false);
  const Dictionary variables{{"year", " 2024."}, {"authors", ""}, {"all_rights_reserved", ""}};
  EXPECT_EQ(badge, (Array{"span",
                          Dictionary{{"class", "license copyright"},
                                     {"data_i18n", "copyriht"},
                                     {"data_i18n_variables", variables},
                                     {"title", "© Copyright 2024."}},
                          "© Copyright 2024."}));
  // Rendering writes the data_ keys as data- names and encodes the variables because their JSON
  // holds quotes.
  const auto components = NewComponents(testing::TestContainer());
  // The variables are JSON with double quotes, hence Base64.
  EXPECT_EQ(components->Set(ArrayList{badge}),
            "<span class=\"license copyright\" data-i18n=\"copyriht\" "
            "data-i18n-variables=\"eyJhbGxfcmlnaHRzX3Jlc2VydmVkIjoiIiwiYXV0aG9ycyI6IiIsInllYXIiOiIg"
            "MjAyNC4ifQ==\" title=\"© Copyright 2024.\">© Copyright 2024.</span>");
  // A null year leaves year empty, while one author and true fill the other two parts.
  EXPECT_EQ(
      util::Get<Dictionary>(licenses.Copyright(Value(), "A", true).at(1)).at("data_i18n_variables"),
      Value(Dictionary{
          {"year", ""}, {"authors", " A."}, {"all_rights_reserved", " All rights reserved."}}));
}

TEST_F(LicensesTest, TranslatedTexts) {
  const LicensesComponent translated = NewLicensesComponent(
      testing::TestContainer(Dictionary{{"copyright", "(c){year}{authors}{all_rights_reserved}"},
                                        {"all_rights_reserved", "Tous droits réservés."},
                                        {"cc_by_nc_sa_4", "CC BY-NC-SA 4.0"}}));
  // Placeholders are replaced with no spaces added, since each part already begins with its own
  // space.
  EXPECT_EQ(translated.Copyright(2024.0, "Ann", true).at(2),
            Value("(c) 2024. Ann. Tous droits réservés."));
  const Array cc = translated.CC_BY_NC_SA_4();
  EXPECT_EQ(util::Get<Dictionary>(cc.at(1)).at("title"), Value("CC BY-NC-SA 4.0"));
  // The translated name appears both as the link's title and as the text of its first child span.
  EXPECT_EQ(util::Get<ArrayList>(cc.at(2)).at(0).at(2), Value("CC BY-NC-SA 4.0"));
}

TEST_F(LicensesTest, RenderedBadges) {
  const auto components = NewComponents(testing::TestContainer());
  // GPLv3 renders as a link with a target attribute, a text span and an image component whose
  // single source is encoded.
  EXPECT_EQ(components->Set(ArrayList{licenses.GPLv3()}),
            "<a class=\"license gpl-v3\" href=\"https://www.gnu.org/licenses/gpl-3.0.txt\" "
            "target=\"_blank\" title=\"GPLv3\"><span class=\"text\">GPLv3</span>"
            "<span alt=\"GPLv3\" class=\"image\" data-i=\"0\" "
            "data-sources=\"WyJodHRwczovL3d3dy5nbnUub3JnL2dyYXBoaWNzL2dwbHYzLTg4eDMxLnBuZyJd\" "
            "data-status=\"unloaded\"><img /><span></span></span></a>");
  // With no translation known, the fallback text fills the title, the text span and the image alt.
  // The i18n attributes are copied onto the image as well.
  const std::string cc_text =
      "Creative Commons Attribution-NonCommertial-ShareAlike 4.0 International "
      "(CC-SA-NC-BY 4.0)";
  EXPECT_EQ(
      components->Set(ArrayList{licenses.CC_BY_NC_SA_4()}),
      "<a class=\"license cc-by-nc-sa-4\" data-i18n=\"cc_by_nc_sa_4\" "
      "data-i18n-without=\"true\" href=\"https://creativecommons.org/licenses/by-nc-sa/4.0/\" "
      "target=\"_blank\" title=\"" +
          cc_text + "\"><span class=\"text\">" + cc_text + "</span><span alt=\"" + cc_text +
          "\" class=\"image\" data-i=\"0\" data-i18n=\"cc_by_nc_sa_4\" "
          "data-i18n-without=\"true\" "
          "data-sources=\"WyJodHRwczovL2kuY3JlYXRpdmVjb21tb25zLm9yZy9sL2J5LW5jLXNhLzQuMC84OHgz"
          "MS5wbmciXQ==\" data-status=\"unloaded\"><img /><span></span></span></a>");
  // The unknown entry is skipped, so the output is the GPLv3 badge inside the licenses span.
  EXPECT_EQ(components->Set(ArrayList{components->LicensesBuild({{"gplv3"}, {"nope"}})}),
            "<span class=\"licenses\">" + components->Set(ArrayList{licenses.GPLv3()}) + "</span>");
}

}  // namespace
}  // namespace zel::html
