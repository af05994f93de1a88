/*
 * Each call to the function reads the shared nanosecond offset atomically and adds it to the
 * system clock's current time.
 */
#include "support/clock_ahead.hpp"

namespace zel::test_support {

namespace {

ClockAhead::TimePoint Ahead(const std::atomic<std::chrono::nanoseconds::rep>& ahead) {
  return std::chrono::system_clock::now() +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(
             std::chrono::nanoseconds(ahead.load()));
}

}  // namespace

std::function<ClockAhead::TimePoint()> ClockAhead::Function() const {
  // Copies the shared pointer, so the function outlives this object.
  return [ahead = ahead_] { return Ahead(*ahead); };
}

void ClockAhead::Advance(std::chrono::nanoseconds by) {
  ahead_->fetch_add(by.count());
}

}  // namespace zel::test_support
