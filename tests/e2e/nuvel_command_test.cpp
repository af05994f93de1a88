// The `nuvel` command on whole documents: every folder of tests/nuvel_cases
// holds a page, the files it includes, and the exact expected output.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path NuvelBinary() {
#ifdef ZEL_NUVEL_BINARY
  return ZEL_NUVEL_BINARY;
#else
  // Both commands are built into the same folder.
  return fs::path(ZEL_SERVER_BINARY).parent_path() / "nuvel";
#endif
}

fs::path CasesFolder() {
  return fs::path(__FILE__).parent_path().parent_path() / "nuvel_cases";
}

std::string ReadFile(const fs::path& file) {
  std::ifstream input(file, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

struct CommandRun {
  int status = -1;
  std::string output;
};

CommandRun RunNuvel(const std::string& arguments) {
  const std::string command = "'" + NuvelBinary().string() + "' " + arguments;
  CommandRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), read);
  }
  run.status = ::pclose(pipe);
  return run;
}

TEST(NuvelCommand, WholeDocumentsConvertExactly) {
  ASSERT_TRUE(fs::exists(NuvelBinary())) << NuvelBinary() << " is not built";
  int pages = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CasesFolder())) {
    const fs::path page = entry.path() / "page.n.md";
    if (!entry.is_directory() || !fs::exists(page)) continue;
    ++pages;
    const std::string name = entry.path().filename().string();
    const CommandRun html = RunNuvel("'" + page.string() + "'");
    EXPECT_EQ(html.status, 0) << name;
    EXPECT_EQ(html.output, ReadFile(entry.path() / "page.html")) << name;
    const fs::path variables = entry.path() / "page.variables.json";
    if (fs::exists(variables)) {
      const CommandRun json = RunNuvel("--variables '" + page.string() + "'");
      EXPECT_EQ(json.status, 0) << name;
      EXPECT_EQ(json.output, ReadFile(variables)) << name;
    }
  }
  EXPECT_GT(pages, 0) << "no cases found in " << CasesFolder();
}

}  // namespace
