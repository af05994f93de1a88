/*
 * Tracks per thread whether an InlineAttempt is active; nested attempts keep the flag set until
 * the outermost ends.
 */
#include "util/long_work.hpp"

namespace zel::util {

namespace {

thread_local bool attempting = false;

}  // namespace

InlineAttempt::InlineAttempt() : outer_(!attempting) {
  attempting = true;
}

InlineAttempt::~InlineAttempt() {
  if (outer_) attempting = false;
}

void BeforeLongWork() {
  if (attempting) throw MovedToWorker{};
}

}  // namespace zel::util
