// The Nuvel converter: turns a document written in the Nuvel markup into
// HTML. The marked blocks of a document are converted by a table of modules,
// each a pattern and a method for one construct; the text outside the
// blocks is copied unchanged.
//
//   const Nuvel nuvel = NewNuvel();
//   ProcessResult page = nuvel.Process("```nvl\n# Hi\n\ntext\n```", NVL.HTML, "site/index.md");
//   page.html;        // "<div class=\"nvl nuvel\" ...><h1 ...>...</div>"
//   page.variables;   // the options block's "key = value" lines
//
// A converter is built once and is read-only afterwards. `Process` keeps all
// the state of one conversion in a `Conversion` of its own, so one converter
// serves many threads at once without a lock.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/constants.hpp"
#include "nuvel/conversion.hpp"
#include "nuvel/engine.hpp"
#include "nuvel/module.hpp"
#include "nuvel/patterns.hpp"
#include "util/value.hpp"

namespace zel::nuvel {

struct ProcessResult {
  std::string html;
  util::Dictionary variables;  // every value a string; empty without an options block
  // Every file the conversion read or looked for besides the document
  // itself (included files, found or not), in the order first met.
  util::Strings files;
};

class Nuvel {
 public:
  // Deepest nesting of inline conversions (the text of a paragraph, a mark
  // inside it, a mark inside that, ...); deeper text is kept as written.
  // Real text nests a few levels. It stops text such as a megabyte of "*",
  // whose italic marks nest inside each other, from costing a pass over the
  // text and a stack frame per level.
  static constexpr int kMaxInlineNesting = 16;

  util::Strings keys;                                     // module keys in table order
  std::map<std::string, NVLModule, std::less<>> modules;  // the module table

  // A whole document: the options block read and removed, every marked
  // block converted and wrapped, the rest copied. Bytes that are not valid
  // UTF-8 become U+FFFD first, in the page and in every file it includes.
  // Includes do not read the files that refuses names.
  ProcessResult Process(std::string_view data, int language, std::string_view path,
                        FileRefusal refuses = {}) const;
  // The same within a running conversion (included documents).
  ProcessResult Process(Conversion& conversion, std::string_view data, int language,
                        std::string_view path) const;
  // The content of one block, converted and wrapped in the outer element.
  std::string build(Conversion& conversion, std::string_view data, int language,
                    std::string_view path) const;
  // What ends a block opened with fence, the opener's fence group: its
  // closing fence, or for a block without one ("") the next block mark.
  const RE2& BlockCloser(std::string_view fence) const;
  void BuildInto(Conversion& conversion, std::string_view data, int language, std::string_view path,
                 std::string& output) const;
  // data converted by the modules that mode admits: NVL.RAW admits all,
  // other modes the modules whose mode holds every bit of it.
  std::string Analyse(Conversion& conversion, std::string_view data, int language, int mode,
                      std::string_view path) const;
  // The same, appended to output: nested conversions write into the text
  // that holds them instead of copying every level's text into the next.
  // Both are defined with the engine (engine.cpp), which is compiled into
  // them.
  void AnalyseInto(Conversion& conversion, std::string_view data, int language, int mode,
                   std::string_view path, std::string& output) const;
  // The modules that mode admits, for the engine's choice of matches.
  const ModeModules& AdmittedBy(int mode) const { return selection_.Admitted(mode); }

  // The module methods: most write their text at the end of output; those
  // of rare blocks (code sample blocks, code documentation, includes, media)
  // return it.

  // Inline marks.
  void ModuleBold(Conversion& conversion, const PatternMatch& matches, int language,
                  std::string_view path, std::string& output) const;
  void ModuleItalic(Conversion& conversion, const PatternMatch& matches, int language,
                    std::string_view path, std::string& output) const;
  void ModuleUnderline(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const;
  void ModuleStrike(Conversion& conversion, const PatternMatch& matches, int language,
                    std::string_view path, std::string& output) const;
  void ModuleCodeItem(Conversion& conversion, const PatternMatch& matches, int language,
                      std::string_view path, std::string& output) const;
  void ModuleLink(Conversion& conversion, const PatternMatch& matches, int language,
                  std::string_view path, std::string& output) const;

  // Titles, paragraphs and lists.
  void ModuleTitle(Conversion& conversion, const PatternMatch& matches, int language,
                   std::string_view path, std::string& output) const;
  void ModuleParagraph(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const;
  void ModuleList(Conversion& conversion, const PatternMatch& matches, int language,
                  std::string_view path, std::string& output) const;

  // Tables and quotes.
  void ModuleTable(Conversion& conversion, const PatternMatch& matches, int language,
                   std::string_view path, std::string& output) const;
  void ModuleQuote(Conversion& conversion, const PatternMatch& matches, int language,
                   std::string_view path, std::string& output) const;

  // Code blocks, code sample blocks and code documentation.
  void ModuleCodeBlock(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const;
  std::string ModuleCodeSampleBlock(Conversion& conversion, const PatternMatch& matches,
                                    int language, std::string_view path) const;
  std::string ModuleCodeDoc(Conversion& conversion, const PatternMatch& matches, int language,
                            std::string_view path) const;

  // Includes and media.
  std::string ModuleInclude(Conversion& conversion, const PatternMatch& matches, int language,
                            std::string_view path) const;
  std::string ModuleMedia(Conversion& conversion, const PatternMatch& matches, int language,
                          std::string_view path) const;

 private:
  friend Nuvel NewNuvel();
  Nuvel() = default;

  // The opening tag, group 1 converted as inline text, the closing tag.
  void Wrap(std::string_view opening, std::string_view closing, Conversion& conversion,
            const PatternMatch& matches, int language, std::string_view path,
            std::string& output) const;

  ModuleSelection selection_;
  // The closing pattern of every fence a block opener can have.
  std::map<std::string, std::unique_ptr<const util::LazyPattern>, std::less<>> fence_closers_;
};

// The converter with its whole module table.
Nuvel NewNuvel();

}  // namespace zel::nuvel
