#include "nuvel/module.hpp"

#include <string.h>  // memmem: linear-time substring search

#include <algorithm>
#include <cstring>

#include "util/patterns.hpp"

namespace zel::nuvel {

namespace {

std::unique_ptr<const RE2> Compile(std::string_view text) {
  RE2::Options options;
  options.set_log_errors(false);
  auto pattern = std::make_unique<const RE2>(re2::StringPiece(text.data(), text.size()), options);
  util::CheckPattern(*pattern);
  return pattern;
}

}  // namespace

PatternMatch DefaultPatternMethod(std::string_view data, const CompiledPatterns& patterns,
                                  std::size_t from) {
  if (patterns.empty()) return PatternMatch();
  return Patterns.Find(data, *patterns.front(), from);
}

std::size_t FirstPossibleStart(const NVLModule& module, std::string_view text) {
  if (module.triggers.empty()) return 0;
  // One fast scan per trigger, each ending where the earliest found so far
  // ends, instead of one engine step per byte.
  std::size_t first = text.size();
  for (const std::string& trigger : module.triggers) {
    const std::size_t end = std::min(text.size(), first + trigger.size() - 1);
    const void* found = trigger.size() == 1
                            ? std::memchr(text.data(), trigger.front(), end)
                            : memmem(text.data(), end, trigger.data(), trigger.size());
    if (found != nullptr) {
      first = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    }
  }
  if (first == text.size()) return std::string_view::npos;
  // The text of a match, wherever it occurs, holds a trigger within its
  // lead: it cannot start before the lead bytes that stand right before
  // the first trigger.
  std::size_t start = first;
  while (start > 0 && first - start < module.lead_length &&
         module.lead[static_cast<unsigned char>(text[start - 1])]) {
    --start;
  }
  return start;
}

NVLModule NewNVLModule(ModuleMethod method, int mode, std::string_view pattern,
                       std::vector<std::string> triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  module.patterns.push_back(Compile(pattern));
  module.pattern_method = DefaultPatternMethod;
  module.triggers = std::move(triggers);
  return module;
}

NVLModule NewNVLModule(ModuleMethod method, int mode, const NVLModulePattern& pattern,
                       std::vector<std::string> triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  for (const std::string& text : pattern.patterns) module.patterns.push_back(Compile(text));
  module.pattern_method = pattern.method;
  module.triggers = std::move(triggers);
  return module;
}

}  // namespace zel::nuvel
