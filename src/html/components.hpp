// The element builder: HTML from element descriptions, and the registry of
// larger components (lazy image, licence badges, main menu) that a
// description may name instead of an HTML tag.
//
//   auto components = NewComponents(zel);   // zel holds Attributes and I18N
//   components->Set(ArrayList{Array{"p", Dictionary{{"class", "x"}}, "Hi"}, Array{"br"}})
//       == "<p class=\"x\">Hi</p><br />"
//
// A description (ComponentItem) is [tag, attributes, children]. children is
// null, one nested description (an Array), several (an ArrayList), or
// anything else written as unescaped text. A registry name with the
// attribute "built" is written as a plain element. Immutable once built;
// safe on any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "core/zel_model.hpp"
#include "html/licenses.hpp"
#include "util/value.hpp"

namespace zel::html {

class Components : public core::ComponentsInterface {
 public:
  // Takes the builder as an argument instead of capturing it, so the
  // registry can never call into a builder that no longer exists.
  using ComponentFunction =
      std::function<util::Value(const Components& self, const util::Array& arguments)>;

  explicit Components(core::ZelModel zel);

  util::Array CreateMainMenu(const util::Array& items) const override;
  // ["span", {..., "class": "image «classes»", "data_sources": [...]}, [["img"], ["span"]]]
  // for a Dictionary (or an Array of them, or a list of source texts).
  util::Array Image(const util::Value& inputs) const override;
  util::Array LicensesBuild(const util::ArrayList& licenses) const override;
  std::string Set(const util::ArrayList& items) const override;

  const core::ZelModel zel;
  const util::Strings autoclosed;
  const std::map<std::string, ComponentFunction, std::less<>> items;
  const LicensesComponent Licenses;

 private:
  void Render(const util::Array& item, std::string& html) const;
};

std::shared_ptr<Components> NewComponents(core::ZelModel zel);

// (tag, attributes, children) of a description; missing parts are "" or null.
std::tuple<std::string, util::Value, util::Value> GetItem(const util::Array& item);
void AttributesRemove(util::Dictionary& attributes, const util::Strings& keys);

}  // namespace zel::html
