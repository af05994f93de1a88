#!/usr/bin/env bash
# The converter side by side with cmark and md4c on the same content (Nuvel
# and CommonMark texts written from one content model, see same_content.hpp):
# the library in-process (Google Benchmark, CPU time) at 20 KB, 200 KB and
# 2 MB, then the two commands on files (commands.sh).
#
#   bench/nuvel/run.sh [repetitions] [command-runs]      (defaults 3 and 5)
#
# Builds nuvel_bench, nuvel and same_content in build-bench (another folder:
# ZEL_BENCH_BUILD=<folder>). Other benchmarks of nuvel_bench:
#   build-bench/bench/nuvel/nuvel_bench --benchmark_filter=...
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
repetitions="${1:-3}"
runs="${2:-5}"
build="${ZEL_BENCH_BUILD:-$root/build-bench}"

"$root/scripts/install.sh"
"$root/bench/install.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=ON > /dev/null
cmake --build "$build" -j 2 --target nuvel_bench nuvel same_content > /dev/null

results="$(mktemp)"
trap 'rm -f "$results" "$results.log"' EXIT

echo "converter side by side with cmark and md4c, $(date -u +%Y-%m-%d), $(nproc) cores," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
# Every library on the same core: the cores of a virtual machine can differ
# in speed by a third, and a process moved between them halfway would
# compare one library's core with another's.
pin=()
if command -v taskset > /dev/null && [ "$(nproc)" -gt 1 ]; then
  pin=(taskset -c "$(($(nproc) - 1))")
  echo "every side runs on core $(($(nproc) - 1))"
fi
"${pin[@]}" "$build/bench/nuvel/nuvel_bench" --benchmark_filter='^BM_SameContent' \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json > /dev/null 2> "$results.log" ||
  { cat "$results.log" >&2; exit 1; }

python3 - "$results" "$repetitions" << 'PYTHON'
import json
import sys

results, repetitions = sys.argv[1], sys.argv[2]
rates, sizes = {}, {}
for run in json.load(open(results))["benchmarks"]:
    # With repetitions only the medians count; a single run has no aggregates.
    if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
        continue
    side, size = run["run_name"].removeprefix("BM_SameContent").split("/")
    rates[side, int(size)] = run["bytes_per_second"] / 1e6
    sizes[side, int(size)] = run["document_bytes"]

def label(size):
    return f"{size // 1000} KB" if size < 1_000_000 else f"{size // 1_000_000} MB"

# The other libraries, each with its own columns; a side the build did not
# find prints as "-". md4c's target: nuvel at least 0.6 of its MB/s.
others = [("Cmark", "cmark", None), ("Md4c", "md4c", 0.6)]
found = [side for side, _, _ in others if any(s == side for s, _ in rates)]
runs = "one run" if repetitions == "1" else f"median of {repetitions} runs"
print(f"library in-process, {runs}, CPU time, MB = 10^6 bytes")
header = f"{'size':>7} {'nuvel MB/s':>11}"
for _, name, target in others:
    header += f" {name + ' MB/s':>11} {'ratio':>7} {'per doc':>8}"
    if target:
        header += f" {'target':>8}"
print(header)
all_sizes = sorted({size for _, size in rates})
for size in all_sizes:
    nuvel = rates["Nuvel", size]
    line = f"{label(size):>7} {nuvel:11.2f}"
    for side, _, target in others:
        if side not in found:
            line += f" {'-':>11} {'-':>7} {'-':>8}" + (f" {'-':>8}" if target else "")
            continue
        other = rates[side, size]
        # Time for the same content: the CommonMark text is a little longer.
        per_document = (sizes[side, size] / other) / (sizes["Nuvel", size] / nuvel)
        line += f" {other:11.2f} {nuvel / other:7.3f} {per_document:8.3f}"
        if target:
            line += f" {'met' if nuvel / other >= target else 'NOT met':>8}"
    print(line)
print("ratio = nuvel MB/s / the MB/s left of it; per doc = that library's time / nuvel's time"
      " for the same content")
for side, name, target in others:
    if side not in found:
        print(f"{name}'s library was not found at build time: no {name} side")
    elif target:
        print(f"target: nuvel at least {target} of {name}'s MB/s at each size")
small, large = all_sizes[0], all_sizes[-1]
growth = rates["Nuvel", small] / rates["Nuvel", large]
scaling = f"cost per byte at {label(large)} relative to {label(small)} (flat = 1.0): "
scaling += f"nuvel {growth:.2f} (target <= 1.2: {'met' if growth <= 1.2 else 'NOT met'})"
for side, name, _ in others:
    if side in found:
        scaling += f", {name} {rates[side, small] / rates[side, large]:.2f}"
print(scaling)
PYTHON

"${pin[@]}" "$root/bench/nuvel/commands.sh" "$build" "$runs"
