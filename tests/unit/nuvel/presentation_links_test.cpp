#include "nuvel/presentation_links.hpp"

#include <gtest/gtest.h>

#include "nuvel/include_media.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Raw;

std::string Favicon(std::string_view link, std::string_view layers) {
  return "<a href=\"" + std::string(link) +
         "\" target=\"_blank\" class=\"nvl-favicon\" style=\"background-image:" +
         std::string(layers) + ";\"></a>";
}

std::string LinkItem(std::string_view link) {
  const std::string l(link);
  return "<li class=\"link\"><a href=\"" + l + "\" target=\"_blank\" title=\"" + l + "\">" + l +
         "</a></li>";
}

std::string Links(std::string_view avatars, std::string_view names) {
  return "<div class=\"nvl-presentation-links\"><ul class=\"nvl-avatars\">" + std::string(avatars) +
         "</ul><ul class=\"nvl-list\">" + std::string(names) + "</ul></div>";
}

TEST(NuvelPresentationLinks, AnEntryWithAvatarAndLinks) {
  const std::string image = BuildHTMLImage({"alice.png"}, "image", "");
  EXPECT_EQ(
      Raw("[[\"\"\"\nAlice\n  *alice.png\n  https://alice.dev/about\n\thttp://git.io\n\"\"\"]]"),
      Links("<li title=\"Alice\" data-i=\"0\" data-links=\"2\"><a href=\"https://alice.dev/about\" "
            "target=\"_blank\">" +
                image + "</a>" +
                Favicon("https://alice.dev/about", "url('https://alice.dev/favicon.ico')") +
                Favicon("http://git.io", "url('http://git.io/favicon.ico')") + "</li>",
            "<li class=\"name\"><span>Alice</span><ul class=\"links\">" +
                LinkItem("https://alice.dev/about") + LinkItem("http://git.io") + "</ul></li>"));
}

TEST(NuvelPresentationLinks, EntriesWithoutLinksOrAvatars) {
  EXPECT_EQ(Raw("[[\"\"\"\n  ignored before the first title\nBob\n  * b.png\n\n\nCarol\n  /me\n"
                "\"\"\"]]"),
            Links("<li title=\"Bob\" data-i=\"0\" data-links=\"0\">" +
                      BuildHTMLImage({" b.png"}, "image", "") +
                      "</li><li title=\"Carol\" data-i=\"1\" data-links=\"1\"><a href=\"/me\" "
                      "target=\"_blank\">" +
                      BuildHTMLImage({}, "image", "") + "</a>" +
                      Favicon("/me", "url('/favicon.ico')") + "</li>",
                  "<li class=\"name\"><span>Bob</span><ul class=\"links\"></ul></li><li "
                  "class=\"name\"><span>Carol</span><ul class=\"links\">" +
                      LinkItem("/me") + "</ul></li>"));
}

TEST(NuvelPresentationLinks, ThePublicSiteGetsLocalVariants) {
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
  EXPECT_EQ(Raw("[[\"\"\"\"\"\"]]"), Links("", ""));
  Conversion conversion;
  EXPECT_EQ(testing::Converter().Analyse(conversion, "[[\"\"\"\nA\n\"\"\"]]", 0, NVL.RAW, ""), "");
}

}  // namespace
}  // namespace zel::nuvel
