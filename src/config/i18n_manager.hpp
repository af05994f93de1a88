// The translations manager: the texts of the user interface by language.
// Callers pass the fallback text first and the translation key after it, so
// everything works without any translation file:
//
//   i18n->GetRaw(Array{"All rights reserved.", "all_rights_reserved"}, "");
//   i18n->Get(Array{"Title: {name}", "title"}, Dictionary{{"name", "Ann"}}, "");
//
// Translation files are named by the settings "default_i18n_files",
// "default_i18n", "i18n_files" and "i18n", read in that order, later ones
// winning. Read-only once built, so safe on any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/i18n_interface.hpp"
#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::config {

// The settings naming translation documents, in the order they are read.
// Each takes anything a configuration walk takes (LoadJSONDocuments).
inline const util::Strings kI18NDocumentKeys = {"default_i18n_files", "default_i18n", "i18n_files",
                                                "i18n"};

class I18NManager : public core::I18NInterface {
 public:
  // inputs is accepted for symmetry with the other managers and not used.
  I18NManager(core::ZelModel zel, const util::Value& inputs);

  // The translation of the first key of texts found in the selected
  // language, then the default one, then any other; a translation that is
  // neither a string nor an Array of strings gives fallback. Without one:
  // the first string of texts, else fallback.
  std::string GetRaw(const util::Value& texts, std::string_view fallback) const override;
  // GetRaw with its "{name}" variables filled from inputs (unless null).
  std::string Get(const util::Value& texts, const util::Value& inputs,
                  std::string_view fallback) const override;

  const core::ZelModel zel;
  const std::string default_language = "english";
  const std::string language_selected = "english";

 private:
  // Merges the languages of every Dictionary that inputs names, skipping the
  // reserved keys of header; a language that is not a Dictionary is ignored.
  void Add(const util::Value& inputs, bool overwrite, std::string_view header);

  std::map<std::string, util::Dictionary, std::less<>> sentences_;
};

std::shared_ptr<I18NManager> NewI18NManager(core::ZelModel zel, const util::Value& inputs);

}  // namespace zel::config
