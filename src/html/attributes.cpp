/*
 * Builds the attribute text of HTML start tags from Dictionaries, and class attribute values from
 * class sets. Create hands a callback to process, which turns the included and excluded filters
 * into name lists once and passes them to process_fixed. process_fixed walks nested Arrays down to
 * Dictionaries and calls the callback for each surviving attribute with its final name. The class
 * helpers work on their own, without the builder's lists.
 */
#include "html/attributes.hpp"

#include <algorithm>
#include <utility>

#include "util/base64.hpp"
#include "util/patterns.hpp"
#include "util/text.hpp"
#include "util/text_form.hpp"

namespace zel::html {

namespace {

bool Contains(const util::Strings& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// "data_i18n" -> "data-i18n", "onClick" -> "onclick", "x  y" -> "x-y".
std::string ProcessedName(const std::string& name) {
  std::string processed = name;
  RE2::GlobalReplace(&processed, util::Patterns.RE_ATTRIBUTE_BAD_SET_CHARACTERS, "-");
  std::transform(processed.begin(), processed.end(), processed.begin(), [](char c) {
    // Only ASCII A to Z are lowered, by hand rather than with std::tolower, so the result does not
    // depend on the locale; every other byte is kept.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return processed;
}

}  // namespace

Attributes::Attributes(core::ZelModel zel, util::Strings without_values, util::Strings normals)
    : zel(std::move(zel)), without_values(std::move(without_values)), normals(std::move(normals)) {}

std::shared_ptr<Attributes> NewAttributes(core::ZelModel zel, util::Strings without_values,
                                          util::Strings normals) {
  return std::make_shared<Attributes>(std::move(zel), std::move(without_values),
                                      std::move(normals));
}

std::string Attributes::Create(const util::Value& attributes, const util::Value& included,
                               const util::Value& excluded) const {
  std::string text;
  process(attributes, included, excluded,
          [&text](const std::string& name, const std::string& value, bool has_value) {
            text += ' ';
            text += name;
            // A bare name is written, with no "=" and no quotes.
            if (!has_value) return;
            text += "=\"";
            // Encoding instead of escaping keeps the value whole for the page
            // script, which decodes it.
            text += value.find('"') == std::string::npos ? value : util::Base64Encode(value);
            text += '"';
          });
  return text;
}

void Attributes::process(const util::Value& attributes, const util::Value& included,
                         const util::Value& excluded, const AttributeCallback& callback) const {
  // The filters are converted once here, not again at each level of the recursion below.
  process_fixed(attributes, util::GetPascalKeys(included), util::GetPascalKeys(excluded), callback);
}

void Attributes::process_fixed(const util::Value& attributes, const util::Strings& included,
                               const util::Strings& excluded,
                               const AttributeCallback& callback) const {
  // Arrays may nest; groups are handled in order, so attributes keep their Array order and only
  // sort by name within one Dictionary.
  if (const util::Array* groups = attributes.get_if<util::Array>()) {
    for (const util::Value& group : *groups) process_fixed(group, included, excluded, callback);
    return;
  }
  const util::Dictionary* dictionary = attributes.get_if<util::Dictionary>();
  if (dictionary == nullptr) return;
  for (const auto& [key, value] : *dictionary) {
    std::string name = ProcessedName(key);
    // The filters see the name before the "data-" prefix, so excluding
    // "build" also drops "Build".
    if (!included.empty() && !Contains(included, name)) continue;
    if (Contains(excluded, name)) continue;
    // A null value normally gives a bare name, but names listed in without_values still get a
    // value.
    const bool has_value = !value.is_null() || Contains(without_values, name);
    // For example, "onclick" becomes "data-onclick", while "aria-label" and "href" stay as they
    // are.
    if (!Contains(normals, name) && !name.starts_with("data-") && !name.starts_with("aria-")) {
      name.insert(0, "data-");
    }
    // ToString is only called when a value is written.
    callback(name, has_value ? util::ToString(value) : std::string(), has_value);
  }
}

util::Strings GetClasses(const util::Value& classes) {
  if (const util::Strings* list = classes.get_if<util::Strings>()) return *list;
  const std::string* text = classes.get_if<std::string>();
  if (text == nullptr) return {};
  util::Strings pieces;
  const re2::StringPiece subject(*text);
  std::size_t start = 0;
  re2::StringPiece blanks;
  // Each match of the blanks cuts off the piece before it and moves start past it. For example, "a
  // b" gives "a" and "b". A text with no blanks gives one piece, itself, and leading blanks give
  // an empty first piece.
  while (util::Patterns.RE_SPACES->Match(subject, start, subject.size(), RE2::UNANCHORED, &blanks,
                                         1)) {
    const auto blanks_start = static_cast<std::size_t>(blanks.data() - subject.data());
    pieces.push_back(text->substr(start, blanks_start - start));
    start = blanks_start + blanks.size();
  }
  pieces.push_back(text->substr(start));
  return pieces;
}

std::string JoinClasses(const util::Array& sets) {
  util::Strings names;
  for (const util::Value& set : sets) {
    util::Strings classes = GetClasses(set);
    names.insert(names.end(), std::make_move_iterator(classes.begin()),
                 std::make_move_iterator(classes.end()));
  }
  std::string joined;
  // All names go through GetPascalKeys before they are joined. Only the names after the first get
  // a blank in front.
  for (const std::string& name : util::GetPascalKeys(util::Value(std::move(names)))) {
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  return joined;
}

}  // namespace zel::html
