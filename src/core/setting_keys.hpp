// How a service names one of its settings: the alias keys it tries, in
// order, and the kind of value it takes from them. The services read their
// settings through these records and the site check (zel-check) takes its
// list of known keys and kinds from the same records, so the two cannot
// tell different stories.
//
//   inline const core::Setting kPort{{"http_driver_port", "http_port", "port"},
//                                    core::SettingKind::Number};
//   settings->Get(util::Value(kPort.keys), definition);
#pragma once

#include <vector>

#include "util/value.hpp"

namespace zel::core {

// What a reader takes from a setting; a value of any other kind is ignored
// and the reader's default stands.
enum class SettingKind {
  Text,          // a string
  Number,        // a JSON number
  Boolean,       // true or false
  Texts,         // a string, or an Array of strings (nested Arrays flattened)
  List,          // an Array
  TextsByName,   // an object whose values are strings
  GroupsByName,  // an object whose values are objects
  Documents,     // a file path, a JSON text, an object, or an Array of these
  Routes,        // route definitions, JSON texts or files of them, or an Array of these
  CodeOnly,      // only code can give one (a function): no JSON value is taken
};

struct Setting {
  util::Strings keys;
  SettingKind kind;
};

using SettingList = std::vector<Setting>;

}  // namespace zel::core
