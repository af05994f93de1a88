#!/usr/bin/env bash
# Builds the project: `scripts/build.sh` into build/, `scripts/build.sh sanitize`
# into build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer,
# `scripts/build.sh tsan` into build-tsan/ with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

variant="${1:-release}"
case "$variant" in
  release) dir="$root/build"; options=(-DZEL_SANITIZE=OFF) ;;
  sanitize) dir="$root/build-sanitize"; options=(-DZEL_SANITIZE=ON) ;;
  tsan) dir="$root/build-tsan"; options=(-DZEL_SANITIZE=OFF -DZEL_TSAN=ON) ;;
  *) echo "usage: $0 [release|sanitize|tsan]" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" > /dev/null
cmake --build "$dir"
