#include "nuvel/conversion.hpp"

#include <algorithm>

#include "nuvel/patterns.hpp"
#include "util/ascii.hpp"

namespace zel::nuvel {

namespace {

// The text with each run of characters other than letters and digits
// replaced by "-" (RE_CHARACTERS_NO_ID). ASCII text, nearly every title,
// in one pass; past ASCII the engine's case-insensitive letters take in
// two characters more, so such text is left to it.
std::string IdBase(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), util::IsASCII)) {
    return Patterns.Replace(text, Patterns.RE_CHARACTERS_NO_ID, "-", FindIdBreak);
  }
  std::string base;
  base.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (util::IsASCIIAlphanumeric(text[at])) {
      base += text[at];
    } else if (at == 0 || util::IsASCIIAlphanumeric(text[at - 1])) {
      base += '-';
    }
  }
  return base;
}

}  // namespace

std::string Conversion::Id(std::string_view _string) {
  std::string base = IdBase(_string);
  if (base.starts_with('-')) {
    base.erase(0, 1);
  } else if (base.ends_with('-')) {
    base.pop_back();
  }
  // Taken as it is unless taken already: one look-up each.
  std::string id;
  if (taken_.insert(base).second) {
    id = std::move(base);
  } else {
    int& suffix = next_suffix_.try_emplace(base, 2).first->second;
    do {
      id = base + "-" + std::to_string(suffix++);
    } while (!taken_.insert(id).second);
  }
  ids_cache_.push_back(id);
  return id;
}

void Conversion::ResetIds() {
  ids_cache_.clear();
  taken_.clear();
  next_suffix_.clear();
}

}  // namespace zel::nuvel
