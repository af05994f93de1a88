#include "nuvel/nuvel.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <boost/container/small_vector.hpp>
#include <cstring>
#include <stdexcept>

#include "nuvel/group_readers.hpp"
#include "nuvel/inline_modules.hpp"
#include "nuvel/presentation_links.hpp"
#include "nuvel/text.hpp"
#include "nuvel/utf8.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

using PlainModuleMethod = std::string (*)(const PatternMatch&, int, std::string_view);

template <PlainModuleMethod method>
void Plain(const Nuvel&, Conversion&, const PatternMatch& matches, int language,
           std::string_view path, std::string& output) {
  output += method(matches, language, path);
}

// A module method that returns its text.
using ReturningModuleMethod = std::string (Nuvel::*)(Conversion&, const PatternMatch&, int,
                                                     std::string_view) const;

template <ReturningModuleMethod method>
void Returned(const Nuvel& nuvel, Conversion& conversion, const PatternMatch& matches, int language,
              std::string_view path, std::string& output) {
  output += (nuvel.*method)(conversion, matches, language, path);
}

struct ModuleRow {
  std::string_view key;
  int mode;
  ModuleMethod method;
  NVLModulePattern pattern;  // one text and no method: the default pattern method
  util::Strings triggers;
  std::bitset<256> lead{};  // see NVLModule
  std::size_t lead_length = 0;
  bool reads_groups = true;
  std::bitset<256> never_first{};  // see NVLModule
  bool reports_at_trigger = false;
};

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

// The modules whose groups are read straight from their matches.
GroupReader GroupReaderOf(std::string_view key) {
  static constexpr std::pair<std::string_view, GroupReader> kReaders[] = {
      {"title", ReadTitleGroups},      {"code_block", ReadCodeBlockGroups},
      {"table", ReadTableGroups},      {"quote", ReadQuoteGroups},
      {"bold", ReadBoldGroups},        {"italic", ReadItalicGroups},
      {"underline", ReadMarkedGroups}, {"strike", ReadMarkedGroups},
      {"code_item", ReadMarkedGroups}, {"link", ReadLinkGroups},
      {"checkbox", ReadCheckGroups},   {"radio", ReadCheckGroups},
      {"tick", ReadTickGroups}};
  for (const auto& [name, reader] : kReaders) {
    if (name == key) return reader;
  }
  return nullptr;
}

// The modules whose pattern is found by a hand-written matcher.
Matcher MatcherOf(std::string_view key) {
  static constexpr std::pair<std::string_view, Matcher> kMatchers[] = {
      {"list", FindList},           {"bold", FindBold},          {"italic", FindItalic},
      {"checkbox", FindCheckbox},   {"radio", FindRadio},        {"tick", FindTick},
      {"paragraph", FindParagraph}, {"quote", FindQuote},        {"underline", FindUnderline},
      {"strike", FindStrike},       {"code_item", FindCodeItem}, {"link", FindLink},
      {"media", FindMedia}};
  for (const auto& [name, matcher] : kMatchers) {
    if (name == key) return matcher;
  }
  return nullptr;
}

constexpr int S = 1;    // NVL.SUBITEM
constexpr int L = 2;    // NVL.LINKED
constexpr int RAW = 0;  // NVL.RAW

// The module table. Order matters: at the same starting place the module
// listed first wins.
std::vector<ModuleRow> ModuleTable() {
  // Bold and italic are searched with their matchers and group readers.
  auto bold_or_italic = [](std::string_view key, std::string text) {
    const Matcher matcher = MatcherOf(key);
    const GroupReader reader = GroupReaderOf(key);
    return NVLModulePattern{
        {std::move(text)},
        [matcher, reader](std::string_view data, const CompiledPatterns& patterns, std::size_t from,
                          const SearchScope& scope) {
          return BoldOrItalicModelMethod(data, patterns, from, scope, matcher, reader);
        }};
  };
  auto single = [](std::string text) { return NVLModulePattern{{std::move(text)}, nullptr}; };
  std::vector<ModuleRow> rows;
  rows.push_back({"special_characters",
                  S,
                  Plain<ModuleSpecialCharacters>,
                  single("\\\\([\\(\\{\\[\\*\\\\])"),
                  {"\\"}});
  rows.push_back(
      {"title",
       RAW,
       &Nuvel::ModuleTitle,
       single("(?m)^(?:(#{1,6})[\\t ]*([^\\r\\n]+)|(={1,6})[\\t ]*([^\\r\\n=]+)={1,6})(?:"
              "\\n|\\r\\n|\\r){2,}"),
       {"#", "="}});
  rows.push_back({"list",
                  RAW,
                  &Nuvel::ModuleList,
                  single("(?mi)^([\\-\\*#\\+]+|([0-9]+|[a-z]+)\\.)[^\\r\\n]*(\\n|\\r\\n|\\r)([\\t "
                         "]*(([\\-\\*#\\+]+|([0-9]+|[a-z]+)\\.)[^\\r\\n]*)(\\n|\\r\\n|\\r)?)*"),
                  // "." after a run of digits or letters.
                  {"-", "*", "#", "+", "."},
                  LeadBytes("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  kUnbounded,
                  false});
  rows.push_back({"code_block",
                  RAW,
                  &Nuvel::ModuleCodeBlock,
                  single("(?m)^(?:\"{3}([^\\r\\n]*)((?:[^\"]+|[\\r\\n]+|\"{1,2}[^\"])*)\"{3}|\" \" "
                         "\"([^\\r\\n]*)((?:[^\"]+|[\\r\\n]|\"[^ ]|(\" ){1,2}[^\"])*)\" \" "
                         "\"|'{3}([^\\r\\n]*)((?:[^']+|[\\r\\n]+|'{1,2}[^'])*)'{3}|' ' "
                         "'([^\\r\\n]*)((?:[^']+|[\\r\\n]|'[^ ]|(' ){1,2}[^'])*)' ' "
                         "'|`{3}([^\\r\\n]*)((?:[^`]+|[\\r\\n]+|`{1,2}[^`])*)`{3}|` ` "
                         "`([^\\r\\n]*)((?:[^`]+|[\\r\\n]|`[^ ]|(` ){1,2}[^`])*)` ` `)"),
                  {"\"\"\"", "\" \" \"", "'''", "' ' '", "```", "` ` `"}});
  rows.push_back(
      {"table",
       RAW,
       &Nuvel::ModuleTable,
       single(
           "(?m)^\\[\\|([^\\r\\n]*)[\\r\\n]+((^\\|([^\\]]([^\\r\\n\"\\']|\"([^\"\\\\\\\\]+|"
           "\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\"|\\'([^\\'\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)"
           "*\\')*)?[\\r\\n]+)*)^\\|\\]"),
       {"[|"}});
  rows.push_back(
      {"quote",
       RAW,
       &Nuvel::ModuleQuote,
       single("(?m)^>[ \\t]*(\\[\\![\\t ]*([^\\] \\t]+)([ \\t]+([^\\]]+))?\\])?(([^\\r\\n]+("
              "\\r\\n|[\\r\\n])?)*)"),
       {">"}});
  rows.push_back({"include",
                  RAW,
                  Returned<&Nuvel::ModuleInclude>,
                  single("(?m)^\\[{2}include[ \\t]+([^\\]]+)\\]{2}"),
                  {"[[include"}});
  rows.push_back(
      {"media",
       S | L,
       Returned<&Nuvel::ModuleMedia>,
       single(
           "(?i)\\({2}\\!(image|icon|video|audio|sound|picture)[ \\t]+(\"(([^\"]+|[\\r\\n]+))\"|"
           "\\'(([^\\']+|[\\r\\n]+))\\'|([^ \\t\\)]+))([ \\t]*|[ \\t]+(\"(([^\\\\\\\\\"]+|\\\\\\\\."
           "|[\\r\\n]+)*)\"|\\'(([^\\\\\\\\\\']+|\\\\\\\\.|[\\r\\n]+)*)\\'|([^\\)]+)))\\){2}"),
       {"((!"}});
  rows.push_back({"code_doc",
                  RAW,
                  Returned<&Nuvel::ModuleCodeDoc>,
                  single("(?m)^\\[{2}@(([^\\]]+|\\][^\\]])+)\\]{2}"),
                  {"[[@"}});
  rows.push_back({"presentation_links",
                  RAW,
                  Plain<ModulePresentationLinks>,
                  single("(?m)^\\[{2}\"{3}(([^\"]+|[\\r\\n]+|\"{1,2}[^\"])*)\"{3}\\]{2}"),
                  {"[[\"\"\""}});
  rows.push_back(
      {"code_sample_block",
       RAW,
       Returned<&Nuvel::ModuleCodeSampleBlock>,
       NVLModulePattern{{"(?i)<code\\-sample\\-block([^>]*)>", "(?i)<\\/code\\-sample\\-block>"},
                        [](std::string_view data, const CompiledPatterns& patterns,
                           std::size_t from, const SearchScope& scope) {
                          return PairedTagPatternMethod(data, patterns, from, scope,
                                                        FindCodeSampleOpening);
                        }},
       {"<"}});
  rows.push_back({"paragraph",
                  RAW,
                  &Nuvel::ModuleParagraph,
                  single("(?m)^(([^\\r\\n]+(\\n|\\r\\n|\\r)?)+)"),
                  {},
                  {},
                  0,
                  false,
                  Bytes("\r\n")});
  rows.push_back(
      {"bold",
       S | L,
       &Nuvel::ModuleBold,
       bold_or_italic("bold", "(^|[^\\\\])\\*{2}((?:[^\\*]+|[\\n\\r]+|\\*[^\\*])+\\*?)\\*{2}"),
       {"**"},
       NotBackslash(),
       1,
       true,
       {},
       true});
  rows.push_back(
      {"italic",
       S | L,
       &Nuvel::ModuleItalic,
       bold_or_italic("italic", "(^|[^\\\\])\\*((?:[^\\*]+|[\\r\\n]+|\\*{2})+(?:\\*{2})?)\\*"),
       {"*"},
       NotBackslash(),
       1,
       true,
       {},
       true});
  rows.push_back(
      {"underline", S | L, &Nuvel::ModuleUnderline, single("__(([^_]+|_[^_])+)__"), {"__"}});
  rows.push_back({"strike", S | L, &Nuvel::ModuleStrike, single("~~(([^~]+|~[^~])+)~~"), {"~~"}});
  rows.push_back(
      {"code_item", S | L, &Nuvel::ModuleCodeItem, single("``(([^`]+|`[^`])+)``"), {"``"}});
  rows.push_back(
      {"checkbox", S | L, Plain<ModuleCheckbox>, single("(?i)\\[(?:(\\-)|(x)|( ))\\]"), {"["}});
  rows.push_back(
      {"radio", S | L, Plain<ModuleRadio>, single("(?i)\\((?:(\\-)|(x)|( ))\\)"), {"("}});
  rows.push_back({"tick", S | L, Plain<ModuleTick>, single("(?i)\\{(?:(w)|(v)|(x))\\}"), {"{"}});
  rows.push_back({"color_sample",
                  S | L,
                  Plain<ModuleColorSample>,
                  single("(?i)\\[{2}((\\#[a-f0-9]{3,8})|color[ \\t]+([^\\[\\]\\t\\r\\n]+))\\]{2}"),
                  {"[["}});
  rows.push_back({"exclude",
                  S,
                  Plain<ModuleExclude>,
                  single("\\[{2}\\!(([^\\]]+|\\][^\\]]|[\\r\\n])*)\\]{2}"),
                  {"[[!"}});
  rows.push_back(
      {"link",
       S,
       &Nuvel::ModuleLink,
       single("(?i)(\\[([^\\[\\]]+)\\])?\\((([^\\(\\) \\t]+)[ \\t]+(\"(([^\\\\\\\\\"]+|\\\\\\\\.|["
              "\\r\\n]+)*)\"|\\'(([^\\\\\\\\\\']+|\\\\\\\\.|[\\r\\n]+)*)\\'|([^\\(\\)]+)?))[ "
              "\\t]*\\)|\\[(\\+?[0-9 ]{5,22}|[^ \\]]+)([\\t ]+([^\\]]*))?\\]|([a-z0-9]{3,8}\\:\\/"
              "{2}[^ \\(\\[\\)\\]>]+|[a-z\\.0-9_\\-]+@[a-z\\.0-9_\\-]+\\.[a-z0-9]+)"),
       // Bracketed and parenthesised forms, "://" of an address, "@" of an e-mail,
       // the last two after a run of address bytes.
       {"[", "(", "://", "@"},
       LeadBytes("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._-"),
       kUnbounded});
  return rows;
}

// Every fence a block opener can have: three quotes, apostrophes or
// backticks, each optionally followed by one space.
std::vector<std::string> Fences() {
  std::vector<std::string> fences;
  for (const char mark : {'"', '\'', '`'}) {
    for (int spaces = 0; spaces < 8; ++spaces) {
      std::string fence;
      for (int i = 0; i < 3; ++i) {
        fence += mark;
        if ((spaces >> i) & 1) fence += ' ';
      }
      fences.push_back(fence);
    }
  }
  return fences;
}

// Where the closing fence of a block can be sought from in text: the
// closing pattern "(?m)^\\s*" + fence matches from a line start through
// white space to the fence, so neither it nor its text can start before
// the white space that precedes the fence's first occurrence. npos when
// the fence does not occur.
std::size_t CloserSearchStart(std::string_view text, std::string_view fence) {
  std::size_t start = text.find(fence);
  if (start == std::string_view::npos) return start;
  // "\\s" is [\t\n\f\r ].
  while (start > 0 &&
         std::string_view(" \t\n\f\r").find(text[start - 1]) != std::string_view::npos) {
    --start;
  }
  return start;
}

// Whether text may hold an options block: its opening line names
// "-options", in any case (and "s" may be written as the long s, which a
// case-insensitive pattern takes for it).
bool MayHoldOptions(std::string_view text) {
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
    static constexpr std::string_view kWord = "option";
    std::size_t i = 0;
    while (i < kWord.size() && at + 1 + i < text.size() &&
           util::ToASCIILower(text[at + 1 + i]) == kWord[i]) {
      ++i;
    }
    if (i < kWord.size()) continue;
    const std::string_view rest = text.substr(at + 1 + kWord.size());
    if (rest.starts_with("s") || rest.starts_with("S") || rest.starts_with("\xC5\xBF")) return true;
  }
  return false;
}

// A module's state within one Analyse call, in places of the analysed text.
// A search falls due when the chosen match overlaps the module's match; it
// then runs on the text from the end of that match (`base`). It is run only
// when its result is needed: when its match could be the next one chosen,
// or when the next chosen match might overlap it. Until then it is known
// only that its search may begin at `least` and that the match it reports
// cannot lie before `bound`.
struct NVLAnalyseItem {
  const NVLModule* module = nullptr;
  bool exists = true;
  bool due = true;
  std::size_t base = 0;
  std::size_t least = 0;
  std::size_t bound = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  PatternMatch matches;
  // What its searches read, for the next ones.
  ReadRuns runs;
  // The place its first trigger was last sought from, where it was found
  // and where the lead before it begins.
  std::size_t looked_from = std::string_view::npos;
  std::size_t trigger = 0;
  std::size_t lead_from = 0;
};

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
  for (const std::string& text : row.pattern.patterns) AddStartAssertions(text, found);
  if (found.other) return NVLModule::Context::kOther;
  if (!found.caret) return NVLModule::Context::kNone;
  if (found.multi_line) return NVLModule::Context::kLineStart;
  // The start of the text stands for the character before the mark, which
  // the pattern method leaves out of what it reports.
  static constexpr std::string_view kEscapable = "(^|[^\\\\])";
  if (row.pattern.patterns.size() != 1 || !row.reports_at_trigger ||
      !row.pattern.patterns.front().starts_with(kEscapable)) {
    return NVLModule::Context::kOther;
  }
  StartAssertions rest;
  AddStartAssertions(std::string_view(row.pattern.patterns.front()).substr(kEscapable.size()),
                     rest);
  return rest.caret ? NVLModule::Context::kOther : NVLModule::Context::kBackslash;
}

}  // namespace

Nuvel NewNuvel() {
  Nuvel nuvel;
  for (ModuleRow& row : ModuleTable()) {
    NVLModule module =
        row.pattern.method
            ? NewNVLModule(std::move(row.method), row.mode, row.pattern, std::move(row.triggers))
            : NewNVLModule(std::move(row.method), row.mode, row.pattern.patterns.front(),
                           std::move(row.triggers));
    module.lead = row.lead;
    module.lead_length = row.lead_length;
    module.reads_groups = row.reads_groups;
    module.group_reader = GroupReaderOf(row.key);
    module.matcher = MatcherOf(row.key);
    if (module.matcher != nullptr && !row.pattern.method) {
      module.pattern_method = [matcher = module.matcher](
                                  std::string_view data, const CompiledPatterns& patterns,
                                  std::size_t from, const SearchScope& scope) {
        return Patterns.Find(data, *patterns.front(), from, matcher, scope);
      };
    }
    module.never_first = row.never_first;
    module.reports_at_trigger = row.reports_at_trigger;
    module.bounded_search =
        row.pattern.patterns.size() == 1 && !AssertsAfter(row.pattern.patterns.front());
    module.context = ContextOf(row);
    nuvel.keys.emplace_back(row.key);
    nuvel.modules.emplace(std::string(row.key), std::move(module));
  }
  for (const std::string& key : nuvel.keys) nuvel.ordered_.push_back(&nuvel.modules.at(key));
  // admitted_[4] stays empty: a mode with other bits admits no module.
  for (int mode = 0; mode < 4; ++mode) {
    Nuvel::Admitted& admitted = nuvel.admitted_[static_cast<std::size_t>(mode)];
    for (const NVLModule* module : nuvel.ordered_) {
      if (mode != NVL.RAW && (module->mode & mode) != mode) continue;
      if (admitted.modules.size() == 32) throw std::length_error("too many modules for a mode");
      const std::uint32_t bit = std::uint32_t{1} << admitted.modules.size();
      admitted.modules.push_back(module);
      admitted.all |= bit;
      if (module->triggers.empty()) admitted.untriggered |= bit;
      for (const std::string& trigger : module->triggers) {
        admitted.by_first_byte[static_cast<unsigned char>(trigger.front())] |= bit;
      }
    }
    for (std::size_t byte = 0; byte < 256; ++byte) {
      if (admitted.by_first_byte[byte] != 0) {
        admitted.first_bytes.emplace_back(static_cast<char>(byte), admitted.by_first_byte[byte]);
      }
    }
  }
  RE2::Options options;
  options.set_log_errors(false);
  for (const std::string& fence : Fences()) {
    auto closer = std::make_unique<const RE2>("(?m)^\\s*" + fence, options);
    util::CheckPattern(*closer);
    nuvel.fence_closers_.emplace(fence, std::move(closer));
  }
  return nuvel;
}

ProcessResult Nuvel::Process(std::string_view data, int language, std::string_view path,
                             FileRefusal refuses) const {
  Conversion conversion;
  conversion.refuses = std::move(refuses);
  ProcessResult result = Process(conversion, data, language, path);
  result.files = std::move(conversion.files);
  return result;
}

ProcessResult Nuvel::Process(Conversion& conversion, std::string_view data, int language,
                             std::string_view path) const {
  ProcessResult result;
  // The document is copied only when it changes: its invalid bytes
  // replaced or its options block removed.
  std::optional<std::string> owned = ToValidUTF8(data);
  std::string_view document = owned ? std::string_view(*owned) : data;

  const PatternMatch options =
      MayHoldOptions(document) ? Patterns.Match(document, Patterns.RE_OPTIONS) : PatternMatch();
  if (options.Ok) {
    std::string_view lines = options.Groups[1];
    while (true) {
      const PatternMatch option = Patterns.Match(lines, Patterns.RE_OPTION);
      if (!option.Ok) break;
      result.variables.insert_or_assign(Trim(option.Groups[1]),
                                        util::Value(Trim(option.Groups[2])));
      lines.remove_prefix(option.Span[1]);
    }
    std::string without(document.substr(0, options.Span[0]));
    without.append(document.substr(options.Span[1]));
    owned = std::move(without);
    document = *owned;
  }

  // The page is mostly longer than its text: growing it by steps from
  // nothing copies it again and again.
  result.html.reserve(2 * document.size());
  std::string_view remainder = document;
  while (true) {
    const PatternMatch mark = Patterns.Match(remainder, Patterns.RE_BLOCK_MARK);
    if (!mark.Ok) break;
    result.html.append(remainder.substr(0, mark.Span[0]));
    const std::string_view fence = mark.Groups[1];
    const RE2& closer =
        fence.empty() ? Patterns.RE_BLOCK_MARK : *fence_closers_.find(fence)->second;
    remainder.remove_prefix(mark.Span[1]);
    const PatternMatch close =
        Patterns.Match(remainder, closer, fence.empty() ? 0 : CloserSearchStart(remainder, fence));
    if (!close.Ok) {
      BuildInto(conversion, remainder, language, path, result.html);
      return result;
    }
    BuildInto(conversion, remainder.substr(0, close.Span[0]), language, path, result.html);
    remainder.remove_prefix(close.Span[1]);
  }
  result.html.append(remainder);
  return result;
}

std::string Nuvel::build(Conversion& conversion, std::string_view data, int language,
                         std::string_view path) const {
  std::string output;
  BuildInto(conversion, data, language, path, output);
  return output;
}

void Nuvel::BuildInto(Conversion& conversion, std::string_view data, int language,
                      std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  output +=
      "<div class=\"nvl nuvel\" data-dictionary-processed=\"false\" "
      "data-menu-processed=\"false\">";
  if (DefaultTabulation(data) == 0) {
    AnalyseInto(conversion, data, language, NVL.RAW, path, output);
  } else {
    AnalyseInto(conversion, NVLRemoveDefaultTabulations(data), language, NVL.RAW, path, output);
  }
  output += "<div class=\"nvl-process-and-loaded\"></div></div>";
}

std::string Nuvel::Analyse(Conversion& conversion, std::string_view data, int language, int mode,
                           std::string_view path) const {
  std::string output;
  AnalyseInto(conversion, data, language, mode, path, output);
  return output;
}

void Nuvel::AnalyseInto(Conversion& conversion, std::string_view data, int language, int mode,
                        std::string_view path, std::string& output) const {
  // Block conversions nest only through includes, which bound themselves.
  const int inline_level = mode == NVL.RAW ? 0 : 1;
  if (conversion.inline_depth + inline_level > kMaxInlineNesting) {
    output.append(data);
    return;
  }
  struct DepthGuard {
    int& depth;
    int level;
    ~DepthGuard() { depth -= level; }
  } guard{conversion.inline_depth += inline_level, inline_level};
  if (conversion.analyser != nullptr) {
    conversion.analyser(*this, conversion, data, language, mode, path, output);
    return;
  }

  // The search that falls due at place at.
  const auto due_at = [&](NVLAnalyseItem& item, std::size_t at) {
    item.due = true;
    item.base = at;
    // From any place up to the first trigger found last, that trigger is
    // still the first, and the lead before it reaches as far back, but not
    // past the place: a lead of unbounded length (the letters before "@")
    // is not read again after each match that ends inside it.
    if (item.looked_from > at || at > item.trigger) {
      std::size_t trigger = 0;
      const std::size_t start = FirstPossibleStart(*item.module, data.substr(at), &trigger);
      if (start == std::string_view::npos) {
        item.exists = false;
        return;
      }
      item.looked_from = at;
      item.trigger = at + trigger;
      item.lead_from = at + start;
    }
    item.least = std::max(at, item.lead_from);
    // After a character of one byte, the match is reported at its mark,
    // the trigger; after a longer one, from the character on, which is
    // where the search begins.
    const bool at_trigger = item.module->reports_at_trigger &&
                            (item.trigger == at || util::IsASCII(data[item.trigger - 1]));
    item.bound = at_trigger ? item.trigger : item.least;
  };
  // The due search of item, run on its text up to end.
  const auto search_before = [&](const NVLAnalyseItem& item, std::size_t end) {
    return item.module->pattern_method(data.substr(item.base, end - item.base),
                                       item.module->patterns, item.least - item.base,
                                       SearchScope());
  };
  // The due search of item, which may stop looking at limit: a match that
  // starts there or later would not be chosen next. Finding none before
  // it, the search stays due and is known not to report a match before
  // where it stopped.
  const auto search = [&](NVLAnalyseItem& item, std::size_t limit) {
    SearchScope scope;
    scope.runs = &item.runs;
    if (limit < data.size()) scope.limit = limit - item.base;
    item.matches = item.module->pattern_method(data.substr(item.base), item.module->patterns,
                                               item.least - item.base, scope);
    if (item.matches.later) {
      item.least = std::max(item.least, item.base + item.matches.Span[0]);
      item.bound = std::max(item.bound, item.least);
      return;
    }
    item.exists = item.matches.Ok;
    item.due = false;
    item.from = item.base + item.matches.Span[0];
    item.to = item.base + item.matches.Span[1];
  };
  // Whether the due search of item finds a match that starts before at,
  // told by whether its text up to at holds a whole match: the search for
  // any match stops at the first place one ends, mostly a few bytes on.
  // False when that does not tell.
  const auto ends_before = [&](const NVLAnalyseItem& item, std::size_t at) {
    if (!item.module->bounded_search) return false;
    const std::string_view before = data.substr(item.base, at - item.base);
    std::size_t start = 0;
    std::size_t end = 0;
    const Found known =
        item.module->matcher == nullptr
            ? Found::kUnknown
            : item.module->matcher(before, item.least - item.base, SearchScope(), start, end);
    if (known != Found::kUnknown) return known == Found::kMatch;
    // The leftmost match starts no later than that one, and is reported at
    // most one character later, which is still inside that one.
    return item.module->patterns.front()->Match(re2::StringPiece(before.data(), before.size()),
                                                item.least - item.base, before.size(),
                                                RE2::UNANCHORED, nullptr, 0);
  };
  // The chosen match ended at at, past where the due search of item may
  // report its match. The rules search again from at when that match
  // starts before at, and keep it otherwise; what the search from at finds
  // is the same but for a match at at itself that its different start lets
  // in, so the search from at takes the place of the due one wherever that
  // start lets in nothing: no text is searched twice.
  const auto settle = [&](NVLAnalyseItem& item, std::size_t at) {
    const std::size_t base = item.base;
    const std::size_t least = item.least;
    due_at(item, at);
    // No match of the search from at starts at at: none is let in.
    if (!item.exists || item.least > at) return;
    switch (item.module->context) {
      case NVLModule::Context::kNone:
        return;
      case NVLModule::Context::kLineStart:
        // at starts a line in both texts.
        if (data[at - 1] == '\n') return;
        break;
      case NVLModule::Context::kBackslash: {
        // A mark at at: the start of the text lets it in, the backslash
        // before it keeps it out.
        if (data[at - 1] != '\\') return;
        // A match that starts before at, and which a match at at would
        // have to overlap, ends within the marks at at: searched up to
        // them. Without one, the due search finds what a search from the
        // backslash finds, where no mark at at is let in.
        const std::size_t end = util::NextCharacterStart(data, std::min(data.size(), at + 3));
        item.base = base;
        item.least = least;
        const PatternMatch before = search_before(item, end);
        due_at(item, before.Ok && item.base + before.Span[0] < at ? at : at - 1);
        return;
      }
      case NVLModule::Context::kOther:
        break;
    }
    // Told only by the due search itself, which need not look past at: a
    // match reported there or later is kept, found when it is needed.
    item.base = base;
    item.least = least;
    if (ends_before(item, at)) {
      due_at(item, at);
      return;
    }
    search(item, at);
    if (!item.due && item.exists && item.from < at) due_at(item, at);
  };
  // Only the modules the text holds a trigger's first byte of can match:
  // mostly a few, kept without a heap allocation. The first bytes are read
  // with a table; in the rest of a longer text, memchr (many bytes a step)
  // seeks only the trigger bytes of the modules not yet found possible.
  const Admitted& admitted = AdmittedBy(mode);
  std::uint32_t possible = admitted.untriggered;
  const auto modules_of = [&](std::size_t at) {
    return admitted.by_first_byte[static_cast<unsigned char>(data[at])];
  };
  const std::size_t head = std::min<std::size_t>(data.size(), 64);
  std::size_t at = 0;
  // Four bytes a step: one loop test for four lookups.
  for (; at + 4 <= head; at += 4) {
    possible |= modules_of(at) | modules_of(at + 1) | modules_of(at + 2) | modules_of(at + 3);
  }
  for (; at < head; ++at) possible |= modules_of(at);
  for (const auto& [byte, modules] : admitted.first_bytes) {
    if (at == data.size() || possible == admitted.all) break;
    if ((modules & ~possible) != 0 &&
        std::memchr(data.data() + at, byte, data.size() - at) != nullptr) {
      possible |= modules;
    }
  }
  if (possible == 0) {
    // Plain text (a table cell, a list item without marks): kept as it is.
    output.append(data);
    return;
  }
  boost::container::small_vector<NVLAnalyseItem, 8> items;
  for (std::size_t i = 0; i < admitted.modules.size(); ++i) {
    if ((possible >> i & 1) == 0) continue;
    NVLAnalyseItem item{admitted.modules[i]};
    due_at(item, 0);
    if (item.exists) items.push_back(std::move(item));
  }

  std::size_t done = 0;
  while (true) {
    // The earliest match wins, at the same place the one listed first. A
    // due search runs only when its match could win, the one whose match
    // may lie earliest first.
    NVLAnalyseItem* selected = nullptr;
    const auto wins = [&](const NVLAnalyseItem& item, std::size_t at) {
      return selected == nullptr
                 ? at < data.size()
                 : at < selected->from || (at == selected->from && &item < selected);
    };
    for (NVLAnalyseItem& item : items) {
      if (item.exists && !item.due && wins(item, item.from)) selected = &item;
    }
    while (true) {
      NVLAnalyseItem* next = nullptr;
      for (NVLAnalyseItem& item : items) {
        if (!item.exists || !item.due || !wins(item, item.bound)) continue;
        if (next == nullptr || item.bound < next->bound) next = &item;
      }
      if (next == nullptr) break;
      // It is wanted only if it comes before every other: the chosen match
      // so far and the places of the other due matches.
      std::size_t limit = selected == nullptr ? data.size() : selected->from;
      const NVLAnalyseItem* first = selected;
      for (const NVLAnalyseItem& item : items) {
        if (&item == next || !item.exists || !item.due) continue;
        if (item.bound < limit || (item.bound == limit && (first == nullptr || &item < first))) {
          limit = item.bound;
          first = &item;
        }
      }
      // At the same place the one listed first wins.
      search(*next, first != nullptr && next < first ? limit + 1 : limit);
      if (next->due) continue;
      if (next->exists && wins(*next, next->from)) selected = next;
    }
    if (selected == nullptr) break;
    output.append(data.substr(done, selected->from - done));
    if (selected->module->reads_groups) {
      Patterns.ReadGroups(selected->matches, selected->module->group_reader);
    }
    selected->module->method(*this, conversion, selected->matches, language, path, output);
    done = selected->to;
    for (NVLAnalyseItem& item : items) {
      if (!item.exists) continue;
      if (!item.due) {
        if (item.from < done) due_at(item, done);
      } else if (item.bound < done) {
        settle(item, done);
      }
    }
  }
  output.append(data.substr(done));
}

const Nuvel::Admitted& Nuvel::AdmittedBy(int mode) const {
  return admitted_[mode >= 0 && mode < 4 ? static_cast<std::size_t>(mode) : 4];
}

PatternMatch PairedTagPatternMethod(std::string_view data, const CompiledPatterns& patterns,
                                    std::size_t start, const SearchScope& scope,
                                    Matcher opening_matcher) {
  if (patterns.size() < 2) return PatternMatch();
  PatternMatch opening = Patterns.Find(data, *patterns[0], start, opening_matcher, scope);
  if (!opening.Ok) return opening.later ? opening : PatternMatch();
  Patterns.ReadGroups(opening);
  const std::size_t from = opening.Span[0];
  const std::size_t a = opening.Span[1];
  const PatternMatch closing = Patterns.Match(data.substr(a), *patterns[1]);
  if (!closing.Ok) return PatternMatch();
  const std::string_view element = data.substr(from, a + closing.Span[1] - from);
  PatternMatch matches;
  matches.Ok = true;
  matches.Groups = {element, opening.Groups[1], data.substr(a, closing.Span[0])};
  matches.Span = {from, a + closing.Span[1]};
  matches.String = element;
  return matches;
}

}  // namespace zel::nuvel
