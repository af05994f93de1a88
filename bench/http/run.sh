#!/usr/bin/env bash
# HTTP benchmark: wrk against the built server serving a 20 KB static HTML
# file and a 20 KB Nuvel page in a template, and against nginx serving the
# same static file, at 64 connections and at 1; then the server's resident
# memory before and after a load of 64 connections.
# Loopback only; every run is bounded by wrk's duration.
#
#   bench/http/run.sh [seconds] [memory-seconds]      (defaults 10 and 60; 0 skips memory)
#   ZEL_BINARY=path bench/http/run.sh                 (that server; nothing built)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-10}"
memory_seconds="${2:-60}"

"$root/bench/install.sh"
source "$root/bench/http/common.sh"
choose_binary

serve_site 0

static="http://127.0.0.1:$port/static/page.html"
page="http://127.0.0.1:$port/page.n.md"
nginx_static="http://127.0.0.1:$nginx_port/static/page.html"

all_answer_200 "$static" "$page" "$nginx_static"

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$server/status"; }

echo "HTTP benchmark, $(date -u +%Y-%m-%d), ${seconds}s per run, $(nproc) cores" \
  "(wrk on the same cores), load $(cut -d' ' -f1-3 /proc/loadavg)"

# The site's files are kept in memory only once they have not changed for
# 2 s: every run below starts after that, so that none measures the first
# seconds of a site just written (read and hashed on every request).
sleep 2.1

if [ "$memory_seconds" -gt 0 ]; then
  # One-time allocations of the first requests are not growth: before
  # "before" is read, 64 connections each make 5 requests of each kind, all
  # 64 in flight at once (what 64 connections under load need at the same
  # time is allocated once, in the first second of load); the files are
  # kept by then, so keeping them counts as the one-time allocation it is.
  python3 - "$port" << 'PYTHON' || check_servers "the warm-up"
import http.client
import sys

connections = [http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=30)
               for _ in range(64)]
for _ in range(5):
    for path in ("/static/page.html", "/page.n.md"):
        for connection in connections:
            connection.request("GET", path)
        for connection in connections:
            connection.getresponse().read()
for connection in connections:
    connection.close()
PYTHON
  check_servers "the warm-up"
  before=$(rss_kb)
  cat > "$tmp/mixed.lua" << 'LUA'
local paths = {"/static/page.html", "/page.n.md"}
local n = 0
request = function()
  n = n + 1
  return wrk.format(nil, paths[n % 2 + 1])
end
LUA
  load -t2 -c64 -d"${memory_seconds}s" -s "$tmp/mixed.lua" "http://127.0.0.1:$port"
  output=$(< "$tmp/wrk.txt")
  sleep 1
  after=$(rss_kb)
  errors=$(grep -E 'Socket errors|Non-2xx' <<< "$output" | tr -s ' ' | paste -sd ';' || true)
  echo "memory: 64 connections alternating the static file and the page for ${memory_seconds}s" \
    "($(awk '/Requests\/sec/ {print $2}' <<< "$output") req/s${errors:+; $errors})"
  awk -v b="$before" -v a="$after" 'BEGIN {
    growth = (a - b) * 100 / b
    printf "  resident memory before %.1f MB (after a warm-up: 640 requests, 64 in flight),", b / 1024
    printf " after %.1f MB, growth %.1f%% (target < 10%%: %s)\n", a / 1024, growth, (growth < 10 ? "met" : "NOT met")
  }'
fi

run "zel static 20 KB html" "$static" 2 64
run "zel static 20 KB html" "$static" 1 1
run "zel converted 20 KB page" "$page" 2 64
run "zel converted 20 KB page" "$page" 1 1
run "nginx static 20 KB html" "$nginx_static" 2 64
run "nginx static 20 KB html" "$nginx_static" 1 1

ratio "zel static / nginx static, 64 connections" "${rps[zel static 20 KB html/64]}" \
  "${rps[nginx static 20 KB html/64]}" 1.0
ratio "zel static / nginx static, 1 connection" "${rps[zel static 20 KB html/1]}" \
  "${rps[nginx static 20 KB html/1]}" 1.0
# The kept page has no target of its own: cold_pages.sh measures pages that
# must be converted, against 0.3 of nginx's static file.
ratio "zel kept page / nginx static, 64 connections" "${rps[zel converted 20 KB page/64]}" \
  "${rps[nginx static 20 KB html/64]}"
ratio "zel kept page / nginx static, 1 connection" "${rps[zel converted 20 KB page/1]}" \
  "${rps[nginx static 20 KB html/1]}"
echo "zel resident memory after the runs: $(awk '/^VmRSS/ {print $2, $3}' "/proc/$server/status")"
