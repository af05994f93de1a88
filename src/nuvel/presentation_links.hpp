// Presentation links: a "[[\"\"\"" ... "\"\"\"]]" block listing people or
// projects, each a title line followed by indented avatar ("*source") and
// link lines, shown as a row of lazy avatars with favicon links and a list
// of names with their links.
//
//   ModulePresentationLinks(match_of("[[\"\"\"\nAlice\n  *a.png\n  https://a.example\n\"\"\"]]"),
//                           NVL.HTML, "")
//     == "<div class=\"nvl-presentation-links\"><ul class=\"nvl-avatars\">...</div>"
//
// Sources and links on the public site also get their local development
// variants (see NVL_CHOICES). Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

struct ModulePresentationLinkItem {
  std::string title;
  std::vector<std::string> avatars;
  std::vector<std::string> links;
};

// The entries of a block's body, in order.
std::vector<ModulePresentationLinkItem> ReadPresentationLinkItems(std::string_view body);

// The module method; "" without the HTML bit.
std::string ModulePresentationLinks(const PatternMatch& matches, int language,
                                    std::string_view path);

}  // namespace zel::nuvel
