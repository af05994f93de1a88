// The converter's examples kept as files (tests/nuvel_cases, see its
// README): each document beside its expected HTML is one test, named after
// the file, so that a failure names the example and shows where the HTML
// first differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "nuvel/nuvel.hpp"
#include "nuvel_test_support.hpp"
#include "support/temp_folder.hpp"

namespace zel::nuvel {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

fs::path CasesFolder() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "nuvel_cases";
}

// How a document is converted, told by the end of its name.
enum class Kind {
  BlockContent,  // "<name>.md": what a "```nvl" block holds
  InlineText,    // "<name>.inline.md": the text of a paragraph or list item
  Document,      // "<name>.n.md": a whole document, only its blocks converted
};

struct ConversionCase {
  fs::path document;
  fs::path expected;  // the document's name with ".md" replaced by ".html"
  Kind kind = Kind::BlockContent;
  std::string name;  // "<group>_<name>", letters, digits and "_" only
};

// A failing case is reported by its document's path.
void PrintTo(const ConversionCase& c, std::ostream* out) {
  *out << c.document.string();
}

// Every document of the case folders: the folders that hold no page.n.md
// (those are whole pages for the `nuvel` command).
std::vector<ConversionCase> FindCases() {
  std::vector<ConversionCase> cases;
  for (const fs::directory_entry& group : fs::directory_iterator(CasesFolder())) {
    if (!group.is_directory() || fs::exists(group.path() / "page.n.md")) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(group.path())) {
      const std::string file_name = file.path().filename().string();
      if (!file_name.ends_with(".md")) continue;
      ConversionCase c;
      c.document = file.path();
      c.expected =
          file.path().parent_path() / (file_name.substr(0, file_name.size() - 3) + ".html");
      c.kind = file_name.ends_with(".inline.md") ? Kind::InlineText
               : file_name.ends_with(".n.md")    ? Kind::Document
                                                 : Kind::BlockContent;
      c.name = group.path().filename().string() + "_" + file_name.substr(0, file_name.size() - 3);
      std::replace_if(
          c.name.begin(), c.name.end(), [](unsigned char ch) { return std::isalnum(ch) == 0; },
          '_');
      cases.push_back(std::move(c));
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const ConversionCase& a, const ConversionCase& b) { return a.name < b.name; });
  return cases;
}

std::string Convert(const ConversionCase& c, const std::string& document) {
  switch (c.kind) {
    case Kind::InlineText:
      return testing::Inline(document);
    case Kind::Document:
      return testing::Converter().Process(document, NVL.HTML, "doc.md").html;
    case Kind::BlockContent:
      break;
  }
  return testing::Raw(document);
}

// Where two texts first part, with some text around it on both sides.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto [at, ignored] =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const std::size_t offset = static_cast<std::size_t>(at - expected.begin());
  const std::size_t from = offset > 40 ? offset - 40 : 0;
  const auto around = [&](const std::string& text) {
    return ::testing::PrintToString(text.substr(std::min(from, text.size()), 80));
  };
  return "first difference at byte " + std::to_string(offset) + ":\n  expected " +
         around(expected) + "\n  actual   " + around(actual) + "\n";
}

class ConversionCases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionCases, ConvertsToTheHtmlBesideIt) {
  const ConversionCase& c = GetParam();
  ASSERT_TRUE(fs::exists(c.expected)) << "no expected HTML beside " << c.document;
  const std::string expected = ReadFile(c.expected);
  const std::string actual = Convert(c, ReadFile(c.document));
  EXPECT_EQ(expected, actual) << FirstDifference(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Files, ConversionCases, ::testing::ValuesIn(FindCases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                           return info.param.name;
                         });

// An expected file without its document would never be checked.
TEST(ConversionCaseFiles, EveryExpectedHtmlHasItsDocument) {
  std::size_t documents = 0;
  for (const fs::directory_entry& group : fs::directory_iterator(CasesFolder())) {
    if (!group.is_directory() || fs::exists(group.path() / "page.n.md")) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(group.path())) {
      const fs::path path = file.path();
      if (path.extension() == ".md") ++documents;
      if (path.extension() != ".html") continue;
      const fs::path document = fs::path(path).replace_extension(".md");
      EXPECT_TRUE(fs::exists(document)) << path << " has no document " << document.filename();
    }
  }
  EXPECT_NE(documents, 0u) << "no cases in " << CasesFolder();
}

}  // namespace
}  // namespace zel::nuvel
