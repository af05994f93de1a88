// Likely mistakes in Nuvel documents, found before a reader meets them:
// Markdown habits that the converter reads otherwise, blocks and code fences
// never closed, includes that give nothing, documents with no Nuvel block.
// The check reads a document the way `Nuvel::Process` does, with the
// converter's own module table (its patterns, pattern methods and order), so
// what it reports is what the converter does with the text.
//
//   const Nuvel nuvel = NewNuvel();
//   for (const CheckWarning& warning : CheckDocuments(nuvel, {{"page.n.md", text}})) {
//     std::cout << warning.Text() << "\n";
//     // page.n.md:4:1: warning: "# Next" becomes an item of a numbered list, ...
//   }
//
// The files that documents include are read from the disk, relative to the
// including document, as the converter reads them. Safe on any thread: a
// call keeps all its state to itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nuvel/nuvel.hpp"

namespace zel::nuvel {

struct CheckWarning {
  std::string file;        // as the document was named, or as the include names it
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in bytes
  std::string message;     // what happens (how to write it instead)

  // "file:line:column: warning: message"
  std::string Text() const;
};

struct CheckedDocument {
  std::string file;  // its includes are found from this file's folder
  std::string text;
};

// The warnings for documents, each read as a page. A document that another
// one includes as Nuvel text (an include of a ".md" file that is not
// ".n.md") is checked where it is included, as that text, and not as a page
// of its own. Warnings come grouped by file, files in the order first met,
// each file's in the order of their places; the same warning comes once.
std::vector<CheckWarning> CheckDocuments(const Nuvel& nuvel,
                                         const std::vector<CheckedDocument>& documents);

// The documents that arguments name: a file as it is, and the ".md" files
// found under a folder at any depth (through no symbolic link to a folder),
// in sorted order. An argument that names nothing, or a folder that holds no
// document or cannot be read, adds a line to errors instead.
std::vector<std::string> DocumentsIn(const std::vector<std::string>& arguments,
                                     std::vector<std::string>& errors);

}  // namespace zel::nuvel
