// Writes the benchmark documents as files, for converter commands to read:
//
//   same_content FOLDER SIZE...
//
// gives FOLDER/nuvel-SIZE.md and FOLDER/commonmark-SIZE.md for every SIZE
// (bytes of the Nuvel text), with the same content.
#include "document_files.hpp"
#include "same_content.hpp"

int main(int argc, char** argv) {
  return zel::bench::WriteDocuments(
      argc, argv, "same_content",
      [](const std::filesystem::path& folder, std::size_t size, const std::string& suffix) {
        const zel::bench::SameContent texts = zel::bench::MakeSameContent(size);
        return zel::bench::WriteFile(folder / ("nuvel" + suffix), texts.nuvel) &&
               zel::bench::WriteFile(folder / ("commonmark" + suffix), texts.commonmark);
      });
}
