// The converter command, for writers converting offline and for benchmarks:
//
//   nuvel [FILE]               the converted document on standard output
//   nuvel --variables [FILE]   the options block's variables as a JSON object
//
// Without FILE (or with "-") the document is read from standard input. A
// file that cannot be read is an error message on standard error and exit
// status 1; a wrong command line exits with status 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "nuvel/nuvel.hpp"
#include "util/text_form.hpp"

namespace {

constexpr std::string_view kUsage = "usage: nuvel [--variables] [FILE]\n";

bool ReadAll(std::istream& input, std::string& text) {
  std::ostringstream buffer;
  buffer << input.rdbuf();
  text = std::move(buffer).str();
  return !input.bad();
}

}  // namespace

int main(int argc, char** argv) {
  bool variables = false;
  std::string file = "-";
  bool file_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--variables" && !variables) {
      variables = true;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!file_given && (argument == "-" || !argument.starts_with("-"))) {
      file = argument;
      file_given = true;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }

  std::string document;
  std::string path;
  if (file == "-") {
    if (!ReadAll(std::cin, document)) {
      std::cerr << "nuvel: cannot read standard input\n";
      return 1;
    }
  } else {
    std::ifstream input(file, std::ios::binary);
    std::error_code error;
    if (!input || std::filesystem::is_directory(file, error)) {
      const std::string reason =
          input ? "is a directory" : std::string(std::strerror(errno ? errno : ENOENT));
      std::cerr << "nuvel: cannot read " << file << ": " << reason << "\n";
      return 1;
    }
    if (!ReadAll(input, document)) {
      std::cerr << "nuvel: cannot read " << file << "\n";
      return 1;
    }
    path = file;
  }

  const zel::nuvel::Nuvel nuvel = zel::nuvel::NewNuvel();
  const zel::nuvel::ProcessResult result = nuvel.Process(document, zel::nuvel::NVL.HTML, path);
  if (variables) {
    std::cout << zel::util::JSONEncode(zel::util::Value(result.variables)) << "\n";
  } else {
    std::cout << result.html;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
