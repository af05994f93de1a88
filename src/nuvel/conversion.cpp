#include "nuvel/conversion.hpp"

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

std::string Conversion::Id(std::string_view _string) {
  std::string base = Patterns.Replace(_string, Patterns.RE_CHARACTERS_NO_ID, "-", FindIdBreak);
  if (base.starts_with('-')) {
    base.erase(0, 1);
  } else if (base.ends_with('-')) {
    base.pop_back();
  }
  std::string id = base;
  if (taken_.contains(id)) {
    int& suffix = next_suffix_.try_emplace(base, 2).first->second;
    do {
      id = base + "-" + std::to_string(suffix++);
    } while (taken_.contains(id));
  }
  taken_.insert(id);
  ids_cache_.push_back(id);
  return id;
}

void Conversion::ResetIds() {
  ids_cache_.clear();
  taken_.clear();
  next_suffix_.clear();
}

}  // namespace zel::nuvel
