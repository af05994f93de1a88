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

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

class Nuvel;
class Conversion;

// One of a module's patterns, compiled when the module first searches:
// used as a pointer to its RE2.
class ModulePattern {
 public:
  explicit ModulePattern(std::string text)
      : pattern_(std::make_unique<const util::LazyPattern>(std::move(text))) {}
  const RE2& operator*() const { return pattern_->get(); }
  const RE2* operator->() const { return &pattern_->get(); }

 private:
  std::unique_ptr<const util::LazyPattern> pattern_;
};

using CompiledPatterns = std::vector<ModulePattern>;

// Finds the module's next match in data; Span is relative to data. No
// match, nor any other occurrence of a match's text, starts before `from`,
// so the search may begin there. A match reported at or after the scope's
// limit is not wanted: the method may report instead that none is reported
// before it (PatternMatch::later).
using PatternMethod =
    std::function<PatternMatch(std::string_view data, const CompiledPatterns& patterns,
                               std::size_t from, const SearchScope& scope)>;

// Writes the text that takes one match's place at the end of output.
// Methods that convert inner text do so through the converter within the
// same conversion, into the same output.
using ModuleMethod =
    std::function<void(const Nuvel& nuvel, Conversion& conversion, const PatternMatch& matches,
                       int language, std::string_view path, std::string& output)>;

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
  // Texts of which every match holds at least one (none when there are
  // none): a text holding none of them cannot match, so its search is
  // skipped, and a search begins near the first one.
  std::vector<std::string> triggers;
  // Where a match starts relative to the first trigger it holds: at that
  // trigger or up to `lead_length` characters before it, their bytes all
  // in `lead`.
  std::bitset<256> lead;
  std::size_t lead_length = 0;
  // Bytes no match starts with, for a module without triggers: a search
  // begins past those that open the text.
  std::bitset<256> never_first;
  // False when the method reads group 0 alone: its other groups are never
  // read.
  bool reads_groups = true;
  // Reads the groups the method reads without the engine, where it can.
  GroupReader group_reader = nullptr;
  // Finds the match of the module's one pattern without the engine, where
  // it can; pattern_method then searches with it.
  Matcher matcher = nullptr;
  // Whether every match its pattern method reports is a match of its one
  // pattern, reported at most one character later, and that pattern holds
  // no assertion about the text after a match ("$", "\\b"): a match found
  // in the first part of a text is then a match in the whole text.
  bool bounded_search = false;
  // Whether the place its pattern method reports is that of a trigger (the
  // character before the mark left out), never one of the lead before it.
  bool reports_at_trigger = false;

  // What its matches depend on besides the text from where they start,
  // which decides what a search from an earlier place of a text still says
  // about a later place: nothing; whether their place starts a line
  // ("(?m)^", true after "\n" and at the start of the searched text);
  // whether a backslash stands right before their mark (patterns that open
  // with "(^|[^\\\\])", where the start of the searched text stands for any
  // other character); or more than that.
  enum class Context { kNone, kLineStart, kBackslash, kOther };
  Context context = Context::kOther;
};

// Where the first match of module in text can start at the earliest, or
// std::string_view::npos when text holds none of its triggers; `trigger`,
// when given, receives where the first trigger stands (the start itself for
// a module without triggers).
std::size_t FirstPossibleStart(const NVLModule& module, std::string_view text,
                               std::size_t* trigger = nullptr);

// Where a match of module can start at the earliest when its first trigger
// in text stands at first: before it, as far back as its lead reaches.
std::size_t LeadStart(const NVLModule& module, std::string_view text, std::size_t first);

// The default pattern method: the first match of the first pattern, its
// groups after group 0 left for PatternsModel::ReadGroups.
PatternMatch DefaultPatternMethod(std::string_view data, const CompiledPatterns& patterns,
                                  std::size_t from = 0, const SearchScope& scope = {});

// The pattern method for an element written as an opening and a closing
// tag (patterns[0] and patterns[1]): groups are the element, the opening
// tag's attribute text and the text between the tags. Tags do not nest.
// A matcher of the opening tag's pattern, when given, finds it where it can.
PatternMatch PairedTagPatternMethod(std::string_view data, const CompiledPatterns& patterns,
                                    std::size_t start = 0, const SearchScope& scope = {},
                                    Matcher opening_matcher = nullptr);

// A pattern text that does not compile stops the program: every pattern of
// the converter is fixed.
NVLModule NewNVLModule(ModuleMethod method, int mode, std::string_view pattern,
                       std::vector<std::string> triggers = {});
NVLModule NewNVLModule(ModuleMethod method, int mode, const NVLModulePattern& pattern,
                       std::vector<std::string> triggers = {});

}  // namespace zel::nuvel
