/*
 * Builds a LazyPattern's RE2 once, on first use; by default the engine logs no errors.
 */
#include "util/lazy_pattern.hpp"

#include <utility>

#include "util/patterns.hpp"

namespace zel::util {

namespace {

RE2::Options Quiet() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

}  // namespace

LazyPattern::LazyPattern(std::string text) : LazyPattern(std::move(text), Quiet()) {}

LazyPattern::LazyPattern(std::string text, const RE2::Options& options)
    : text_(std::move(text)), options_(options) {}

const RE2& LazyPattern::Compile() const {
  std::call_once(compiled_, [this] {
    auto pattern = std::make_unique<const RE2>(text_, options_);
    CheckPattern(*pattern);
    pattern_ = std::move(pattern);
    // Stored last, with release, so get()'s lock-free acquire load sees either null or a finished
    // pattern.
    compiled_pattern_.store(pattern_.get(), std::memory_order_release);
  });
  return *pattern_;
}

}  // namespace zel::util
