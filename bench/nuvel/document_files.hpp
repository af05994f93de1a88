// The command line of the tools that write benchmark documents as files for
// converter commands to read: "TOOL FOLDER SIZE...", each size in bytes.
//
//   int main(int argc, char** argv) {
//     return WriteDocuments(argc, argv, "tool", [](auto& folder, std::size_t size,
//                                                  auto& suffix) {
//       return WriteFile(folder / ("doc" + suffix), MakeDocument(size));  // doc-SIZE.md
//     });
//   }
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zel::bench {

// Writes text to path; false when it cannot.
bool WriteFile(const std::filesystem::path& path, const std::string& text);

// Calls write with the folder, each size and its file name suffix
// ("-SIZE.md"); false from write means a file could not be written.
// Returns the tool's exit status: 2 on a usage or size error, 1 when a
// file could not be written, naming the tool on standard error.
int WriteDocuments(int argc, char** argv, std::string_view tool,
                   const std::function<bool(const std::filesystem::path& folder, std::size_t size,
                                            const std::string& suffix)>& write);

}  // namespace zel::bench
