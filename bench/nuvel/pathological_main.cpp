// Writes the pathological inputs as files, for the converter command to read:
//
//   pathological FOLDER SIZE...
//
// gives FOLDER/NAME-SIZE.md for every input and every SIZE (bytes of the
// repeated piece).
#include "document_files.hpp"
#include "pathological.hpp"

int main(int argc, char** argv) {
  return zel::bench::WriteDocuments(
      argc, argv, "pathological",
      [](const std::filesystem::path& folder, std::size_t size, const std::string& suffix) {
        for (const zel::bench::Pathological& input : zel::bench::PathologicalInputs()) {
          if (!zel::bench::WriteFile(folder / (std::string(input.name) + suffix),
                                     zel::bench::PathologicalDocument(input, size))) {
            return false;
          }
        }
        return true;
      });
}
