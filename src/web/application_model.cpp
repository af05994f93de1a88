/*
 * Builds one application's model from its definition by looking up each setting under its list of
 * keys in inputs. Most results become string attributes. Texts are stored as found, name lists are
 * joined or JSON encoded, and each logo is also stored encoded as a one-entry source list.
 * Licences and menu are rendered to HTML once, through the components when they exist. The paths,
 * routes and model are kept beside the attributes.
 */
#include "web/application_model.hpp"

#include <algorithm>

#include "util/base64.hpp"
#include "util/lookup.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"

namespace zel::web {

namespace {

struct TextAttribute {
  const char* name;
  const core::Setting& setting;
};

// Each entry becomes an attribute of that name holding the setting's text. The logo loop below
// reads three of them back by name, so those must stay in this table.
const TextAttribute kTextAttributes[] = {
    {"git", kApplicationSettings.git},
    {"project", kApplicationSettings.project},
    {"web", kApplicationSettings.web},
    {"logo", kApplicationSettings.logo},
    {"logo_light", kApplicationSettings.logo_light},
    {"logo_dark", kApplicationSettings.logo_dark},
    {"snake", kApplicationSettings.snake},
};

util::Strings Names(const util::Value& inputs, const core::Setting& setting) {
  return util::GetStringsFilled(util::GetValue<util::Value>(util::Value(setting.keys), inputs));
}

std::string JoinAuthors(const util::Strings& authors) {
  if (authors.empty()) return "";
  std::string text = authors.front();
  for (std::size_t i = 1; i < authors.size(); ++i) {
    // The last author is joined with " & " and earlier ones with ", ". So {"A", "B", "C"} gives
    // "A, B & C", and a single author stays alone.
    text += (i + 1 == authors.size() ? " & " : ", ") + authors[i];
  }
  return text;
}

}  // namespace

std::string SetClasses(util::Strings classes) {
  // "zel" is appended only when absent, so it appears once. For example, {"dark"} gives "dark
  // zel".
  if (std::find(classes.begin(), classes.end(), "zel") == classes.end()) classes.push_back("zel");
  std::string text;
  for (const std::string& name : classes) text += (text.empty() ? "" : " ") + name;
  return text;
}

ApplicationModel NewApplicationModel(core::ZelModel zel,
                                     std::shared_ptr<const core::RoutesInterface> routes,
                                     const util::Value& inputs) {
  ApplicationModel application;
  util::Dictionary& attributes = application.Attributes;

  util::ArrayList licenses;
  if (const auto* found =
          util::GetValue<util::Value>(util::Value(kApplicationSettings.licenses.keys), inputs)
              .get_if<util::Array>()) {
    for (const util::Value& license : *found) {
      const util::Array* description = license.get_if<util::Array>();
      // A licence entry that is not an Array keeps its place as an empty description, so positions
      // match the input list.
      licenses.push_back(description ? *description : util::Array{});
    }
  }
  attributes.insert_or_assign("licenses", licenses);

  util::Array menu;
  if (const auto* found =
          util::GetValue<util::Value>(util::Value(kApplicationSettings.menu.keys), inputs)
              .get_if<util::Array>()) {
    menu = *found;
  }
  attributes.insert_or_assign("menu", menu);

  for (const TextAttribute& attribute : kTextAttributes) {
    attributes.insert_or_assign(
        attribute.name, util::GetValue<std::string>(util::Value(attribute.setting.keys), inputs));
  }
  for (const char* logo : {"logo", "logo_light", "logo_dark"}) {
    attributes.insert_or_assign(std::string(logo) + "_sources",
                                util::VariablesEncode(util::Value(
                                    util::Strings{*attributes.at(logo).get_if<std::string>()})));
  }
  attributes.insert_or_assign(
      "charset", util::GetValue<std::string>(util::Value(kApplicationSettings.charset.keys), inputs,
                                             std::string("utf-8")));
  // The language the pages are written in, for <html lang>: a page's own
  // "language" option replaces it, since options are copied in last.
  attributes.insert_or_assign(
      "language", util::GetValue<std::string>(util::Value(kApplicationSettings.language.keys),
                                              inputs, std::string("en")));

  attributes.insert_or_assign("class", SetClasses(Names(inputs, kApplicationSettings.classes)));
  attributes.insert_or_assign("authors", JoinAuthors(Names(inputs, kApplicationSettings.authors)));
  attributes.insert_or_assign(
      "scripts", util::JSONEncode(util::Value(Names(inputs, kApplicationSettings.scripts))));
  attributes.insert_or_assign(
      "styles", util::JSONEncode(util::Value(Names(inputs, kApplicationSettings.styles))));
  attributes.insert_or_assign(
      "dictionaries",
      util::JSONEncode(util::Value(Names(inputs, kApplicationSettings.dictionaries))));

  std::string licenses_html;
  std::string menu_html;
  // Without components both HTML attributes are still set, as empty strings, so pages always find
  // the keys.
  if (zel.Components) {
    licenses_html = zel.Components->Set(util::ArrayList{zel.Components->LicensesBuild(licenses)});
    menu_html = zel.Components->Set(util::ArrayList{zel.Components->CreateMainMenu(menu)});
  }
  attributes.insert_or_assign("licenses_html", licenses_html);
  attributes.insert_or_assign("menu_html", menu_html);

  application.Paths = util::GetStrings(
      util::GetValue<util::Value>(util::Value(kApplicationSettings.paths.keys), inputs));
  application.Routes = std::move(routes);
  application.zel = std::move(zel);
  return application;
}

}  // namespace zel::web
