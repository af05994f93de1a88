// The converter command, for writers converting offline and for benchmarks:
//
//   nuvel [FILE]               the converted document on standard output
//   nuvel --variables [FILE]   the options block's variables as a JSON object
//
// Without FILE (or with "-") the document is read from standard input. FILE
// must be a regular file: a pipe would wait for a writer for ever, a device
// such as /dev/zero never ends. A file that cannot be read, and a document
// too large for memory, are one error line on standard error and exit
// status 1; a wrong command line exits with status 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "nuvel/nuvel.hpp"
#include "util/text_form.hpp"

namespace {

constexpr std::string_view kUsage = "usage: nuvel [--variables] [FILE]\n";

// Everything descriptor holds, to its end; false with errno on a read error.
// A document too large for memory throws std::bad_alloc.
bool ReadAll(int descriptor, std::string& text) {
  std::array<char, 64 * 1024> piece{};
  while (true) {
    const ssize_t read = ::read(descriptor, piece.data(), piece.size());
    if (read == 0) return true;
    if (read < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(piece.data(), static_cast<std::size_t>(read));
  }
}

// The document in file, or the reason it cannot be read.
bool ReadDocument(const std::string& file, std::string& document, std::string& reason) {
  // Opened without waiting (a pipe waits for a writer) and examined as
  // opened, so what is read is what was examined.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool read = false;
  if (::fstat(descriptor, &status) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
  } else if (!ReadAll(descriptor, document)) {
    reason = std::strerror(errno);
  } else {
    read = true;
  }
  ::close(descriptor);
  return read;
}

int Run(int argc, char** argv) {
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
    if (!ReadAll(STDIN_FILENO, document)) {
      std::cerr << "nuvel: cannot read standard input: " << std::strerror(errno) << "\n";
      return 1;
    }
  } else {
    std::string reason;
    if (!ReadDocument(file, document, reason)) {
      std::cerr << "nuvel: cannot read " << file << ": " << reason << "\n";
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

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A string past its largest size: the same, for a document this large.
  }
  std::cerr << "nuvel: out of memory\n";
  return 1;
}
