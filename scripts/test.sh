#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: first in the normal
# build, then under AddressSanitizer and UndefinedBehaviorSanitizer, then
# under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install.sh"

for variant in release sanitize tsan; do
  echo "== $variant build"
  "$root/scripts/build.sh" "$variant"
  dir="$root/build"
  [ "$variant" != release ] && dir="$root/build-$variant"
  echo "== $variant tests"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$dir" --output-on-failure --timeout 900
done
echo "== browser test: the example site in headless chromium"
(cd "$root/tests/browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error &&
  ZEL_BINARY="$root/build/zel" node site.test.mjs)
echo "== fuzzing: every libFuzzer target on its seed corpus for a bounded time"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZEL_FUZZ=ON -DZEL_TESTS=OFF > /dev/null
cmake --build "$root/build-fuzz" --target zel_fuzzers
ctest --test-dir "$root/build-fuzz" --output-on-failure --timeout 300
echo "== all tests passed"
