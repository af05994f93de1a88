// Helpers shared by the converter's tests.
#pragma once

#include <string>
#include <string_view>

#include "nuvel/nuvel.hpp"

namespace zel::nuvel::testing {

// One converter for every test: building it compiles every pattern.
inline const Nuvel& Converter() {
  static const Nuvel nuvel = NewNuvel();
  return nuvel;
}

// text converted as the content of a block, without the block's wrapper.
inline std::string Raw(std::string_view text) {
  Conversion conversion;
  return Converter().Analyse(conversion, text, NVL.HTML, NVL.RAW, "doc.md");
}

// text converted as the text of a paragraph or list item.
inline std::string Inline(std::string_view text, int mode = NVL.SUBITEM) {
  Conversion conversion;
  return Converter().Analyse(conversion, text, NVL.HTML, mode, "doc.md");
}

inline constexpr std::string_view kOpen =
    "<div class=\"nvl nuvel\" data-dictionary-processed=\"false\" data-menu-processed=\"false\">";
inline constexpr std::string_view kClose = "<div class=\"nvl-process-and-loaded\"></div></div>";

// What build gives for a block whose conversion is html.
inline std::string Block(std::string_view html) {
  return std::string(kOpen) + std::string(html) + std::string(kClose);
}

}  // namespace zel::nuvel::testing
