// The settings manager: the one place where configuration is looked up. It
// reads the settings and secrets files while it is built and answers every
// lookup from, in this order: the caller's inputs, the secrets, its own
// constructor inputs, the settings, the built-in defaults.
//
//   auto settings = NewSettingsManager(zel, nullptr);
//   Value port = settings->Get(Strings{"http_port", "port"}, nullptr, Value(8080.0));
//
// A present key whose value is null gives null, not the default. Files that
// cannot be read or parsed contribute nothing. Read-only once built, so safe
// on any thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "config/json_loader.hpp"
#include "core/settings_interface.hpp"
#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::config {

// "default_settings_files" and "default_secrets_files": the default files,
// each an Array of five paths in the order they are read.
const util::Dictionary& default_settings();

// The keys naming settings documents, and those naming secrets documents,
// in the order they are read. Each takes anything a configuration walk
// takes (LoadJSONDocuments).
inline const util::Strings kSettingsDocumentKeys = {"default_settings_files", "default_settings",
                                                    "settings_files", "settings"};
inline const util::Strings kSecretsDocumentKeys = {"default_secrets_files", "default_secrets",
                                                   "secrets_files", "secrets"};

class SettingsManager : public core::SettingsInterface {
 public:
  // Reads "default_settings_files", "default_settings", "settings_files",
  // "settings", then the four secrets keys the same way, each looked up on
  // what was read before it. observer, when given, follows every walk; each
  // starts at the place {"", {key}}.
  SettingsManager(core::ZelModel zel, const util::Value& inputs,
                  JSONWalkObserver* observer = nullptr);

  util::Value Get(const util::Value& keys, const util::Value& inputs,
                  const std::optional<util::Value>& fallback = std::nullopt) const override;
  const util::Strings& ConfigurationFiles() const override;

  const core::ZelModel zel;

 private:
  // Merges every Dictionary that inputs names into store, skipping the
  // reserved keys of header.
  void Add(const util::Value& inputs, bool overwrite, std::string_view header,
           const JSONSource& named_at = {});
  void AddSecrets(const util::Value& inputs, bool overwrite, std::string_view header,
                  const JSONSource& named_at = {});
  void AddTo(util::Value& store, const util::Value& inputs, bool overwrite, std::string_view header,
             const JSONSource& named_at);

  util::Value inputs_;    // Dictionary
  util::Value settings_;  // Dictionary
  util::Value secrets_;   // Dictionary
  util::Strings configuration_files_;
  // Only while it is built: the caller's observer need not outlive that.
  JSONWalkObserver* observer_;
};

std::shared_ptr<SettingsManager> NewSettingsManager(core::ZelModel zel, const util::Value& inputs);

}  // namespace zel::config
