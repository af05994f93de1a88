// The attribute builder: the attribute text of an HTML start tag, made from a
// Dictionary of names and values.
//
//   auto attributes = NewAttributes(zel, kWithoutValues, kNormals);
//   attributes->Create(Dictionary{{"data_i18n", "menu"}, {"onClick", "go()"}}, nullptr, "build")
//       == " data-i18n=\"menu\" data-onclick=\"go()\""
//   JoinClasses({"a  b", Strings{"b", "c"}}) == "a b c"
//
// Names become lower-case and dash-separated, and names that are not ordinary
// HTML attributes move into the "data-" space. Values are not escaped: a
// value holding a double quote is written Base64 encoded instead, so no
// value can end the attribute early. The attributes of one Dictionary come in
// name order. Immutable once built; safe on any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::html {

// Attributes that keep a value even when it is null ("disabled=\"null\"").
inline const util::Strings kWithoutValues{"disabled", "readonly"};
// Attributes written under their own name, never moved into "data-".
inline const util::Strings kNormals{"src",  "class", "title", "id",   "alt",      "target",
                                    "href", "style", "lang",  "type", "name",     "placeholder",
                                    "min",  "max",   "value", "step", "disabled", "readonly"};

// Receives each attribute that passes the filters: its final name, its value
// text, and whether a value is written at all.
using AttributeCallback =
    std::function<void(const std::string& name, const std::string& value, bool has_value)>;

class Attributes : public core::AttributesInterface {
 public:
  Attributes(core::ZelModel zel, util::Strings without_values, util::Strings normals);

  // The attribute text of attributes (a Dictionary or an Array of attribute
  // inputs; anything else gives ""), "" or beginning with a blank. included and
  // excluded name processed names; an empty filter lets everything through.
  std::string Create(const util::Value& attributes, const util::Value& included,
                     const util::Value& excluded) const override;
  // Turns the filters into name lists and calls process_fixed.
  void process(const util::Value& attributes, const util::Value& included,
               const util::Value& excluded, const AttributeCallback& callback) const;
  void process_fixed(const util::Value& attributes, const util::Strings& included,
                     const util::Strings& excluded, const AttributeCallback& callback) const;

  const core::ZelModel zel;
  const util::Strings without_values;
  const util::Strings normals;
};

std::shared_ptr<Attributes> NewAttributes(core::ZelModel zel, util::Strings without_values,
                                          util::Strings normals);

// One class attribute value from several class sets: their valid names, each
// once, in order, joined by single blanks.
std::string JoinClasses(const util::Array& sets);
// The names of one class set: the items of a list of strings, or the pieces of
// a text split at runs of spaces (tabs do not separate); nothing otherwise.
util::Strings GetClasses(const util::Value& classes);

}  // namespace zel::html
