// The server: no arguments, no environment. Everything comes from the JSON
// configuration found next to the executable and in the working directory.
// It serves until every listener it started has stopped.
#include <malloc.h>

#include <csignal>

#include <memory>

#include "app/zel.hpp"

int main() {
  // A reader of standard output or error that goes away must not end the
  // server: the write fails instead, and the lines are lost.
  std::signal(SIGPIPE, SIG_IGN);
  // Every request allocates and frees its answer, often tens of kilobytes:
  // without slack at the top of the heap each one grows the heap and gives
  // it back again, a system call each way. 1 MiB is slack enough; a larger
  // one is touched page by page over the first minute of load.
  mallopt(M_TOP_PAD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  auto wait_group = std::make_shared<zel::core::WaitCounter>();
  // The container stays alive while the listeners serve: it owns their threads.
  const zel::core::ZelModel zel = zel::app::NewZel(zel::util::Value(), wait_group);
  wait_group->Wait();
  return 0;
}
