// Writes the benchmark documents as files, for converter commands to read:
//
//   same_content FOLDER SIZE...
//
// gives FOLDER/nuvel-SIZE.md and FOLDER/commonmark-SIZE.md for every SIZE
// (bytes of the Nuvel text), with the same content.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "same_content.hpp"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: same_content FOLDER SIZE...\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::size_t size = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), size);
    if (error != std::errc() || end != argument.data() + argument.size()) {
      std::cerr << "same_content: not a size: " << argument << "\n";
      return 2;
    }
    const zel::bench::SameContent texts = zel::bench::MakeSameContent(size);
    const std::string suffix = "-" + std::string(argument) + ".md";
    if (!WriteFile(folder / ("nuvel" + suffix), texts.nuvel) ||
        !WriteFile(folder / ("commonmark" + suffix), texts.commonmark)) {
      std::cerr << "same_content: cannot write in " << folder << "\n";
      return 1;
    }
  }
  return 0;
}
