#include <gtest/gtest.h>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"

namespace zel::nuvel {
namespace {

using testing::Converter;
using testing::Raw;

TEST(NuvelTable, ARowStartingWithAQuoteIsNoTable) {
  // The character after the bar is read on its own, so the closing quote is
  // left unpaired and the rows never reach "|]".
  const std::string html = Raw("[|\n|\"x|y\"|z\n|]");
  EXPECT_EQ(html.find("nvl-table"), std::string::npos) << html;
  EXPECT_TRUE(html.starts_with("<p>")) << html;
}

TEST(NuvelTable, WithoutTheHtmlBitGivesNothing) {
  Conversion conversion;
  EXPECT_EQ(Converter().Analyse(conversion, "[|\n|a\n|]", 0, NVL.RAW, ""), "");
}

}  // namespace
}  // namespace zel::nuvel
