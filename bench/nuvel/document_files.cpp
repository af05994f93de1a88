/*
 * Holds the command-line driver shared by the benchmark file tools. WriteDocuments checks the
 * arguments, parses each size, and passes the folder, the size and a suffix to the caller's write
 * callback, which may call WriteFile.
 */
#include "document_files.hpp"

#include <charconv>
#include <fstream>
#include <iostream>

namespace zel::bench {

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

int WriteDocuments(int argc, char** argv, std::string_view tool,
                   const std::function<bool(const std::filesystem::path& folder, std::size_t size,
                                            const std::string& suffix)>& write) {
  if (argc < 3) {
    std::cerr << "usage: " << tool << " FOLDER SIZE...\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::size_t size = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), size);
    // from_chars has to consume the whole argument, so "12kb", "-5", "+5", " 5" and values past
    // size_t are all refused.
    if (error != std::errc() || end != argument.data() + argument.size()) {
      std::cerr << tool << ": not a size: " << argument << "\n";
      return 2;
    }
    // The suffix reuses the argument text rather than the parsed number, so "020" gives "-020.md".
    if (!write(folder, size, "-" + std::string(argument) + ".md")) {
      std::cerr << tool << ": cannot write in " << folder << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace zel::bench
