// One application: the attributes every page of it can use (name, links,
// logos, language, authors, scripts, styles, licences and menu already
// rendered as HTML), its routes table and the directories searched for its
// files. Built once at start-up and only read afterwards.
#pragma once

#include <memory>
#include <string>

#include "core/routes_interface.hpp"
#include "core/setting_keys.hpp"
#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::web {

// The settings of an application, read from its definition alone.
struct ApplicationSettings {
  using Kind = core::SettingKind;
  // Texts, each stored under the attribute of its name.
  core::Setting git{{"application_git", "git"}, Kind::Text};
  core::Setting project{{"application_name", "name", "project"}, Kind::Text};
  core::Setting web{
      {"application_link", "application_url", "application_web", "link", "url", "web"}, Kind::Text};
  core::Setting logo{{"application_logo", "logo"}, Kind::Text};
  core::Setting logo_light{{"application_logo_light", "logo_light", "application_logo", "logo"},
                           Kind::Text};
  core::Setting logo_dark{{"application_logo_dark", "logo_dark", "application_logo", "logo"},
                          Kind::Text};
  core::Setting snake{{"application_snake", "snake"}, Kind::Text};
  core::Setting charset{{"charset"}, Kind::Text};
  // The language the pages are written in, for <html lang>.
  core::Setting language{{"application_language", "language"}, Kind::Text};
  // Name lists.
  core::Setting classes{{"application_class", "class"}, Kind::Texts};
  core::Setting authors{{"application_authors", "application_author", "authors", "author"},
                        Kind::Texts};
  core::Setting scripts{{"application_scripts", "application_script", "scripts", "script"},
                        Kind::Texts};
  core::Setting styles{{"application_styles", "application_style", "styles", "style"}, Kind::Texts};
  core::Setting dictionaries{
      {"application_dictionaries", "application_dictionary", "dictionaries", "dictionary"},
      Kind::Texts};
  core::Setting paths{{"path", "paths"}, Kind::Texts};
  // Rendered once, at start-up.
  core::Setting licenses{{"application_licenses", "application_license", "licenses", "license"},
                         Kind::List};
  core::Setting menu{{"application_menu", "menu"}, Kind::List};

  core::SettingList All() const {
    return {git,     project, web,     logo,   logo_light,   logo_dark, snake,    charset, language,
            classes, authors, scripts, styles, dictionaries, paths,     licenses, menu};
  }
};
inline const ApplicationSettings kApplicationSettings;

struct ApplicationModel {
  core::ZelModel zel;
  util::Dictionary Attributes;
  std::shared_ptr<const core::RoutesInterface> Routes;
  util::Strings Paths;

  // A copy a request may add to freely.
  util::Dictionary GetAttributes() const { return Attributes; }
};

// The class text: classes joined by spaces, with "zel" appended when absent.
std::string SetClasses(util::Strings classes);

ApplicationModel NewApplicationModel(core::ZelModel zel,
                                     std::shared_ptr<const core::RoutesInterface> routes,
                                     const util::Value& inputs);

}  // namespace zel::web
