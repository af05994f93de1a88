// A wall clock that a test moves on instead of waiting: the system's time
// plus what the test has added. Copies of its function, held by the code
// under test on any thread, see every later advance.
//
//   ClockAhead clock;
//   FileContents files(clock.Function());
//   clock.Advance(std::chrono::seconds(3));  // files now read the time 3 s on
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace zel::test_support {

class ClockAhead {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  std::function<TimePoint()> Function() const;
  void Advance(std::chrono::nanoseconds by);

 private:
  std::shared_ptr<std::atomic<std::chrono::nanoseconds::rep>> ahead_ =
      std::make_shared<std::atomic<std::chrono::nanoseconds::rep>>(0);
};

}  // namespace zel::test_support
