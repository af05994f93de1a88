// A fixed set of threads running tasks in the order they were posted, for
// work that may hold a thread for long (see long_work.hpp).
//
//   WorkerPool workers(8);
//   workers.Post([] { Convert(); });
//   workers.Join();  // runs what was posted, then ends the threads
//
// A task goes to the thread that went idle last: it still has its stack,
// its thread's kept buffers and its allocator's free blocks in the caches,
// where the thread idle longest has lost them. Threads beyond the load in
// hand stay asleep.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zel::util {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Post(std::function<void()> task);
  // Runs every task posted so far and ends the threads; later posts are
  // dropped.
  void Join();
  // Threads waiting for a task now.
  std::size_t IdleThreads() const;

 private:
  // One per thread, for the pool's whole life: a poster may still be
  // waking it while the thread already runs the task it was given.
  struct Waiting {
    std::condition_variable wake;
    std::function<void()> task;
    bool given = false;
  };
  void Run(Waiting& me);

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;  // when no thread waits
  std::vector<Waiting*> waiting_;            // the last to go idle at the back
  bool ending_ = false;
  std::vector<std::unique_ptr<Waiting>> slots_;
  std::vector<std::thread> threads_;
};

}  // namespace zel::util
