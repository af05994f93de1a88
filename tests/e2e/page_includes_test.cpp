// Includes in served pages: a page reads the files it includes, but never a
// file the server read as its settings or secrets, under any name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "site.hpp"

namespace zel::e2e {
namespace {

// Fixture whose site holds, at its root, the settings and secrets files the server reads, plus
// several ways for a page under Pages to reach the secrets: a relative path, an include of an
// include, a symbolic link, and a same-named copy inside Pages.
class PageIncludes : public testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    site_.Write(
        "Zel.srv.settings.json",
        site_.Settings(port_, R"("nuvel_html": "/HTML/page.html", "routes": ["/ /Pages"])"));
    site_.Write("Zel.srv.secrets.json", R"({"token": "s3cret-token"})");
    // The template is only "{contents}", so the answer body is the converted page with nothing
    // around it, and any included secret text would show in it.
    site_.Write("HTML/page.html", "{contents}");
    site_.Write("Pages/part.md", "**shared part**");
    site_.Write("Pages/nested.md", "[[include ../Zel.srv.secrets.json]]");
    // A file of the same name that the server never read is an ordinary file.
    site_.Write("Pages/Zel.srv.secrets.json", "public copy");
    // The link gives the secrets file a second path inside Pages, and the test expects that path
    // to be refused too.
    std::filesystem::create_symlink(site_.root() / "Zel.srv.secrets.json",
                                    site_.root() / "Pages/linked.json");
    ASSERT_TRUE(site_.Start(port_)) << site_.Errors();
  }

  Site site_;
  int port_ = 0;
};

TEST_F(PageIncludes, SecretsAndSettingsAreNeverIncluded) {
  struct Case {
    std::string name, mark, section;
  };
  // Refused includes are recognised by data-include="false". The nested case must show the inner
  // include's path as nested.md wrote it. The two ordinary files must show their content.
  const Case cases[] = {
      {"the secrets", "../Zel.srv.secrets.json", "data-include=\"false\""},
      {"the settings", "../Zel.srv.settings.json", "data-include=\"false\""},
      {"another path to the secrets", "./../Pages/../Zel.srv.secrets.json",
       "data-include=\"false\""},
      {"a link to the secrets", "linked.json", "data-include=\"false\""},
      {"an include of an include", "nested.md",
       "<section data-path=\"../Zel.srv.secrets.json\" data-include=\"false\">"},
      {"a file of the same name elsewhere", "Zel.srv.secrets.json", "</a></div>public copy"},
      {"an ordinary page part", "part.md", "<p><b>shared part</b></p>"},
  };
  int page = 0;
  for (const Case& c : cases) {
    // Each case writes a new page p1.md, p2.md, and so on, so every request asks for a page not
    // asked for before.
    const std::string file = "p" + std::to_string(++page) + ".md";
    site_.Write("Pages/" + file, "```nvl\n[[include " + c.mark + "]]\n```\n");
    const HTTPAnswer answer = site_.Request("/" + file);
    EXPECT_EQ(answer.status, 200) << c.name;
    EXPECT_NE(answer.body.find(c.section), std::string::npos) << c.name << ": " << answer.body;
    // Whatever the section check found, the body must hold neither the token written to the
    // secrets file nor the "http_servers" key.
    EXPECT_EQ(answer.body.find("s3cret"), std::string::npos) << c.name;
    EXPECT_EQ(answer.body.find("http_servers"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace zel::e2e
