/*
 * Holds the translations per language in sentences_. They are filled once at construction from the
 * documents the settings name and only read afterwards. Add walks each named value through the
 * path driver's LoadJSON and merges its per-language Dictionaries. GetRaw searches the languages
 * in a fixed order of preference, and Get then fills in variables.
 */
#include "config/i18n_manager.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "util/lookup.hpp"
#include "util/text.hpp"

namespace zel::config {

namespace {

// A translation as text: a string, or an Array of strings joined.
std::optional<std::string> TranslationText(const util::Value& translation) {
  if (const std::string* text = translation.get_if<std::string>()) return *text;
  const util::Array* parts = translation.get_if<util::Array>();
  if (parts == nullptr) return std::nullopt;
  // An Array such as ["Hello, ", "world"] joins to "Hello, world"; a single element that is not a
  // string voids the whole translation.
  std::string joined;
  for (const util::Value& part : *parts) {
    const std::string* text = part.get_if<std::string>();
    if (text == nullptr) return std::nullopt;
    joined += *text;
  }
  return joined;
}

}  // namespace

I18NManager::I18NManager(core::ZelModel zel, const util::Value& /*inputs*/) : zel(std::move(zel)) {
  // Without settings nothing names a file, so sentences_ stays empty and every lookup falls back.
  if (!this->zel.Settings) return;
  for (const std::string& key : kI18NDocumentKeys) {
    // The keys are read in turn with overwrite on, so a text from "i18n" replaces the same key
    // from "default_i18n_files".
    Add(this->zel.Settings->Get(key, nullptr), true, "Zel");
  }
}

void I18NManager::Add(const util::Value& inputs, bool overwrite, std::string_view header) {
  if (!zel.Request) return;
  const auto merge = [&](const util::Value& document) {
    for (const auto& [language, value] : util::Get<util::Dictionary>(document)) {
      const util::Dictionary* texts = value.get_if<util::Dictionary>();
      if (texts == nullptr) continue;
      util::Dictionary& known = sentences_[language];
      for (const auto& [key, text] : *texts) {
        // Skips the keys that util::IsZelKey reserves under header ("Zel" here), so they never
        // become texts.
        if (util::IsZelKey(util::Value(key), header)) continue;
        if (overwrite || !known.contains(key)) known.insert_or_assign(key, text);
      }
    }
  };
  zel.Request->LoadJSON(inputs, merge, true);
}

std::string I18NManager::GetRaw(const util::Value& texts, std::string_view fallback) const {
  const util::Strings keys = util::GetKeys(texts);
  if (!keys.empty()) {
    // The selected and default languages come first, then every loaded language in map order; with
    // both set to "english", the tried list drops the repeat.
    std::vector<std::string_view> languages{language_selected, default_language};
    for (const auto& [language, unused] : sentences_) languages.push_back(language);
    std::vector<std::string_view> tried;
    for (std::string_view language : languages) {
      if (std::find(tried.begin(), tried.end(), language) != tried.end()) continue;
      tried.push_back(language);
      const auto found_language = sentences_.find(language);
      if (found_language == sentences_.end()) continue;
      for (const std::string& key : keys) {
        const auto found = found_language->second.find(key);
        if (found == found_language->second.end()) continue;
        // The first key found wins even when its translation is malformed: fallback is returned,
        // and no later key or language is tried.
        return TranslationText(found->second).value_or(std::string(fallback));
      }
    }
  }
  const util::Strings strings = util::GetStrings(texts);
  return strings.empty() ? std::string(fallback) : strings.front();
}

std::string I18NManager::Get(const util::Value& texts, const util::Value& inputs,
                             std::string_view fallback) const {
  std::string text = GetRaw(texts, fallback);
  // A null inputs skips substitution, so any "{name}" stays as written.
  if (inputs.is_null()) return text;
  return util::StringVariables(text, inputs);
}

std::shared_ptr<I18NManager> NewI18NManager(core::ZelModel zel, const util::Value& inputs) {
  return std::make_shared<I18NManager>(std::move(zel), inputs);
}

}  // namespace zel::config
