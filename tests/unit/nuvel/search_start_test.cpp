#include <gtest/gtest.h>

#include "nuvel/nuvel.hpp"
#include "nuvel/utf8.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;

// A search that begins at FirstPossibleStart finds what a search of the
// whole text finds, for every module: the same place, the same text, and
// nothing when there is nothing; a module that reports its match at a
// trigger reports it no earlier than the first trigger.
TEST(NuvelSearchStart, EveryModuleFindsTheSameMatchFromItsFirstPossibleStart) {
  const std::string_view texts[] = {
      "plain words only",
      "\n\r\n\rparagraph after line breaks\n\nnext",
      "\r\n\n",
      "",
      "lead **bold** and *italic* marks",
      "\xC3\xA9**bold after a two-byte letter**",
      "\xE6\x97\xA5*italic after a three-byte letter*",
      "\\**escaped** then **real**",
      "\xF0\x9F\x98\x80*after a four-byte character* \x80**after a stray byte**",
      "**at the very start**",
      "see abc://host/x or mail.name_1-2@host.org now",
      "\xE2\x84\xAA://kelvin.example or ab@\xC5\xBF.org",
      "[label](/target \"title\") and [x] (x) {v} [[#0af]] [[!kept]]",
      "# Title\n\nbody\n\n=== Other ===\n\n",
      "text\nabc. lettered item\n12. numbered\n- dash\n",
      "text\n\xE2\x84\xAA. kelvin lettered item\n",
      "x\n[|\n|a|b\n|]\n> quote [!! x]\n[[include a.md]]\n",
      "x ((!image a.png)) [[@A.f(int x)]] [[\"\"\"\nA\n\"\"\"]]\n",
      "x <code-sample-block>\n```js\nx\n```\n</code-sample-block>",
      "``code`` __under__ ~~strike~~ \\[ \\*",
      "x\n```sh\ncode\n```\n' ' '\nq\n' ' '\n",
      "text before the same text\ntext before the same text",
  };
  for (const std::string& key : Converter().keys) {
    const NVLModule& module = Converter().modules.at(key);
    for (const std::string_view text : texts) {
      SCOPED_TRACE(key + " in: " + std::string(text));
      const PatternMatch whole = module.pattern_method(text, module.patterns, 0, SearchScope());
      std::size_t trigger = 0;
      const std::size_t from = FirstPossibleStart(module, text, &trigger);
      if (from == std::string_view::npos) {
        EXPECT_FALSE(whole.Ok);
        continue;
      }
      if (whole.Ok && module.reports_at_trigger && !ToValidUTF8(text)) {
        EXPECT_GE(whole.Span[0], trigger);
      }
      const PatternMatch started =
          module.pattern_method(text, module.patterns, from, SearchScope());
      ASSERT_EQ(whole.Ok, started.Ok);
      if (!whole.Ok) continue;
      EXPECT_EQ(whole.Span, started.Span);
      EXPECT_EQ(whole.Groups[0], started.Groups[0]);
    }
  }
}

}  // namespace
}  // namespace zel::nuvel
