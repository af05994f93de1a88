#include "nuvel/module_table.hpp"

#include <bitset>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "nuvel/constants.hpp"
#include "nuvel/inline_modules.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/presentation_links.hpp"

namespace zel::nuvel {

namespace {

// The adapters of module methods that return their text: flattened, they
// append it without a call of their own (a call per match of the most
// frequent marks).
using PlainModuleMethod = std::string (*)(const PatternMatch&, int, std::string_view);

template <PlainModuleMethod method>
[[gnu::flatten]] void Plain(const Nuvel&, Conversion&, const PatternMatch& matches, int language,
                            std::string_view path, std::string& output) {
  output += method(matches, language, path);
}

// A module method that returns its text.
using ReturningModuleMethod = std::string (Nuvel::*)(Conversion&, const PatternMatch&, int,
                                                     std::string_view) const;

template <ReturningModuleMethod method>
[[gnu::flatten]] void Returned(const Nuvel& nuvel, Conversion& conversion,
                               const PatternMatch& matches, int language, std::string_view path,
                               std::string& output) {
  output += (nuvel.*method)(conversion, matches, language, path);
}

// A pattern method of a module's own, made from the module's matcher and
// group reader.
using PatternMethodOf = PatternMethod (*)(Matcher matcher, GroupReader reader);

// Bold and italic: the marks after a character other than a backslash,
// the match reported from the marks on.
PatternMethod MarksAfterCharacter(Matcher matcher, GroupReader reader) {
  return [matcher, reader](std::string_view data, const CompiledPatterns& patterns,
                           std::size_t from, const SearchScope& scope) {
    return BoldOrItalicModelMethod(data, patterns, from, scope, matcher, reader);
  };
}

// Code sample blocks: an opening and a closing tag.
PatternMethod CodeSampleTags(Matcher /*matcher*/, GroupReader /*reader*/) {
  return [](std::string_view data, const CompiledPatterns& patterns, std::size_t from,
            const SearchScope& scope) {
    return PairedTagPatternMethod(data, patterns, from, scope, FindCodeSampleOpening);
  };
}

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

std::bitset<256> Bytes(std::string_view bytes) {
  std::bitset<256> set;
  for (const char c : bytes) set.set(static_cast<unsigned char>(c));
  return set;
}

// The bytes of ascii and every byte from 0x80 up: a case-insensitive
// letter class also holds letters outside ASCII (the Kelvin sign folds to
// "k").
std::bitset<256> LeadBytes(std::string_view ascii) {
  std::bitset<256> bytes = Bytes(ascii);
  for (std::size_t c = 0x80; c < 256; ++c) bytes.set(c);
  return bytes;
}

// The bytes of any character but a backslash.
std::bitset<256> NotBackslash() {
  return std::bitset<256>().set().reset('\\');
}

constexpr int S = 1;    // NVL.SUBITEM
constexpr int L = 2;    // NVL.LINKED
constexpr int RAW = 0;  // NVL.RAW

// One module, as the table writes it; see NVLModule for what each field
// tells the engine.
struct ModuleRow {
  std::string_view key;
  int mode = RAW;
  ModuleMethod method;
  std::vector<std::string> patterns;
  // Finds the match of the first pattern without the pattern engine, where
  // it can; reads the groups of a match without it, where it can.
  Matcher matcher = nullptr;
  GroupReader group_reader = nullptr;
  // None: the first match of the one pattern (through the matcher when
  // there is one).
  PatternMethodOf pattern_method = nullptr;
  std::vector<std::string> triggers;
  std::bitset<256> lead{};
  std::size_t lead_length = 0;
  std::bitset<256> never_first{};
  bool reports_at_trigger = false;
  bool reads_groups = true;
};

// The module table.
std::vector<ModuleRow> ModuleTable() {
  return {
      {.key = "special_characters",
       .mode = S,
       .method = Plain<ModuleSpecialCharacters>,
       .patterns = {"\\\\([\\(\\{\\[\\*\\\\])"},
       .triggers = {"\\"}},
      {.key = "title",
       .mode = RAW,
       .method = &Nuvel::ModuleTitle,
       .patterns = {"(?m)^(?:(#{1,6})[\\t ]*([^\\r\\n]+)|(={1,6})[\\t ]*([^\\r\\n=]+)={1,6})(?:"
                    "\\n|\\r\\n|\\r){2,}"},
       .matcher = FindTitle,
       .group_reader = ReadTitleGroups,
       .triggers = {"#", "="}},
      {.key = "list",
       .mode = RAW,
       .method = &Nuvel::ModuleList,
       .patterns = {"(?mi)^([\\-\\*#\\+]+|([0-9]+|[a-z]+)\\.)[^\\r\\n]*(\\n|\\r\\n|\\r)([\\t "
                    "]*(([\\-\\*#\\+]+|([0-9]+|[a-z]+)\\.)[^\\r\\n]*)(\\n|\\r\\n|\\r)?)*"},
       .matcher = FindList,
       // "." after a run of digits or letters.
       .triggers = {"-", "*", "#", "+", "."},
       .lead = LeadBytes("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
       .lead_length = kUnbounded,
       .reads_groups = false},
      {.key = "code_block",
       .mode = RAW,
       .method = &Nuvel::ModuleCodeBlock,
       .patterns = {"(?m)^(?:\"{3}([^\\r\\n]*)((?:[^\"]+|[\\r\\n]+|\"{1,2}[^\"])*)\"{3}|\" \" "
                    "\"([^\\r\\n]*)((?:[^\"]+|[\\r\\n]|\"[^ ]|(\" ){1,2}[^\"])*)\" \" "
                    "\"|'{3}([^\\r\\n]*)((?:[^']+|[\\r\\n]+|'{1,2}[^'])*)'{3}|' ' "
                    "'([^\\r\\n]*)((?:[^']+|[\\r\\n]|'[^ ]|(' ){1,2}[^'])*)' ' "
                    "'|`{3}([^\\r\\n]*)((?:[^`]+|[\\r\\n]+|`{1,2}[^`])*)`{3}|` ` "
                    "`([^\\r\\n]*)((?:[^`]+|[\\r\\n]|`[^ ]|(` ){1,2}[^`])*)` ` `)"},
       .matcher = FindCodeBlock,
       .group_reader = ReadCodeBlockGroups,
       .triggers = {"\"\"\"", "\" \" \"", "'''", "' ' '", "```", "` ` `"}},
      {.key = "table",
       .mode = RAW,
       .method = &Nuvel::ModuleTable,
       .patterns =
           {"(?m)^\\[\\|([^\\r\\n]*)[\\r\\n]+((^\\|([^\\]]([^\\r\\n\"\\']|\"([^\"\\\\\\\\]+|"
            "\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\"|\\'([^\\'\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|["
            "\\r\\n]+)*\\')*)?[\\r\\n]+)*)^\\|\\]"},
       .matcher = FindTable,
       .group_reader = ReadTableGroups,
       .triggers = {"[|"}},
      {.key = "quote",
       .mode = RAW,
       .method = &Nuvel::ModuleQuote,
       .patterns = {"(?m)^>[ \\t]*(\\[\\![\\t ]*([^\\] \\t]+)([ \\t]+([^\\]]+))?\\])?(([^\\r\\n]+("
                    "\\r\\n|[\\r\\n])?)*)"},
       .matcher = FindQuote,
       .group_reader = ReadQuoteGroups,
       .triggers = {">"}},
      {.key = "include",
       .mode = RAW,
       .method = Returned<&Nuvel::ModuleInclude>,
       .patterns = {"(?m)^\\[{2}include[ \\t]+([^\\]]+)\\]{2}"},
       .triggers = {"[[include"}},
      {.key = "media",
       .mode = S | L,
       .method = Returned<&Nuvel::ModuleMedia>,
       .patterns =
           {"(?i)\\({2}\\!(image|icon|video|audio|sound|picture)[ \\t]+(\"(([^\"]+|[\\r\\n]+"
            "))\"|\\'(([^\\']+|[\\r\\n]+))\\'|([^ \\t\\)]+))([ \\t]*|[ \\t]+(\"(([^\\\\\\\\\""
            "]+|\\\\\\\\.|[\\r\\n]+)*)\"|\\'(([^\\\\\\\\\\']+|\\\\\\\\.|[\\r\\n]+)*)\\'|([^"
            "\\)]+)))\\){2}"},
       .matcher = FindMedia,
       .triggers = {"((!"}},
      {.key = "code_doc",
       .mode = RAW,
       .method = Returned<&Nuvel::ModuleCodeDoc>,
       .patterns = {"(?m)^\\[{2}@(([^\\]]+|\\][^\\]])+)\\]{2}"},
       .triggers = {"[[@"}},
      {.key = "presentation_links",
       .mode = RAW,
       .method = Plain<ModulePresentationLinks>,
       .patterns = {"(?m)^\\[{2}\"{3}(([^\"]+|[\\r\\n]+|\"{1,2}[^\"])*)\"{3}\\]{2}"},
       .triggers = {"[[\"\"\""}},
      {.key = "code_sample_block",
       .mode = RAW,
       .method = Returned<&Nuvel::ModuleCodeSampleBlock>,
       .patterns = {"(?i)<code\\-sample\\-block([^>]*)>", "(?i)<\\/code\\-sample\\-block>"},
       .pattern_method = CodeSampleTags,
       .triggers = {"<"}},
      {.key = "paragraph",
       .mode = RAW,
       .method = &Nuvel::ModuleParagraph,
       .patterns = {"(?m)^(([^\\r\\n]+(\\n|\\r\\n|\\r)?)+)"},
       .matcher = FindParagraph,
       .never_first = Bytes("\r\n"),
       .reads_groups = false},
      {.key = "bold",
       .mode = S | L,
       .method = &Nuvel::ModuleBold,
       .patterns = {"(^|[^\\\\])\\*{2}((?:[^\\*]+|[\\n\\r]+|\\*[^\\*])+\\*?)\\*{2}"},
       .matcher = FindBold,
       .group_reader = ReadBoldGroups,
       .pattern_method = MarksAfterCharacter,
       .triggers = {"**"},
       .lead = NotBackslash(),
       .lead_length = 1,
       .reports_at_trigger = true},
      {.key = "italic",
       .mode = S | L,
       .method = &Nuvel::ModuleItalic,
       .patterns = {"(^|[^\\\\])\\*((?:[^\\*]+|[\\r\\n]+|\\*{2})+(?:\\*{2})?)\\*"},
       .matcher = FindItalic,
       .group_reader = ReadItalicGroups,
       .pattern_method = MarksAfterCharacter,
       .triggers = {"*"},
       .lead = NotBackslash(),
       .lead_length = 1,
       .reports_at_trigger = true},
      {.key = "underline",
       .mode = S | L,
       .method = &Nuvel::ModuleUnderline,
       .patterns = {"__(([^_]+|_[^_])+)__"},
       .matcher = FindUnderline,
       .group_reader = ReadMarkedGroups,
       .triggers = {"__"}},
      {.key = "strike",
       .mode = S | L,
       .method = &Nuvel::ModuleStrike,
       .patterns = {"~~(([^~]+|~[^~])+)~~"},
       .matcher = FindStrike,
       .group_reader = ReadMarkedGroups,
       .triggers = {"~~"}},
      {.key = "code_item",
       .mode = S | L,
       .method = &Nuvel::ModuleCodeItem,
       .patterns = {"``(([^`]+|`[^`])+)``"},
       .matcher = FindCodeItem,
       .group_reader = ReadMarkedGroups,
       .triggers = {"``"}},
      {.key = "checkbox",
       .mode = S | L,
       .method = Plain<ModuleCheckbox>,
       .patterns = {"(?i)\\[(?:(\\-)|(x)|( ))\\]"},
       .matcher = FindCheckbox,
       .group_reader = ReadCheckGroups,
       .triggers = {"["}},
      {.key = "radio",
       .mode = S | L,
       .method = Plain<ModuleRadio>,
       .patterns = {"(?i)\\((?:(\\-)|(x)|( ))\\)"},
       .matcher = FindRadio,
       .group_reader = ReadCheckGroups,
       .triggers = {"("}},
      {.key = "tick",
       .mode = S | L,
       .method = Plain<ModuleTick>,
       .patterns = {"(?i)\\{(?:(w)|(v)|(x))\\}"},
       .matcher = FindTick,
       .group_reader = ReadTickGroups,
       .triggers = {"{"}},
      {.key = "color_sample",
       .mode = S | L,
       .method = Plain<ModuleColorSample>,
       .patterns = {"(?i)\\[{2}((\\#[a-f0-9]{3,8})|color[ \\t]+([^\\[\\]\\t\\r\\n]+))\\]{2}"},
       .triggers = {"[["}},
      {.key = "exclude",
       .mode = S,
       .method = Plain<ModuleExclude>,
       .patterns = {"\\[{2}\\!(([^\\]]+|\\][^\\]]|[\\r\\n])*)\\]{2}"},
       .triggers = {"[[!"}},
      {.key = "link",
       .mode = S,
       .method = &Nuvel::ModuleLink,
       .patterns =
           {"(?i)(\\[([^\\[\\]]+)\\])?\\((([^\\(\\) \\t]+)[ \\t]+(\"(([^\\\\\\\\\"]+|\\\\\\\\"
            ".|[\\r\\n]+)*)\"|\\'(([^\\\\\\\\\\']+|\\\\\\\\.|[\\r\\n]+)*)\\'|([^\\(\\)]+)?)"
            ")[ \\t]*\\)|\\[(\\+?[0-9 ]{5,22}|[^ \\]]+)([\\t ]+([^\\]]*))?\\]|([a-z0-9]{3,8"
            "}\\:\\/{2}[^ \\(\\[\\)\\]>]+|[a-z\\.0-9_\\-]+@[a-z\\.0-9_\\-]+\\.[a-z0-9]+)"},
       .matcher = FindLink,
       .group_reader = ReadLinkGroups,
       // Bracketed and parenthesised forms, "://" of an address, "@" of an
       // e-mail, the last two after a run of address bytes.
       .triggers = {"[", "(", "://", "@"},
       .lead = LeadBytes("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._-"),
       .lead_length = kUnbounded},
  };
}

// Whether text holds an assertion about what follows a match: "$", "\\b",
// "\\B", "\\z" (an escaped backslash before b counts too, which only
// costs a bounded search).
bool AssertsAfter(std::string_view text) {
  return text.find('$') != std::string_view::npos || text.find("\\b") != std::string_view::npos ||
         text.find("\\B") != std::string_view::npos || text.find("\\z") != std::string_view::npos;
}

// What the pattern texts assert about the text before a place: "^" under
// "(?m)" or not, and the assertions that look at the character before
// ("\\b", "\\B") or at the start of the text ("\\A").
struct StartAssertions {
  bool caret = false;
  bool multi_line = false;
  bool other = false;
};

void AddStartAssertions(std::string_view text, StartAssertions& found) {
  bool in_class = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (!in_class && i + 1 < text.size() &&
          std::string_view("bBA").find(text[i + 1]) != std::string_view::npos) {
        found.other = true;
      }
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
      // A "^" that negates the class, and a "]" first in it, are members.
      if (i + 1 < text.size() && text[i + 1] == '^') ++i;
      if (i + 1 < text.size() && text[i + 1] == ']') ++i;
    } else if (c == '(' && text.substr(i).starts_with("(?")) {
      // Flags up to ")" or ":"; the converter's patterns set them first.
      for (std::size_t j = i + 2; j < text.size() && text[j] != ')' && text[j] != ':'; ++j) {
        if (text[j] == 'm') found.multi_line = true;
      }
    } else if (c == '^') {
      found.caret = true;
    }
  }
}

NVLModule::Context ContextOf(const ModuleRow& row) {
  StartAssertions found;
  for (const std::string& text : row.patterns) AddStartAssertions(text, found);
  if (found.other) return NVLModule::Context::kOther;
  if (!found.caret) return NVLModule::Context::kNone;
  if (found.multi_line) return NVLModule::Context::kLineStart;
  // The start of the text stands for the character before the mark, which
  // the pattern method leaves out of what it reports.
  static constexpr std::string_view kEscapable = "(^|[^\\\\])";
  if (row.patterns.size() != 1 || !row.reports_at_trigger ||
      !row.patterns.front().starts_with(kEscapable)) {
    return NVLModule::Context::kOther;
  }
  StartAssertions rest;
  AddStartAssertions(std::string_view(row.patterns.front()).substr(kEscapable.size()), rest);
  return rest.caret ? NVLModule::Context::kOther : NVLModule::Context::kBackslash;
}

NVLModule NewModule(ModuleRow& row) {
  if (!row.pattern_method && row.patterns.size() != 1) {
    throw std::logic_error("a module of several patterns needs a pattern method of its own");
  }
  NVLModule module =
      row.pattern_method
          ? NewNVLModule(
                std::move(row.method), row.mode,
                NVLModulePattern{row.patterns, row.pattern_method(row.matcher, row.group_reader)},
                std::move(row.triggers))
          : NewNVLModule(std::move(row.method), row.mode, row.patterns.front(),
                         std::move(row.triggers));
  module.lead = row.lead;
  module.lead_length = row.lead_length;
  module.reads_groups = row.reads_groups;
  module.group_reader = row.group_reader;
  module.matcher = row.matcher;
  if (module.matcher != nullptr && !row.pattern_method) {
    module.pattern_method = [matcher = module.matcher](std::string_view data,
                                                       const CompiledPatterns& patterns,
                                                       std::size_t from, const SearchScope& scope) {
      return Patterns.Find(data, *patterns.front(), from, matcher, scope);
    };
  }
  module.never_first = row.never_first;
  module.reports_at_trigger = row.reports_at_trigger;
  module.bounded_search = row.patterns.size() == 1 && !AssertsAfter(row.patterns.front());
  module.context = ContextOf(row);
  return module;
}

}  // namespace

std::vector<KeyedModule> NewModuleTable() {
  std::vector<KeyedModule> table;
  for (ModuleRow& row : ModuleTable()) table.push_back({std::string(row.key), NewModule(row)});
  return table;
}

}  // namespace zel::nuvel
