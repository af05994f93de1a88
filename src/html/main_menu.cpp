/*
 * Builds the main-menu description from a list of items. Each item becomes one list entry through
 * MenuEntry, in the given order. The entries are wrapped in a nav and a ul.
 * Components::CreateMainMenu forwards to this builder with zel's translations, and the "main_menu"
 * registry name calls it.
 */
#include "html/main_menu.hpp"

#include <optional>
#include <string>
#include <utility>

#include "html/components.hpp"
#include "util/lookup.hpp"

namespace zel::html {

namespace {

using util::Array;
using util::ArrayList;
using util::Dictionary;
using util::Value;

Array MenuEntry(const core::I18NInterface& i18n, const Value& item) {
  Dictionary attributes;
  std::string name;
  std::string label;
  if (const Array* parts = item.get_if<Array>()) {
    // The link is optional: when it is missing or not a text, there is no href.
    const std::optional<std::string> link = util::GetArgument<std::string>(*parts, 0);
    const std::string target =
        *util::GetArgument<std::string>(*parts, 1, util::GetPointer<std::string>("_self"));
    name = util::GetArgument<std::string>(*parts, 2).value_or("");
    const std::string preferred = util::GetArgument<std::string>(*parts, 3).value_or("");
    // The label is asked with the preferred key, then the name; the name is also passed as the
    // last argument.
    label = i18n.Get(util::Strings{preferred, name}, Value(), name);
    if (link) attributes["href"] = *link;
    attributes["target"] = target;
    if (!name.empty()) {
      attributes["data_i18n"] = name;
      attributes["data_i18n_without"] = true;
    }
    // An entry with neither a label nor a name gets no title.
    if (!label.empty() || !name.empty()) attributes["title"] = label;
  } else if (!item.is_null()) {
    // Any other non-null item is used as the href as it is; a null item gives an anchor with no
    // attributes.
    attributes["href"] = item;
  }
  // Both spans are always present; for a bare link the name and label stay empty.
  return Array{"li", Value(),
               ArrayList{Array{"a", std::move(attributes),
                               ArrayList{Array{"span", Dictionary{{"data_icon", name}}, ""},
                                         Array{"span", Dictionary{{"data_i18n", name}}, label}}}}};
}

}  // namespace

Array CreateMainMenu(const core::I18NInterface& i18n, const Array& items) {
  ArrayList entries;
  // Every item, null included, yields exactly one entry.
  entries.reserve(items.size());
  for (const Value& item : items) entries.push_back(MenuEntry(i18n, item));
  return Array{"nav", Dictionary{{"class", "main-menu"}},
               ArrayList{Array{"ul", Value(), std::move(entries)}}};
}

Array Components::CreateMainMenu(const Array& items) const {
  return html::CreateMainMenu(*zel.I18N, items);
}

}  // namespace zel::html
