// The process-wide wait group: a counter that listeners raise before their
// thread starts and lower when it ends; the entry point waits until it is zero.
// Safe to use from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zel::core {

class WaitCounter {
 public:
  void Add(int delta) {
    std::lock_guard lock(mutex_);
    count_ += delta;
    if (count_ <= 0) zero_.notify_all();
  }
  void Done() { Add(-1); }
  void Wait() {
    std::unique_lock lock(mutex_);
    zero_.wait(lock, [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_ = 0;
};

}  // namespace zel::core
