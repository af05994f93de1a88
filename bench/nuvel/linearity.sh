#!/usr/bin/env bash
# Whether the converter stays linear on the pathological inputs
# (pathological.cpp): the instructions of `nuvel FILE` (callgrind, whatever
# the load of the machine; start-up, an empty file's count, subtracted) per
# byte of each input at 100 KB and 1 MB, and their ratio, which must stay
# within 1.5.
#
#   bench/nuvel/linearity.sh [NAME-PATTERN]        (a grep pattern on the names)
#
# Builds nuvel and pathological in build-bench (another folder:
# ZEL_BENCH_BUILD=<folder>). Takes some minutes: callgrind runs the command
# about fifty times slower.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pattern="${1:-.}"
build="${ZEL_BENCH_BUILD:-$root/build-bench}"
small=102400
large=1048576

"$root/scripts/install.sh"
"$root/bench/install.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=ON > /dev/null
cmake --build "$build" -j 2 --target nuvel pathological > /dev/null

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
"$build/bench/nuvel/pathological" "$folder" "$small" "$large"
: > "$folder/empty.md"

instructions() {  # file
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/nuvel" "$1" 2>&1 > /dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

start=$(instructions "$folder/empty.md")
echo "instructions per byte of nuvel FILE (callgrind, start-up of $start subtracted)"
printf '%-32s %12s %12s %7s\n' input "at 100 KB" "at 1 MB" ratio
over=0
for file in "$folder"/*-"$small".md; do
  name="$(basename "$file" "-$small.md")"
  grep -q -e "$pattern" <<< "$name" || continue
  line=$(awk -v s="$(instructions "$file")" -v l="$(instructions "$folder/$name-$large.md")" \
    -v z="$start" -v sb="$(stat -c %s "$file")" -v lb="$(stat -c %s "$folder/$name-$large.md")" \
    'BEGIN { a = (s - z) / sb; b = (l - z) / lb; printf "%12.1f %12.1f %7.2f", a, b, b / a }')
  printf '%-32s %s\n' "$name" "$line"
  awk -v r="${line##* }" 'BEGIN { exit !(r > 1.5) }' && over=$((over + 1))
done
echo "inputs whose cost per byte at 1 MB is over 1.5 times that at 100 KB: $over"
