// A container for the HTML builders' tests: the real attribute builder and a
// small translations manager that knows English only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/zel_model.hpp"
#include "html/attributes.hpp"
#include "util/lookup.hpp"
#include "util/text.hpp"

namespace zel::html::testing {

// Mirrors the lookup rules of the translations manager for one language: the
// first key of texts that has a text, else the first string of texts, else
// the fallback; variables filled only when inputs is not null.
class FakeI18N : public core::I18NInterface {
 public:
  explicit FakeI18N(util::Dictionary texts) : texts_(std::move(texts)) {}

  std::string GetRaw(const util::Value& texts, std::string_view fallback) const override {
    for (const std::string& key : util::GetKeys(texts)) {
      if (auto found = texts_.find(key); found != texts_.end()) {
        return util::Get<std::string>(found->second);
      }
    }
    const util::Strings strings = util::GetStrings(texts);
    return strings.empty() ? std::string(fallback) : strings.front();
  }
  std::string Get(const util::Value& texts, const util::Value& inputs,
                  std::string_view fallback) const override {
    std::string text = GetRaw(texts, fallback);
    return inputs.is_null() ? text : util::StringVariables(text, inputs);
  }

 private:
  util::Dictionary texts_;
};

inline core::ZelModel TestContainer(util::Dictionary translations = {}) {
  core::ZelModel zel;
  zel.I18N = std::make_shared<FakeI18N>(std::move(translations));
  zel.Attributes = NewAttributes(zel, kWithoutValues, kNormals);
  return zel;
}

}  // namespace zel::html::testing
