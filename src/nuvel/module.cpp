#include "nuvel/module.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "nuvel/matchers.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

// Triggers a module may have; the module table stays far below.
constexpr std::size_t kMaxTriggers = 16;

// Where the first of several triggers occurs in text, or the end of text.
// Each is sought by memchr on its first byte, all of them through windows
// that double in size, so none reads past the earliest trigger found by
// more than that one's distance: seeking one trigger to the end first
// would walk a long text at every search for a trigger that never comes
// (three quotes, say, in a text full of quotes).
std::size_t FirstOfTriggers(std::string_view text, const std::vector<std::string>& triggers) {
  std::size_t first = text.size();
  // Where each trigger's scan goes on.
  std::array<std::size_t, kMaxTriggers> next;
  std::fill_n(next.begin(), triggers.size(), 0);
  for (std::size_t window = 256;; window *= 2) {
    for (std::size_t i = 0; i < triggers.size(); ++i) {
      const std::string& trigger = triggers[i];
      std::size_t& at = next[i];
      while (at < std::min(window, first)) {
        const void* found =
            std::memchr(text.data() + at, trigger.front(), std::min(window, first) - at);
        if (found == nullptr) {
          at = std::min(window, first);
          break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (text.substr(at).starts_with(trigger)) {
          first = at;
          break;
        }
        ++at;
      }
    }
    if (first <= window || window >= text.size()) return first;
  }
}

std::vector<std::string> Triggers(std::vector<std::string> triggers) {
  if (triggers.size() > kMaxTriggers) throw std::length_error("too many triggers for a module");
  return triggers;
}

}  // namespace

PatternMatch DefaultPatternMethod(std::string_view data, const CompiledPatterns& patterns,
                                  std::size_t from, const SearchScope& /*scope*/) {
  if (patterns.empty()) return PatternMatch();
  return Patterns.Find(data, *patterns.front(), from);
}

std::size_t FirstPossibleStart(const NVLModule& module, std::string_view text,
                               std::size_t* trigger) {
  if (module.triggers.empty()) {
    std::size_t start = 0;
    while (start < text.size() && module.never_first[static_cast<unsigned char>(text[start])]) {
      ++start;
    }
    if (trigger != nullptr) *trigger = start;
    return start == text.size() && module.never_first.any() ? std::string_view::npos : start;
  }
  // Most modules have a single trigger, sought without windows, and most
  // of those a trigger of one byte, sought by memchr alone.
  std::size_t first = text.size();
  if (module.triggers.size() > 1) {
    first = FirstOfTriggers(text, module.triggers);
  } else if (module.triggers.front().size() > 1) {
    first = std::min(FirstOccurrence(text, module.triggers.front()), text.size());
  } else if (const void* found =
                 std::memchr(text.data(), module.triggers.front().front(), text.size())) {
    first = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  }
  if (first == text.size()) return std::string_view::npos;
  if (trigger != nullptr) *trigger = first;
  return LeadStart(module, text, first);
}

std::size_t LeadStart(const NVLModule& module, std::string_view text, std::size_t first) {
  // The text of a match, wherever it occurs, holds a trigger within its
  // lead: it cannot start before the lead characters that stand right
  // before the first trigger.
  std::size_t start = first;
  for (std::size_t characters = 0; characters < module.lead_length && start > 0; ++characters) {
    // Mostly a letter of one byte (the word before "." or "@").
    if (const auto byte = static_cast<unsigned char>(text[start - 1]); util::IsASCII(byte)) {
      if (!module.lead[byte]) return start;
      --start;
      continue;
    }
    const std::size_t at = util::CharacterStart(text, start - 1);
    for (std::size_t i = at; i < start; ++i) {
      if (!module.lead[static_cast<unsigned char>(text[i])]) return start;
    }
    start = at;
  }
  return start;
}

NVLModule NewNVLModule(ModuleMethod method, int mode, std::string_view pattern,
                       std::vector<std::string> triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  module.patterns.emplace_back(std::string(pattern));
  module.pattern_method = DefaultPatternMethod;
  module.triggers = Triggers(std::move(triggers));
  return module;
}

NVLModule NewNVLModule(ModuleMethod method, int mode, const NVLModulePattern& pattern,
                       std::vector<std::string> triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  for (const std::string& text : pattern.patterns) module.patterns.emplace_back(text);
  module.pattern_method = pattern.method;
  module.triggers = Triggers(std::move(triggers));
  return module;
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
