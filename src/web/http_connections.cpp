/*
 * The tracker keeps open connections, busy requests and shutdown state under one mutex. Shutdown
 * marks stopping, stops every member and arms the grace timer. Drained, reached from the last
 * ConnectionEnded, an idle Shutdown or the timer, releases the WhenDrained callbacks.
 */
#include "web/http_connections.hpp"

#include <algorithm>

namespace zel::web {

ConnectionTracker::ConnectionTracker(boost::asio::io_context& context, std::size_t max_connections)
    : max_connections_(max_connections),
      grace_timer_(std::make_unique<boost::asio::steady_timer>(context)) {}

void ConnectionTracker::ConnectionStarted() {
  std::lock_guard lock(mutex_);
  ++open_;
}

void ConnectionTracker::ConnectionEnded() {
  bool now_drained = false;
  {
    std::lock_guard lock(mutex_);
    --open_;
    // Only a connection ending during a shutdown can drain, and the callbacks run after the lock
    // is released.
    now_drained = stopping_ && open_ == 0;
  }
  if (now_drained) Drained();
}

bool ConnectionTracker::Full() const {
  std::lock_guard lock(mutex_);
  return open_ >= max_connections_;
}

void ConnectionTracker::Add(const std::shared_ptr<Stoppable>& member) {
  std::lock_guard lock(mutex_);
  // Forget members that have ended before the list doubles.
  if (members_.size() >= 64 && members_.size() >= 2 * open_) {
    std::erase_if(members_, [](const auto& weak) { return weak.expired(); });
  }
  members_.push_back(member);
}

void ConnectionTracker::WorkStarted() {
  std::lock_guard lock(mutex_);
  ++working_;
}

void ConnectionTracker::WorkEnded() {
  std::lock_guard lock(mutex_);
  --working_;
}

bool ConnectionTracker::Working() const {
  std::lock_guard lock(mutex_);
  return working_ > 0;
}

bool ConnectionTracker::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ConnectionTracker::WhenDrained(std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    // With nothing open, or after draining, done runs at once on the calling thread, even outside
    // a shutdown.
    if (!drained_ && open_ > 0) {
      waiting_.push_back(std::move(done));
      return;
    }
  }
  done();
}

void ConnectionTracker::Drained() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    drained_ = true;
    // Swapping empties the list, so a second Drained, from the timer after the last connection or
    // the reverse, runs no callback again.
    waiting.swap(waiting_);
  }
  for (auto& done : waiting) done();
}

void ConnectionTracker::Shutdown(std::chrono::seconds grace) {
  std::vector<std::weak_ptr<Stoppable>> members;
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    members = members_;
    idle = open_ == 0;
    if (grace_timer_) {
      grace_timer_->expires_after(grace);
      // A cancelled wait, as when Release destroys the timer, gives an error and drains nothing.
      grace_timer_->async_wait([this](boost::system::error_code error) {
        if (!error) Drained();
      });
    }
  }
  // Members are stopped from a copy after the lock is released, so a Stop that calls back into the
  // tracker cannot deadlock on the mutex.
  for (const auto& weak : members) {
    if (auto member = weak.lock()) member->Stop();
  }
  if (idle) Drained();
}

void ConnectionTracker::Release() {
  std::lock_guard lock(mutex_);
  grace_timer_.reset();
}

}  // namespace zel::web
