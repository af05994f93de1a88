// The converter command, for writers converting offline and for benchmarks:
//
//   nuvel [FILE]                  the converted document on standard output
//   nuvel --variables [FILE]      the options block's variables as a JSON object
//   nuvel --check FILE|FOLDER...  likely mistakes in documents, one line each
//
// Without FILE (or with "-") the document is read from standard input. FILE
// must be a regular file: a pipe would wait for a writer for ever, a device
// such as /dev/zero never ends. A file that cannot be read, and a document
// too large for memory, are one error line on standard error and exit
// status 1; a wrong command line exits with status 2. A check exits with
// status 1 when it reported anything, as linters do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nuvel/check.hpp"
#include "nuvel/nuvel.hpp"
#include "util/text_form.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: nuvel [--variables] [FILE]\n"
    "       nuvel --check FILE|FOLDER...\n";

constexpr std::string_view kHelp =
    "\n"
    "Converts a Nuvel document to HTML, or checks Nuvel documents for likely mistakes.\n"
    "\n"
    "  FILE          the document to convert; without it, or with \"-\", standard input.\n"
    "                Includes are found from the folder of FILE.\n"
    "  --variables   print the variables of the document's options block, as a JSON\n"
    "                object, instead of the HTML.\n"
    "  --check       check each FILE, and every .md file under each FOLDER (at any depth,\n"
    "                in sorted order), as the converter reads them: Markdown habits that\n"
    "                give other output in Nuvel, blocks and code fences never closed,\n"
    "                includes of missing files, include cycles, documents with no Nuvel\n"
    "                block. Included files are checked too. Each finding is one line on\n"
    "                standard output:\n"
    "                  FILE:LINE:COLUMN: warning: what happens (how to write it instead)\n"
    "                LINE and COLUMN count from 1; COLUMN counts bytes, not characters.\n"
    "  -h, --help    print this help.\n"
    "\n"
    "Exit status: 0 when the document was converted, or the check found nothing; 1 when a\n"
    "file cannot be read, or the check reported anything; 2 for a wrong command line.\n";

// Output goes through stdio: iostreams were a tenth of the start-up, and
// the command needs nothing they give.
void Print(std::FILE* stream, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stream);
}

// Whether everything printed to standard output reached it.
bool OutputWritten() {
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Everything descriptor holds, to its end; false with errno on a read error.
// A document too large for memory throws std::bad_alloc.
bool ReadAll(int descriptor, std::string& text) {
  // Left unset: read fills what is used of it.
  std::array<char, 64 * 1024> piece;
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

// The findings of --check on the documents that arguments name.
int Check(const std::vector<std::string>& arguments) {
  std::vector<std::string> errors;
  const std::vector<std::string> files = zel::nuvel::DocumentsIn(arguments, errors);
  std::vector<zel::nuvel::CheckedDocument> documents;
  for (const std::string& file : files) {
    zel::nuvel::CheckedDocument document{file, {}};
    std::string reason;
    if (ReadDocument(file, document.text, reason)) {
      documents.push_back(std::move(document));
    } else {
      errors.push_back("cannot read " + file + ": " + reason);
    }
  }
  for (const std::string& error : errors) Print(stderr, {"nuvel: ", error, "\n"});
  const zel::nuvel::Nuvel nuvel = zel::nuvel::NewNuvel();
  const std::vector<zel::nuvel::CheckWarning> warnings =
      zel::nuvel::CheckDocuments(nuvel, documents);
  for (const zel::nuvel::CheckWarning& warning : warnings) Print(stdout, {warning.Text(), "\n"});
  return OutputWritten() && errors.empty() && warnings.empty() ? 0 : 1;
}

int Run(int argc, char** argv) {
  bool variables = false;
  bool check = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--variables" && !variables) {
      variables = true;
    } else if (argument == "--check" && !check) {
      check = true;
    } else if (argument == "--help" || argument == "-h") {
      Print(stdout, {kUsage, kHelp});
      return OutputWritten() ? 0 : 1;
      return 0;
    } else if (argument == "-" || !argument.starts_with("-")) {
      operands.emplace_back(argument);
    } else {
      Print(stderr, {kUsage});
      return 2;
    }
  }
  // A check reads named files and folders only: standard input has no name
  // to report, nor a folder to find includes from.
  const bool stdin_named = std::find(operands.begin(), operands.end(), "-") != operands.end();
  if (check ? variables || operands.empty() || stdin_named : operands.size() > 1) {
    Print(stderr, {kUsage});
    return 2;
  }
  if (check) return Check(operands);
  const std::string file = operands.empty() ? "-" : operands.front();

  std::string document;
  std::string path;
  if (file == "-") {
    if (!ReadAll(STDIN_FILENO, document)) {
      Print(stderr, {"nuvel: cannot read standard input: ", std::strerror(errno), "\n"});
      return 1;
    }
  } else {
    std::string reason;
    if (!ReadDocument(file, document, reason)) {
      Print(stderr, {"nuvel: cannot read ", file, ": ", reason, "\n"});
      return 1;
    }
    path = file;
  }

  const zel::nuvel::Nuvel nuvel = zel::nuvel::NewNuvel();
  const zel::nuvel::ProcessResult result = nuvel.Process(document, zel::nuvel::NVL.HTML, path);
  if (variables) {
    Print(stdout, {zel::util::JSONEncode(zel::util::Value(result.variables)), "\n"});
  } else {
    Print(stdout, {result.html});
  }
  return OutputWritten() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A string past its largest size: the same, for a document this large.
  }
  Print(stderr, {"nuvel: out of memory\n"});
  return 1;
}
