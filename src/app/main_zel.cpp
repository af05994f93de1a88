// The server: no arguments, no environment; configuration comes from files
// found next to the executable and in the working directory.
#include <cstdio>

int main() {
  std::puts("zel: the web server is not built yet; serving comes with a later change.");
  return 0;
}
