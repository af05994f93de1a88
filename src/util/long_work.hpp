// Work that can hold a thread for long (reading a file, converting a page,
// compressing) and the threads that may not do it. An event loop answers
// what it can at once, inside an InlineAttempt; such work, called there,
// throws MovedToWorker before it starts, and the request is handed whole to
// a worker thread, which runs it again from the start. Code before that
// point must be safe to run twice (lookups, kept stores, held debug lines).
//
//   util::InlineAttempt attempt;
//   try { Answer(); } catch (const util::MovedToWorker&) { PostToWorker(); }
//
// The state is per thread; nothing is shared.
#pragma once

namespace zel::util {

// Not a std::exception: handlers that turn failures into answers let it pass.
struct MovedToWorker {};

class InlineAttempt {
 public:
  InlineAttempt();
  ~InlineAttempt();
  InlineAttempt(const InlineAttempt&) = delete;
  InlineAttempt& operator=(const InlineAttempt&) = delete;

 private:
  bool outer_;
};

// Called before work that can hold the thread for long: throws
// MovedToWorker inside an InlineAttempt, does nothing elsewhere.
void BeforeLongWork();

}  // namespace zel::util
