#!/usr/bin/env bash
# shellcheck disable=SC2154  # tmp, port, nginx_port, server, nginx: set by serve_site
# The static file, the server and nginx in turn, pair after pair: requests/s
# and the CPU time each server spent per answer (user and system, from
# /proc/PID/task/*/stat around each wrk run). On a machine whose figures
# swing from one run to the next, the ratio of each pair, measured a few
# seconds apart, and the CPU time per answer say more than one long run.
# Loopback only; every run is bounded by wrk's duration.
#
#   bench/http/cpu_pairs.sh [pairs] [seconds]     (defaults 4 and 5)
#   ZEL_BINARY=path bench/http/cpu_pairs.sh       (that server; nothing built)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pairs="${1:-4}"
seconds="${2:-5}"

"$root/bench/install.sh"
source "$root/bench/http/common.sh"
choose_binary
serve_site 0

static="http://127.0.0.1:$port/static/page.html"
nginx_static="http://127.0.0.1:$nginx_port/static/page.html"
all_answer_200 "$static" "$nginx_static"
# A file is kept only once it has not changed for 2 s: no run measures the
# first seconds of the site just written.
sleep 2.1
nginx_workers="$(pgrep -P "$nginx" | tr '\n' ' ')"

# Clock ticks of user and of system time of every thread of the pids.
cpu_ticks() {  # pid...
  local user=0 system=0 pid task fields
  for pid; do
    for task in /proc/"$pid"/task/*; do
      read -r -a fields < "$task/stat" || continue
      user=$((user + fields[13]))
      system=$((system + fields[14]))
    done
  done
  echo "$user $system"
}

# Prints name, requests/s and us of CPU per answer; sets last_rps.
measure() {  # name url connections pid...
  local name="$1" url="$2" connections="$3" threads=2 before after answers
  shift 3
  [ "$connections" -eq 1 ] && threads=1
  read -r -a before <<< "$(cpu_ticks "$@")"
  wrk -t"$threads" -c"$connections" -d"${seconds}s" "$url" > "$tmp/wrk.txt"
  read -r -a after <<< "$(cpu_ticks "$@")"
  check_servers
  answers="$(awk '/requests in/ {print $1}' "$tmp/wrk.txt")"
  last_rps="$(awk '/Requests\/sec/ {print $2}' "$tmp/wrk.txt")"
  awk -v name="$name" -v rps="$last_rps" -v n="$answers" -v hz="$(getconf CLK_TCK)" \
    -v u="$((after[0] - before[0]))" -v s="$((after[1] - before[1]))" 'BEGIN {
      printf "%-6s %10.0f req/s   CPU per answer %6.2f us (user %5.2f, system %5.2f)\n",
        name, rps, (u + s) / hz * 1e6 / n, u / hz * 1e6 / n, s / hz * 1e6 / n
    }'
}

echo "static 20 KB file, server and nginx in turn, $(date -u +%Y-%m-%d), ${seconds}s runs," \
  "$(nproc) cores (wrk on the same cores), load $(cut -d' ' -f1-3 /proc/loadavg)"
for connections in 64 1; do
  ratios=()
  for ((pair = 1; pair <= pairs; ++pair)); do
    echo "pair $pair, $connections connections"
    measure zel "$static" "$connections" "$server"
    zel_rps="$last_rps"
    # shellcheck disable=SC2086  # one pid per worker
    measure nginx "$nginx_static" "$connections" $nginx_workers
    ratios+=("$(awk -v a="$zel_rps" -v b="$last_rps" 'BEGIN { printf "%.2f", a / b }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v c="$connections" '
    { r[NR] = $1; all = all " " $1 }
    END {
      median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "zel / nginx at %s connections, each pair:%s; median %.2f (target >= 1.0)\n",
        c, all, median
    }'
done
