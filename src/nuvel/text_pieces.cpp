/*
 * Cuts a text into views between successive non-empty matches of a pattern.
 */
#include "nuvel/text_pieces.hpp"

namespace zel::nuvel {

std::vector<std::string_view> SplitAt(std::string_view text, const RE2& pattern) {
  std::vector<std::string_view> pieces;
  const re2::StringPiece subject(text.data(), text.size());
  re2::StringPiece found;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at <= text.size() && pattern.Match(subject, at, text.size(), RE2::UNANCHORED, &found, 1)) {
    const auto begin = static_cast<std::size_t>(found.data() - text.data());
    // An empty match moves the search one byte on without ending a piece.
    if (found.empty()) {
      at = begin + 1;
      continue;
    }
    pieces.push_back(text.substr(start, begin - start));
    start = at = begin + found.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace zel::nuvel
