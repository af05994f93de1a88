#!/usr/bin/env bash
# The converter commands side by side on the same content: `nuvel FILE`
# against `cmark FILE` on 200 KB and 2 MB documents, and on an empty file,
# which shows what starting the command costs. One untimed run each, then
# the median wall time of several runs, output to /dev/null.
#
#   bench/nuvel/commands.sh BUILD-FOLDER [runs]      (run.sh calls it)
set -euo pipefail
build="$1"
runs="${2:-5}"
nuvel="$build/nuvel"
cmark="$(command -v cmark || true)"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
"$build/bench/nuvel/same_content" "$folder" 200000 2000000
: > "$folder/nuvel-0.md"
: > "$folder/commonmark-0.md"

median_ms() {  # command file
  local times=() start
  "$@" > /dev/null
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" > /dev/null
    times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "commands, median of $runs runs, wall time, MB = 10^6 bytes"
printf '%7s %9s %9s %11s %11s %7s\n' size "nuvel ms" "cmark ms" "nuvel MB/s" "cmark MB/s" ratio
for size in 0 200000 2000000; do
  nuvel_file="$folder/nuvel-$size.md"
  cmark_file="$folder/commonmark-$size.md"
  nuvel_ms=$(median_ms "$nuvel" "$nuvel_file")
  cmark_ms="-"
  [ -n "$cmark" ] && cmark_ms=$(median_ms "$cmark" "$cmark_file")
  awk -v size="$size" -v n="$nuvel_ms" -v c="$cmark_ms" \
    -v nb="$(stat -c %s "$nuvel_file")" -v cb="$(stat -c %s "$cmark_file")" 'BEGIN {
      label = size == 0 ? "empty" : size < 1000000 ? size / 1000 " KB" : size / 1000000 " MB"
      printf "%7s %9.1f %9s", label, n, c == "-" ? c : sprintf("%.1f", c)
      if (size > 0) printf " %11.2f", nb / n / 1000
      if (size > 0 && c != "-") printf " %11.2f %7.3f", cb / c / 1000, (nb / n) / (cb / c)
      printf "\n"
    }'
done
echo "ratio = nuvel MB/s / cmark MB/s; the empty file shows the start-up cost"
[ -z "$cmark" ] && echo "the cmark command is missing: no cmark side"

# The same content shows as the same counts of constructs in both outputs.
[ -n "$cmark" ] || exit 0
"$nuvel" "$folder/nuvel-200000.md" > "$folder/nuvel.html"
"$cmark" "$folder/commonmark-200000.md" > "$folder/cmark.html"
python3 - "$folder/nuvel.html" "$folder/cmark.html" << 'PYTHON'
import re
import sys

nuvel, cmark = (open(path).read() for path in sys.argv[1:])
constructs = {"headings": r"<h[1-6][ >]", "links": r"<a ", "bold": r"<(b|strong)>",
              "italic": r"<(i|em)>", "code blocks": r"<pre[ >]", "quotes": r"<blockquote[ >]",
              "tables": r"<table[ >]"}
counts = [f"{name} {len(re.findall(p, nuvel))}/{len(re.findall(p, cmark))}"
          for name, p in constructs.items()]
print("constructs in the 200 KB outputs, nuvel/cmark: " + ", ".join(counts))
print("(CommonMark has no tables: cmark writes the pipe tables as paragraphs of text)")
PYTHON
