#include "util/long_work.hpp"

#include <gtest/gtest.h>

namespace zel::util {
namespace {

TEST(LongWork, RefusedOnlyWhileAnAttemptLives) {
  EXPECT_NO_THROW(BeforeLongWork());
  {
    InlineAttempt outer;
    EXPECT_THROW(BeforeLongWork(), MovedToWorker);
    { InlineAttempt inner; }
    // An inner attempt ending does not end the outer one.
    EXPECT_THROW(BeforeLongWork(), MovedToWorker);
  }
  EXPECT_NO_THROW(BeforeLongWork());
}

}  // namespace
}  // namespace zel::util
