/*
 * Runs posted tasks on a fixed set of threads, each owning one Waiting slot for life. Post fills
 * and wakes the slot of the thread idle most recently, or queues the task when none waits. Run
 * drains the queue before parking its slot on waiting_. Join sets ending_, wakes parked threads
 * and joins them once the queue is empty. All of this state is guarded by mutex_.
 */
#include "util/worker_pool.hpp"

#include <utility>

namespace zel::util {

WorkerPool::WorkerPool(std::size_t threads) {
  slots_.reserve(threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    slots_.push_back(std::make_unique<Waiting>());
    // me binds the slot itself. unique_ptr keeps its address fixed while slots_ grows.
    threads_.emplace_back([this, &me = *slots_.back()] { Run(me); });
  }
}

WorkerPool::~WorkerPool() {
  Join();
}

void WorkerPool::Post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (ending_) return;
  if (waiting_.empty()) {
    queue_.push_back(std::move(task));
    return;
  }
  Waiting* const worker = waiting_.back();
  waiting_.pop_back();
  worker->task = std::move(task);
  worker->given = true;
  lock.unlock();
  worker->wake.notify_one();
}

void WorkerPool::Join() {
  {
    const std::lock_guard lock(mutex_);
    // A second Join, such as the destructor's after an explicit one, returns at once.
    if (ending_ && threads_.empty()) return;
    ending_ = true;
    for (Waiting* worker : waiting_) worker->wake.notify_one();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  const std::lock_guard lock(mutex_);
  threads_.clear();
}

std::size_t WorkerPool::IdleThreads() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

void WorkerPool::Run(Waiting& me) {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::function<void()> task;
    if (!queue_.empty()) {
      task = std::move(queue_.front());
      queue_.pop_front();
    } else if (ending_) {
      return;
    } else {
      me.given = false;
      waiting_.push_back(&me);
      me.wake.wait(lock, [&] { return me.given || ending_; });
      if (!me.given) {
        std::erase(waiting_, &me);
        continue;  // ending: what is still queued runs first
      }
      task = std::move(me.task);
    }
    lock.unlock();
    task();
    task = nullptr;  // its captures are released outside the lock: that may post again
    lock.lock();
  }
}

}  // namespace zel::util
