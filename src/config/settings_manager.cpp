/*
 * Builds the configuration store. The constructor walks each settings key and then each secrets
 * key, merging every dictionary a walk loads into a copy of settings_ or secrets_; the copy
 * replaces the store once the walk ends. Each key is fetched through Get, so a document read
 * earlier can name the files of a later key. Lookups search five sources in a fixed order, and
 * every file a walk names is listed once.
 */
#include "config/settings_manager.hpp"

#include <algorithm>

#include "config/json_loader.hpp"
#include "util/lookup.hpp"
#include "util/text.hpp"

namespace zel::config {

namespace {

constexpr std::string_view kHeader = "Zel";

}  // namespace

const util::Dictionary& default_settings() {
  // Built on first call and shared by every manager; Get reads it as the last source.
  static const util::Dictionary defaults{
      {"default_settings_files",
       util::Array{"/Public/json/Zel.settings.json", "/JSON/Zel.settings.json",
                   "/Public/json/Zel.srv.settings.json", "/JSON/Zel.srv.settings.json",
                   "Zel.srv.settings.json"}},
      {"default_secrets_files",
       util::Array{"/Public/json/Zel.secrets.json", "/JSON/Zel.secrets.json",
                   "/Public/json/Zel.srv.secrets.json", "/JSON/Zel.srv.secrets.json",
                   "Zel.srv.secrets.json"}},
  };
  return defaults;
}

SettingsManager::SettingsManager(core::ZelModel zel, const util::Value& inputs,
                                 JSONWalkObserver* observer)
    : zel(std::move(zel)),
      inputs_(util::GetDictionary(inputs, true)),
      settings_(util::Dictionary{}),
      secrets_(util::Dictionary{}),
      observer_(observer) {
  for (const std::string& key : kSettingsDocumentKeys) {
    // Get already sees the settings read so far, so a file read for "default_settings_files" can
    // supply "settings_files".
    Add(Get(key, nullptr), true, kHeader, JSONSource{"", {key}});
  }
  for (const std::string& key : kSecretsDocumentKeys) {
    AddSecrets(Get(key, nullptr), true, kHeader, JSONSource{"", {key}});
  }
  // Only the constructor's walks report to the observer, so the caller's observer need not outlive
  // construction.
  observer_ = nullptr;
}

util::Value SettingsManager::Get(const util::Value& keys, const util::Value& inputs,
                                 const std::optional<util::Value>& fallback) const {
  static const util::Value defaults(default_settings());
  // The first source holding a key wins: the caller's inputs override secrets, which override
  // constructor inputs, then settings, then defaults.
  const util::Value sources(util::Array{inputs, secrets_, inputs_, settings_, defaults});
  return util::GetValue<util::Value>(keys, sources, fallback);
}

const util::Strings& SettingsManager::ConfigurationFiles() const {
  return configuration_files_;
}

void SettingsManager::Add(const util::Value& inputs, bool overwrite, std::string_view header,
                          const JSONSource& named_at) {
  AddTo(settings_, inputs, overwrite, header, named_at);
}

void SettingsManager::AddSecrets(const util::Value& inputs, bool overwrite, std::string_view header,
                                 const JSONSource& named_at) {
  AddTo(secrets_, inputs, overwrite, header, named_at);
}

void SettingsManager::AddTo(util::Value& store, const util::Value& inputs, bool overwrite,
                            std::string_view header, const JSONSource& named_at) {
  // Without a request nothing is loaded or recorded, and store keeps its value.
  if (!zel.Request) return;
  util::Dictionary merged = util::Get<util::Dictionary>(store);
  const auto merge = [&](const util::Value& document) {
    for (const auto& [key, value] : util::Get<util::Dictionary>(document)) {
      if (util::IsZelKey(util::Value(key), header)) continue;
      // With overwrite a later document replaces an earlier value; without it, the value already
      // present (even from store) is kept.
      if (overwrite || !merged.contains(key)) merged.insert_or_assign(key, value);
    }
  };
  // Every file named here is recorded, read well or not, so that no route
  // serves a settings or secrets file even when it is broken.
  const auto record = [this](const std::string& file) {
    if (std::find(configuration_files_.begin(), configuration_files_.end(), file) ==
        configuration_files_.end()) {
      configuration_files_.push_back(file);
    }
  };
  LoadJSONDocuments(*zel.Request, inputs, merge, true, record, observer_, named_at);
  store = util::Value(std::move(merged));
}

std::shared_ptr<SettingsManager> NewSettingsManager(core::ZelModel zel, const util::Value& inputs) {
  return std::make_shared<SettingsManager>(std::move(zel), inputs);
}

}  // namespace zel::config
