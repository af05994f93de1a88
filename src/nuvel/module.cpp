#include "nuvel/module.hpp"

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

PatternMatch DefaultPatternMethod(std::string_view data, const CompiledPatterns& patterns) {
  if (patterns.empty()) return PatternMatch();
  return Patterns.Find(data, *patterns.front());
}

NVLModule NewNVLModule(ModuleMethod method, int mode, std::string_view pattern,
                       std::string triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  module.patterns.push_back(Compile(pattern));
  module.pattern_method = DefaultPatternMethod;
  module.triggers = std::move(triggers);
  return module;
}

NVLModule NewNVLModule(ModuleMethod method, int mode, const NVLModulePattern& pattern,
                       std::string triggers) {
  NVLModule module;
  module.mode = mode;
  module.method = std::move(method);
  for (const std::string& text : pattern.patterns) module.patterns.push_back(Compile(text));
  module.pattern_method = pattern.method;
  module.triggers = std::move(triggers);
  return module;
}

}  // namespace zel::nuvel
