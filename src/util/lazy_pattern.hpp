// A fixed pattern of the system, compiled the first time it is used: a run
// that never meets the construct a pattern finds (most runs of the `nuvel`
// command, most pages) never pays for compiling it. A pattern that does not
// compile stops the program with the engine's message when first used; the
// tests use every one.
//
//   const LazyPattern kWord("[a-z]+");
//   RE2::PartialMatch(text, *kWord);   // compiled here, once
//   Search(text, kWord);               // converts to const RE2&
//
// Safe on many threads: the first users wait for one compilation, later
// ones read the compiled pattern without a lock.
#pragma once

#include <re2/re2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace zel::util {

class LazyPattern {
 public:
  // Errors are not logged: CheckPattern reports them.
  explicit LazyPattern(std::string text);
  LazyPattern(std::string text, const RE2::Options& options);
  LazyPattern(const LazyPattern&) = delete;
  LazyPattern& operator=(const LazyPattern&) = delete;

  // Once compiled, one atomic read: the converter reaches its patterns
  // through here for every search.
  const RE2& get() const {
    const RE2* compiled = compiled_pattern_.load(std::memory_order_acquire);
    return compiled != nullptr ? *compiled : Compile();
  }
  const RE2& operator*() const { return get(); }
  const RE2* operator->() const { return &get(); }
  operator const RE2&() const { return get(); }  // NOLINT: used where RE2 is

 private:
  std::string text_;
  RE2::Options options_;
  mutable std::once_flag compiled_;
  mutable std::unique_ptr<const RE2> pattern_;
  mutable std::atomic<const RE2*> compiled_pattern_{nullptr};

  const RE2& Compile() const;
};

}  // namespace zel::util
