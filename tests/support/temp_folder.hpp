// A folder of a test's own under the system's temporary folder, with every
// file written into it removed when the test is done.
//
//   TempFolder folder;
//   const std::string page = folder.Write("docs/page.md", "text");
//   // page == folder.Path("docs/page.md"); folder.root() is the folder
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zel::test_support {

// The whole content of the file at path; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The full path of relative under the folder (the folder for "").
  std::string Path(std::string_view relative = "") const;
  // Writes content to relative, creating its folders; its full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  // Creates the folder relative and its parents; its full path.
  std::string Folder(std::string_view relative) const;
  // Waits until a file written now gets a later change time than every
  // file written so far: file systems stamp changes with a coarse clock, so
  // a file rewritten within one tick can keep its timestamps. False when
  // the stamps did not move on within a second.
  bool WaitForTimestampTick() const;

 private:
  std::filesystem::path root_;
};

}  // namespace zel::test_support
