// A row of the converter's module table: the patterns that find one
// construct and the method that renders it.
//
//   NVLModule bold = NewNVLModule(&Nuvel::ModuleBold, NVL.SUBITEM | NVL.LINKED,
//                                 NVLModulePattern{{"(^|[^\\\\])\\*{2}..."},
//                                                  BoldOrItalicModelMethod}, "*");
//
// A module is built once with the converter and only read afterwards, so
// one module serves every conversion at once.
#pragma once

#include <re2/re2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

class Nuvel;
class Conversion;

using CompiledPatterns = std::vector<std::unique_ptr<const RE2>>;

// Finds the module's next match in data; Span is relative to data.
using PatternMethod =
    std::function<PatternMatch(std::string_view data, const CompiledPatterns& patterns)>;

// Turns one match into the text that takes its place. Methods that convert
// inner text do so through the converter within the same conversion.
using ModuleMethod =
    std::function<std::string(const Nuvel& nuvel, Conversion& conversion,
                              const PatternMatch& matches, int language, std::string_view path)>;

// Several pattern texts with a pattern method of the module's own.
struct NVLModulePattern {
  std::vector<std::string> patterns;
  PatternMethod method;
};

struct NVLModule {
  int mode = 0;  // bit set of NVL.SUBITEM and NVL.LINKED; NVL.RAW for blocks
  CompiledPatterns patterns;
  PatternMethod pattern_method;
  ModuleMethod method;
  // Bytes of which every match holds at least one ("" when there are none):
  // a text holding none of them cannot match, so its search is skipped.
  std::string triggers;
};

// The default pattern method: the first match of the first pattern, its
// groups after group 0 left for PatternsModel::ReadGroups.
PatternMatch DefaultPatternMethod(std::string_view data, const CompiledPatterns& patterns);

// A pattern text that does not compile stops the program: every pattern of
// the converter is fixed.
NVLModule NewNVLModule(ModuleMethod method, int mode, std::string_view pattern,
                       std::string triggers = "");
NVLModule NewNVLModule(ModuleMethod method, int mode, const NVLModulePattern& pattern,
                       std::string triggers = "");

}  // namespace zel::nuvel
