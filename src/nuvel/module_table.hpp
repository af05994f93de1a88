// The converter's module table: one row per construct, each naming all
// there is to its module (key, mode, method, patterns, matcher, group
// reader, pattern method, triggers and lead), in the order that settles
// ties: at the same place the module listed first wins. A new construct is
// a new row in module_table.cpp.
//
//   for (KeyedModule& row : NewModuleTable()) table.emplace(row.key, std::move(row.module));
//
// Thread safety: the modules are built once, with the converter, and only
// read afterwards.
#pragma once

#include <string>
#include <vector>

#include "nuvel/module.hpp"

namespace zel::nuvel {

struct KeyedModule {
  std::string key;
  NVLModule module;
};

// Every module, in table order, its patterns compiled.
std::vector<KeyedModule> NewModuleTable();

}  // namespace zel::nuvel
