#include "nuvel/nuvel.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstring>
#include <stdexcept>

#include "nuvel/module_table.hpp"
#include "nuvel/text.hpp"
#include "nuvel/utf8.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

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

}  // namespace

Nuvel NewNuvel() {
  Nuvel nuvel;
  for (KeyedModule& row : NewModuleTable()) {
    nuvel.keys.push_back(row.key);
    nuvel.modules.emplace(std::move(row.key), std::move(row.module));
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

}  // namespace zel::nuvel
