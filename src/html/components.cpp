/*
 * Turns element descriptions into HTML text and maps a few names to builder functions that produce
 * further descriptions. Render is the single recursive path: a tag found in the registry, without
 * a "built" attribute, is handed to its function, and the returned description is rendered in
 * turn. Any other tag is written as an element. Its attributes are formatted by zel's attribute
 * builder, and its children are rendered recursively. Image and the licence component only return
 * descriptions, so their output reaches HTML through the same Render path.
 */
#include "html/components.hpp"

#include <algorithm>
#include <utility>

#include "html/attributes.hpp"
#include "util/lookup.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"

namespace zel::html {

namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Strings;
using util::Value;

// A call with no arguments gives a null Value instead of reading past the end.
Value FirstArgument(const Array& arguments) {
  return arguments.empty() ? Value() : arguments.front();
}

// Each call builds a new map; these three names are the only tags Render hands to a function.
std::map<std::string, Components::ComponentFunction, std::less<>> ComponentRegistry() {
  return {
      {"image", [](const Components& self,
                   const Array& arguments) { return Value(self.Image(FirstArgument(arguments))); }},
      {"licenses", [](const Components& self,
                      const Array& arguments) { return Value(self.Licenses.Build(arguments)); }},
      {"main_menu", [](const Components& self,
                       const Array& arguments) { return Value(self.CreateMainMenu(arguments)); }},
  };
}

}  // namespace

// The parameter is copied, not moved, into the member, so it still holds its value when the
// licence component is built from it.
Components::Components(core::ZelModel zel)
    : zel(zel),
      autoclosed{"img", "hr", "br"},
      items(ComponentRegistry()),
      Licenses(NewLicensesComponent(zel)) {}

std::shared_ptr<Components> NewComponents(core::ZelModel zel) {
  return std::make_shared<Components>(std::move(zel));
}

std::tuple<std::string, Value, Value> GetItem(const Array& item) {
  const auto part = [&item](std::size_t i) { return i < item.size() ? item[i] : Value(); };
  return {util::Get<std::string>(part(0)), part(1), part(2)};
}

void AttributesRemove(Dictionary& attributes, const Strings& keys) {
  for (const std::string& key : keys) attributes.erase(key);
}

// Items are rendered in order into one string; an empty list gives an empty string.
std::string Components::Set(const ArrayList& items) const {
  std::string html;
  for (const Array& item : items) Render(item, html);
  return html;
}

void Components::Render(const Array& item, std::string& html) const {
  const auto [tag, attributes, children] = GetItem(item);
  // "built" lets a description use a registry name as a plain tag.
  if (const auto component = items.find(tag);
      component != items.end() &&
      (attributes.is_null() || !util::GetDictionary(attributes, false).contains("built"))) {
    // An Array of attributes is the argument list as it is; anything else, a Dictionary or null,
    // becomes the only argument, so ["image", {"src": ...}] reaches Image as its first argument.
    const Array* arguments = attributes.get_if<Array>();
    const Value result = component->second(*this, arguments ? *arguments : Array{attributes});
    // A returned description is rendered again, so a function may return another registry name; a
    // result that is neither an Array nor a text adds nothing.
    if (const Array* element = result.get_if<Array>()) {
      Render(*element, html);
    } else if (const std::string* text = result.get_if<std::string>()) {
      html += *text;
    }
    return;
  }
  html += '<';
  html += tag;
  html += zel.Attributes->Create(attributes, Value(), "build");
  // A self-closing tag ignores its children.
  if (std::find(autoclosed.begin(), autoclosed.end(), tag) != autoclosed.end()) {
    html += " />";
    return;
  }
  html += '>';
  if (const ArrayList* list = children.get_if<ArrayList>()) {
    for (const Array& child : *list) Render(child, html);
  } else if (const Array* child = children.get_if<Array>()) {
    Render(*child, html);
  } else if (!children.is_null()) {
    html += util::ToString(children);
  }
  html += "</";
  html += tag;
  html += '>';
}

Array Components::Image(const Value& inputs) const {
  // A plain list of texts is read as the sources; anything else is read as a Dictionary.
  Dictionary attributes = inputs.get_if<Strings>() != nullptr ? Dictionary{{"sources", inputs}}
                                                              : util::GetDictionary(inputs, false);
  const Value given(attributes);
  // The sources may be given under any of these five names.
  Strings sources = util::GetStrings(
      util::GetValue<Value>(Strings{"images", "sources", "image", "source", "src"}, given));
  const Value classes = util::GetValue<Value>(Strings{"class", "classes"}, given);
  // Removing the class, status and source keys leaves only the values set below; every other
  // attribute passes through to the outer span.
  AttributesRemove(attributes, {"class", "classes", "status", "data_status", "data_i",
                                "data_sources", "images", "sources", "image", "source", "src"});
  // "image" always comes first, so {"class": "big"} gives "image big".
  attributes["class"] = JoinClasses(Array{"image", classes});
  attributes["data_status"] = "unloaded";
  attributes["data_sources"] = std::move(sources);
  // The element starts unloaded, at the first source.
  attributes["data_i"] = std::int64_t{0};
  return Array{"span", std::move(attributes), ArrayList{Array{"img"}, Array{"span"}}};
}

Array Components::LicensesBuild(const ArrayList& licenses) const {
  // The list is copied into an Array because Build takes an Array of entries.
  return Licenses.Build(Array(licenses.begin(), licenses.end()));
}

}  // namespace zel::html
