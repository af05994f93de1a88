// The `nuvel` command on whole documents: every folder of tests/nuvel_cases
// holds a page, the files it includes, and the exact expected output. And
// what it does with inputs that are no document, and its check of documents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using zel::test_support::ReadFile;
using zel::test_support::TempFolder;

fs::path NuvelBinary() {
#ifdef ZEL_NUVEL_BINARY
  return ZEL_NUVEL_BINARY;
#else
  // Both commands are built into the same folder.
  return fs::path(ZEL_SERVER_BINARY).parent_path() / "nuvel";
#endif
}

fs::path SourceFolder() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

fs::path CasesFolder() {
  return fs::path(__FILE__).parent_path().parent_path() / "nuvel_cases";
}

struct CommandRun {
  int status = -1;
  std::string output;
};

// Runs the command through the shell: shell_prefix goes before it (limits),
// arguments after it (files, redirections).
CommandRun RunNuvel(const std::string& arguments, const std::string& shell_prefix = "") {
  const std::string command = shell_prefix + "'" + NuvelBinary().string() + "' " + arguments;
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

// Only regular files are read: a pipe would wait for a writer for ever, a
// device such as /dev/zero never ends. Each run is bounded in time, so a
// command that waits fails the test instead of holding it.
TEST(NuvelCommand, ReadsRegularFilesOnly) {
  TempFolder folder;
  const fs::path fifo = folder.root() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path page = folder.root() / "page.md";
  std::ofstream(page) << "```nvl\nok\n```";
  fs::create_symlink(page, folder.root() / "link.md");
  struct Case {
    std::string name, file, error;
    int status;
  };
  const Case cases[] = {
      {"a FIFO", fifo.string(), "nuvel: cannot read " + fifo.string() + ": not a regular file\n",
       1},
      {"a device", "/dev/zero", "nuvel: cannot read /dev/zero: not a regular file\n", 1},
      {"a folder", folder.root().string(),
       "nuvel: cannot read " + folder.root().string() + ": not a regular file\n", 1},
      {"a missing file", (folder.root() / "none.md").string(),
       "nuvel: cannot read " + (folder.root() / "none.md").string() +
           ": No such file or directory\n",
       1},
      {"a link to a regular file", (folder.root() / "link.md").string(), "", 0},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunNuvel("'" + c.file + "' 2>&1 >/dev/null", "timeout 10 ");
    EXPECT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << c.name;
    EXPECT_EQ(run.output, c.error) << c.name;
  }
  const CommandRun linked = RunNuvel("'" + (folder.root() / "link.md").string() + "'");
  EXPECT_EQ(WEXITSTATUS(linked.status), 0);
  EXPECT_NE(linked.output.find("<p>ok</p>"), std::string::npos) << linked.output;
}

// A document larger than the memory the command may take ends in one error
// line and status 1, never in an abort.
TEST(NuvelCommand, RunningOutOfMemoryIsAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory needs far more address space than the
  // limit leaves, and it reports a failed allocation instead of throwing.
  GTEST_SKIP() << "the limit on address space does not apply under a sanitizer";
#endif
  TempFolder folder;
  // Sparse: a gigabyte of zeros that takes no room on the disk.
  const fs::path large = folder.root() / "large.md";
  std::ofstream(large).close();
  fs::resize_file(large, std::uintmax_t{1} << 30);
  struct Case {
    std::string name, input;
  };
  const Case cases[] = {
      {"standard input that never ends", "< /dev/zero"},
      {"a file too large", "'" + large.string() + "'"},
  };
  // 256 MiB of address space: the libraries and a document of some dozens
  // of megabytes fit, a gigabyte does not.
  const std::string limit = "timeout 20 sh -c 'ulimit -v 262144; exec \"$0\" \"$@\"' ";
  for (const Case& c : cases) {
    const CommandRun run = RunNuvel(c.input + " 2>&1 >/dev/null", limit);
    EXPECT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << c.name;
    EXPECT_EQ(run.output, "nuvel: out of memory\n") << c.name;
  }
}

// --check walks folders in sorted order, prints each finding as
// FILE:LINE:COLUMN: warning: ..., and exits with status 1 when it printed
// anything, as linters do. Included files are checked where they are
// included, and a file included as Nuvel text is no page of its own.
TEST(NuvelCommand, CheckReportsFindingsInSortedOrder) {
  TempFolder folder;
  const auto write = [&](const std::string& name, const std::string& text) {
    fs::create_directories((folder.root() / name).parent_path());
    std::ofstream(folder.root() / name, std::ios::binary) << text;
  };
  write("b.n.md", "```nvl\nSee [the docs](/docs).\n```\n");
  write("a/page.n.md", "```nvl\n# Title\n\n[[include parts/text.md]]\n```\n");
  write("a/parts/text.md", "Text\n- a\n- b\n");
  write("a/plain.md", "<p>HTML only</p>\n");
  write("notes.txt", "**not** a document\n");
  const std::string root = folder.root().string();
  const CommandRun run = RunNuvel("--check '" + root + "' 2>&1");
  EXPECT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_EQ(run.output,
            root +
                "/a/parts/text.md:2:1: warning: this list is read as part of the paragraph "
                "above, not as a list (leave an empty line before it)\n" +
                root +
                "/a/plain.md:1:1: warning: no Nuvel block: the whole file is copied to the "
                "page unconverted (put the Nuvel text between a line \"```nvl\" and a "
                "line \"```\")\n" +
                root +
                "/b.n.md:2:5: warning: \"[the docs](/docs)\" links to \"the\" with the "
                "text \"docs\", and \"(/docs)\" is not part of the link (write \"[/docs "
                "the docs]\")\n");

  // Files named one by one, folders and files mixed: each in the order given.
  const CommandRun named =
      RunNuvel("--check '" + root + "/b.n.md' '" + root + "/a/page.n.md' 2>&1");
  EXPECT_EQ(WEXITSTATUS(named.status), 1);
  EXPECT_EQ(named.output.substr(0, named.output.find(':')), root + "/b.n.md") << named.output;
}

TEST(NuvelCommand, CheckExitStatuses) {
  TempFolder folder;
  const std::string root = folder.root().string();
  std::ofstream(folder.root() / "clean.n.md") << "```nvl\n# Title\n\nText\n```\n";
  std::ofstream(folder.root() / "trap.md") << "```nvl\n**Bold** start\n```\n";
  fs::create_directories(folder.root() / "empty");
  struct Case {
    std::string name, arguments, stdout_text, stderr_text;
    int status;
  };
  const std::string usage =
      "usage: nuvel [--variables] [FILE]\n       nuvel --check FILE|FOLDER...\n";
  const Case cases[] = {
      {"a clean document", "--check '" + root + "/clean.n.md'", "", "", 0},
      {"--check after the file", "'" + root + "/clean.n.md' --check", "", "", 0},
      {"a warning", "--check '" + root + "/trap.md'",
       root + "/trap.md:2:1: warning: the line \"**Bold** start\" becomes a list item reading "
              "\"Bold** start\" (start the line with a space)\n",
       "", 1},
      {"a missing file among clean ones",
       "--check '" + root + "/clean.n.md' '" + root + "/none.md'", "",
       "nuvel: cannot read " + root + "/none.md: No such file or directory\n", 1},
      {"a folder without documents", "--check '" + root + "/empty'", "",
       "nuvel: " + root + "/empty holds no .md file\n", 1},
      {"nothing to check", "--check", "", usage, 2},
      {"standard input", "--check -", "", usage, 2},
      {"with --variables", "--check --variables '" + root + "/clean.n.md'", "", usage, 2},
      {"an unknown option", "--check --strict '" + root + "/clean.n.md'", "", usage, 2},
  };
  for (const Case& c : cases) {
    const CommandRun out = RunNuvel(c.arguments + " 2>/dev/null", "timeout 10 ");
    EXPECT_TRUE(WIFEXITED(out.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(out.status), c.status) << c.name;
    EXPECT_EQ(out.output, c.stdout_text) << c.name;
    const CommandRun err = RunNuvel(c.arguments + " 2>&1 >/dev/null", "timeout 10 ");
    EXPECT_EQ(err.output, c.stderr_text) << c.name;
  }
}

TEST(NuvelCommand, HelpDescribesEveryOption) {
  const CommandRun run = RunNuvel("--help 2>&1");
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  for (const std::string_view part :
       {"usage: nuvel [--variables] [FILE]", "nuvel --check FILE|FOLDER...", "  FILE ",
        "  --variables ", "  --check ", "  -h, --help ", "FILE:LINE:COLUMN: warning: ",
        "LINE and COLUMN count from 1; COLUMN counts bytes", "Exit status:"}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
  EXPECT_EQ(RunNuvel("-h 2>&1").output, run.output);
}

// The example site is written as the guide tells: no page trips a check.
TEST(NuvelCommand, ExampleSitePassesTheCheck) {
  const fs::path pages = SourceFolder() / "examples" / "site" / "Pages";
  const CommandRun run = RunNuvel("--check '" + pages.string() + "' 2>&1");
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output, "");
}

}  // namespace
