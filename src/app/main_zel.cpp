// The server: no arguments, no environment. Everything comes from the JSON
// configuration found next to the executable and in the working directory.
// It serves until every listener it started has stopped.
#include <memory>

#include "app/zel.hpp"

int main() {
  auto wait_group = std::make_shared<zel::core::WaitCounter>();
  // The container stays alive while the listeners serve: it owns their threads.
  const zel::core::ZelModel zel = zel::app::NewZel(zel::util::Value(), wait_group);
  wait_group->Wait();
  return 0;
}
