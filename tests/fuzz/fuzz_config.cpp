// Configuration loading: the input is JSON text given as the "settings" of
// the settings manager. Everything built from settings is then built from it
// in start-up order (translations, attributes, components with their menus
// and licence badges, applications with their routes) and one request is
// dispatched through the result. The path driver here has no files at all:
// a string that is not JSON is taken for a path and reads as empty, so the
// fuzzer exercises the loading rules and never the machine's file system.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/i18n_manager.hpp"
#include "config/json_loader.hpp"
#include "config/settings_manager.hpp"
#include "html/attributes.hpp"
#include "html/components.hpp"
#include "nuvel/nuvel.hpp"
#include "web/applications_manager.hpp"
#include "web/request_model.hpp"

namespace {

using zel::util::Array;
using zel::util::Dictionary;
using zel::util::Value;

class NoFiles final : public zel::core::URLPathInterface {
 public:
  std::string FixPath(std::string_view path) const override { return std::string(path); }
  std::string GetAbsolutePath(std::string_view path, const zel::util::Strings&) const override {
    return std::string(path);
  }
  void Refresh() const override {}
  std::optional<zel::platform::FileIdentity> StatPath(std::string_view, bool,
                                                      bool*) const override {
    return std::nullopt;
  }
  std::uint64_t LookupGeneration() const override { return 0; }
  FoundPath FindPath(std::string_view path, const zel::util::Strings&, std::string_view,
                     bool) const override {
    return {std::string(path), std::nullopt};
  }
  std::string GetSlash() const override { return "/"; }
  zel::util::Bytes LoadBinaryFile(std::string_view) const override { return {}; }
  std::string LoadFile(std::string_view) const override { return ""; }
  void LoadJSON(const Value& inputs, const std::function<void(const Value&)>& callback,
                bool only_dictionaries) const override {
    zel::config::LoadJSONDocuments(*this, inputs, callback, only_dictionaries);
  }
};

std::shared_ptr<const zel::nuvel::Nuvel> Converter() {
  static const auto converter = std::make_shared<const zel::nuvel::Nuvel>(zel::nuvel::NewNuvel());
  return converter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Value inputs(Dictionary{{"settings", Value(text)}});

  zel::core::ZelModel zel;
  zel.Request = std::make_shared<const NoFiles>();
  zel.Settings = zel::config::NewSettingsManager(zel, inputs);
  zel.I18N = zel::config::NewI18NManager(zel, inputs);
  zel.Attributes = zel::html::NewAttributes(zel, zel::html::kWithoutValues, zel::html::kNormals);
  zel.Components = zel::html::NewComponents(zel);
  zel.Nuvel = Converter();
  const auto applications = zel::web::NewApplicationsManager(zel);
  zel.Applications = applications;

  zel.Settings->Get(Value(zel::util::Strings{"http_port", "port"}), Value(), Value(38080.0));
  zel.I18N->Get(Array{"Title: {name}", "title"}, Dictionary{{"name", "Ann"}}, "");
  for (const char* target : {"/", "/index.md"}) {
    applications->Go(zel::web::NewRequestModel("GET", "localhost", target));
  }
  return 0;
}
