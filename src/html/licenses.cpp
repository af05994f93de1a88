#include "html/licenses.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "util/lookup.hpp"
#include "util/text_form.hpp"

namespace zel::html {

namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Strings;
using util::Value;

// The address of the licence text and of its badge image; the next two are the same for the
// Creative Commons licence.
constexpr std::string_view kGPLv3Text = "https://www.gnu.org/licenses/gpl-3.0.txt";
constexpr std::string_view kGPLv3Badge = "https://www.gnu.org/graphics/gplv3-88x31.png";
constexpr std::string_view kCCDeed = "https://creativecommons.org/licenses/by-nc-sa/4.0/";
constexpr std::string_view kCCBadge = "https://i.creativecommons.org/l/by-nc-sa/4.0/88x31.png";

// "a", "a<pair>b", "a, b & c".
std::string JoinList(const Strings& items, std::string_view pair) {
  // Three or more items ignore pair: {"a", "b", "c"} gives "a, b & c", while two years with pair
  // "-" give "2019-2024".
  switch (items.size()) {
    case 0:
      return "";
    case 1:
      return items[0];
    case 2:
      return items[0] + std::string(pair) + items[1];
    default:
      break;
  }
  std::string joined = items[0];
  for (std::size_t i = 1; i + 1 < items.size(); ++i) joined += ", " + items[i];
  return joined + " & " + items.back();
}

// The integer part in full, every digit exact: past the range of a 64-bit
// integer the shortest text of a double would end in zeros that are not its
// digits (1e23 is 99999999999999991611392).
std::string IntegerPart(double number) {
  // Truncation drops the fraction toward zero: 2024.9 gives 2024, -1.5 gives -1.
  const double whole = std::trunc(number);
  // The range check comes before the cast, since converting a value outside int64 is undefined;
  // 2^63 itself is excluded because it does not fit.
  if (whole >= -0x1p63 && whole < 0x1p63) {
    return std::to_string(static_cast<std::int64_t>(whole));
  }
  // Infinity and NaN have no digits to write, so they take the shortest form.
  if (!std::isfinite(whole)) return util::FormatShortest(whole);
  // Enough for the largest double: 309 digits and a sign.
  char digits[320];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
  return std::string(digits, written.ptr);
}

std::string YearText(const Value& year) {
  if (year.is_null()) return "";
  // Each number gives its integer part and any other item gives "0": [2019.0, 2024.0] gives
  // "2019-2024", and three years give "2019, 2020 & 2024".
  if (const Array* years = year.get_if<Array>()) {
    Strings texts;
    for (const Value& item : *years) {
      const double* number = item.get_if<double>();
      texts.push_back(number != nullptr ? IntegerPart(*number) : "0");
    }
    return JoinList(texts, "-");
  }
  if (const double* number = year.get_if<double>()) return IntegerPart(*number);
  const Value* integer = &year;
  // A reference with a target is followed one step; one without a target falls back to year
  // itself, which then gives "0".
  if (const util::Reference* reference = year.get_if<util::Reference>();
      reference != nullptr && reference->target) {
    integer = reference->target.get();
  }
  if (const std::int64_t* value = integer->get_if<std::int64_t>()) return std::to_string(*value);
  return "0";
}

std::string AuthorsText(const Value& authors) {
  if (const std::string* text = authors.get_if<std::string>()) return *text;
  if (const Strings* list = authors.get_if<Strings>()) return JoinList(*list, " & ");
  // A single item that is not a text makes the whole result empty.
  const Array* array = authors.get_if<Array>();
  if (array == nullptr) return "";
  Strings names;
  for (const Value& item : *array) {
    const std::string* name = item.get_if<std::string>();
    if (name == nullptr) return "";
    names.push_back(*name);
  }
  return JoinList(names, " & ");
}

// " «text»." for a text that is not empty.
std::string Sentence(const std::string& text) {
  // "2024" becomes " 2024."; an empty text stays empty, so its placeholder adds no space.
  return text.empty() ? text : " " + text + ".";
}

Value Argument(const Array& arguments, std::size_t i) {
  // A missing argument is null, which YearText and AuthorsText turn into empty pieces.
  return util::GetArgument<Value>(arguments, i).value_or(Value());
}

std::map<std::string, LicensesComponent::LicenseFunction, std::less<>> LicenseRegistry() {
  return {
      {"gplv3", [](const LicensesComponent& self, const Array&) { return self.GPLv3(); }},
      {"cc_by_nc_sa_4",
       [](const LicensesComponent& self, const Array&) { return self.CC_BY_NC_SA_4(); }},
      {"copyright",
       [](const LicensesComponent& self, const Array& arguments) {
         // The third argument is optional and defaults to false.
         return self.Copyright(Argument(arguments, 0), Argument(arguments, 1),
                               *util::GetArgument<bool>(arguments, 2, util::GetPointer(false)));
       }},
  };
}

}  // namespace

LicensesComponent::LicensesComponent(core::ZelModel zel)
    : zel(std::move(zel)), items(LicenseRegistry()) {}

LicensesComponent NewLicensesComponent(core::ZelModel zel) {
  return LicensesComponent(std::move(zel));
}

Array LicensesComponent::Build(const Array& licenses) const {
  ArrayList blocks;
  for (const Value& license : licenses) {
    const Array* entry = license.get_if<Array>();
    // Entries that are not Arrays, or are empty, give no badge.
    if (entry == nullptr || entry->empty()) continue;
    const auto found = items.find(util::Get<std::string>(entry->front()));
    if (found == items.end()) continue;
    const Array arguments(entry->begin() + 1, entry->end());
    blocks.push_back(found->second(*this, arguments));
  }
  // An empty or fully skipped input still gives the span, with an empty list.
  return Array{"span", Dictionary{{"class", "licenses"}}, std::move(blocks)};
}

Array LicensesComponent::GPLv3() const {
  return Array{
      "a",
      Dictionary{{"class", "license gpl-v3"},
                 {"href", kGPLv3Text},
                 {"target", "_blank"},
                 {"title", "GPLv3"}},
      ArrayList{
          Array{"span", Dictionary{{"class", "text"}}, "GPLv3"},
          Array{"image",
                Dictionary{{"sources", Strings{std::string(kGPLv3Badge)}}, {"alt", "GPLv3"}}},
      },
  };
}

Array LicensesComponent::CC_BY_NC_SA_4() const {
  // One translated text fills the title, the visible span and the badge's alt.
  const std::string text = zel.I18N->Get(
      Strings{"Creative Commons Attribution-NonCommertial-ShareAlike 4.0 International "
              "(CC-SA-NC-BY 4.0)",
              "cc_by_nc_sa_4"},
      Value(), "");
  return Array{
      "a",
      Dictionary{{"class", "license cc-by-nc-sa-4"},
                 {"href", kCCDeed},
                 {"target", "_blank"},
                 {"data_i18n", "cc_by_nc_sa_4"},
                 {"data_i18n_without", true},
                 {"title", text}},
      ArrayList{
          Array{"span", Dictionary{{"class", "text"}}, text},
          Array{"image", Dictionary{{"sources", Strings{std::string(kCCBadge)}},
                                    {"data_i18n", "cc_by_nc_sa_4"},
                                    {"data_i18n_without", true},
                                    {"alt", text}}},
      },
  };
}

Array LicensesComponent::Copyright(const Value& year, const Value& authors,
                                   bool all_rights_reserved) const {
  // The year and authors are stored already in sentence form; all_rights_reserved stays empty
  // unless asked for.
  Dictionary variables{{"year", Sentence(YearText(year))},
                       {"authors", Sentence(AuthorsText(authors))},
                       {"all_rights_reserved", ""}};
  if (all_rights_reserved) {
    // The leading space joins the phrase to the sentence before it.
    variables["all_rights_reserved"] =
        " " + zel.I18N->Get(Strings{"All rights reserved.", "all_rights_reserved"}, Value(), "");
  }
  const std::string text = zel.I18N->Get(
      Strings{"© Copyright{year}{authors}{all_rights_reserved}", "copyright"}, variables, "");
  // The page script knows this badge by the key "copyriht", spelled so.
  return Array{"span",
               Dictionary{{"class", "license copyright"},
                          {"data_i18n", "copyriht"},
                          {"data_i18n_variables", variables},
                          {"title", text}},
               text};
}

}  // namespace zel::html
