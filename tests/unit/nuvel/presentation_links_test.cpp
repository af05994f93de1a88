/*
 * Checks presentation-link blocks, which start with [[""" at the start of a line. Each entry is a
 * title followed by indented lines: a line that starts with "*" gives an avatar URL, and any other
 * line gives a link. Addresses on the public site gain local-host variants, both as avatars and as
 * favicon layers in the rendered HTML.
 */
#include "nuvel/presentation_links.hpp"

#include <gtest/gtest.h>

#include "nuvel/include_media.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Raw;

// Builds the exact anchor the converter is expected to write for one link, with the given CSS
// background layers.
std::string Favicon(std::string_view link, std::string_view layers) {
  return "<a href=\"" + std::string(link) +
         "\" target=\"_blank\" class=\"nvl-favicon\" style=\"background-image:" +
         std::string(layers) + ";\"></a>";
}

TEST(NuvelPresentationLinks, ThePublicSiteGetsLocalVariants) {
  // The input uses CRLF endings. The "*" marks the avatar line, and the host under example.org
  // also yields .local, .localhost and .test copies.
  const std::vector<ModulePresentationLinkItem> items = ReadPresentationLinkItems(
      "Team\r\n  *https://cdn.example.org/a.png\r\n  https://www.example.org/team/\r\n");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "Team");
  EXPECT_EQ(items[0].avatars,
            (std::vector<std::string>{"https://cdn.example.org/a.png", "https://cdn.local/a.png",
                                      "https://cdn.localhost/a.png", "https://cdn.test/a.png"}));
  EXPECT_EQ(items[0].links, (std::vector<std::string>{"https://www.example.org/team/"}));

  const std::string html =
      Raw("[[\"\"\"\nTeam\n  https://www.example.org/team/\n  https://example.org/x\n\"\"\"]]");
  EXPECT_NE(html.find(Favicon("https://www.example.org/team/",
                              "url('https://www.example.org/favicon.ico'),url('https://"
                              "www.local/favicon.ico')")),
            std::string::npos)
      << html;
  // Without a dot before the domain the address is not on the public site.
  EXPECT_NE(html.find(Favicon("https://example.org/x", "url('https://example.org/favicon.ico')")),
            std::string::npos)
      << html;
}

TEST(NuvelPresentationLinks, TheMark) {
  // Only at the start of a line; quotes inside the body are allowed in pairs.
  EXPECT_EQ(Raw("x [[\"\"\"\nA\n\"\"\"]]").find("nvl-presentation-links"), std::string::npos);
  EXPECT_NE(Raw("[[\"\"\"\nA \"q\" \"\"\n\"\"\"]]").find("<span>A \"q\" \"\"</span>"),
            std::string::npos);
  Conversion conversion;
  // The mode has no HTML bit (NVL.RAW), so Analyse returns nothing for the block.
  EXPECT_EQ(testing::Converter().Analyse(conversion, "[[\"\"\"\nA\n\"\"\"]]", 0, NVL.RAW, ""), "");
}

}  // namespace
}  // namespace zel::nuvel
