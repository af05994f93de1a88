#include "util/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zel::util {
namespace {

// Waits (bounded) until every thread of the pool waits for a task.
bool AllIdle(const WorkerPool& pool, std::size_t threads) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pool.IdleThreads() != threads) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WorkerPool, RunsEveryTaskPostedBeforeJoinAndDropsLaterOnes) {
  std::atomic<int> ran = 0;
  WorkerPool pool(3);
  // More tasks than threads, some still queued when Join is called.
  for (int i = 0; i < 200; ++i) {
    pool.Post([&ran] {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      ++ran;
    });
  }
  pool.Join();
  EXPECT_EQ(ran.load(), 200);
  pool.Post([&ran] { ++ran; });
  pool.Join();  // a second join, and the destructor's, do nothing
  EXPECT_EQ(ran.load(), 200);
}

TEST(WorkerPool, TasksRunInParallelOnSeveralThreads) {
  WorkerPool pool(4);
  ASSERT_TRUE(AllIdle(pool, 4));
  // Four tasks that each wait for all four to have started: they can only
  // finish if four threads run them at once.
  std::mutex mutex;
  std::condition_variable all_started;
  int started = 0;
  std::set<std::thread::id> threads;
  std::promise<void> done;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 4; ++i) {
    pool.Post([&] {
      std::unique_lock lock(mutex);
      threads.insert(std::this_thread::get_id());
      ++started;
      all_started.notify_all();
      all_started.wait_for(lock, std::chrono::seconds(5), [&] { return started == 4; });
      if (++finished == 4) done.set_value();
    });
  }
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(started, 4);
  EXPECT_EQ(threads.size(), 4u);
}

TEST(WorkerPool, TheThreadIdleLastTakesTheNextTask) {
  WorkerPool pool(4);
  ASSERT_TRUE(AllIdle(pool, 4));
  const auto run_one = [&pool] {
    std::promise<std::thread::id> ran;
    pool.Post([&ran] { ran.set_value(std::this_thread::get_id()); });
    const std::thread::id id = ran.get_future().get();
    EXPECT_TRUE(AllIdle(pool, 4));
    return id;
  };
  // One task at a time, each after the last one's thread went idle again:
  // the same thread every time, the others left asleep.
  const std::thread::id first = run_one();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(run_one(), first);
}

}  // namespace
}  // namespace zel::util
