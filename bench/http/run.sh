#!/usr/bin/env bash
# HTTP benchmark: wrk against the built server serving a 20 KB static HTML
# file and a 20 KB Nuvel page in a template, at 64 connections and at 1.
# Loopback only; every run is bounded by wrk's duration.
#
#   bench/http/run.sh [seconds]      (default 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-10}"

command -v wrk > /dev/null || {
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq wrk
}
"$root/scripts/install.sh"
"$root/scripts/build.sh" release > /dev/null

site="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null || true
  rm -rf "$site"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$site/Public" "$site/Pages" "$site/HTML"
python3 "$root/bench/http/make_site.py" "$site" "$port"

cd "$site"
"$root/build/zel" > /dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/static/page.html" && break
  sleep 0.05
done

run() {  # name url threads connections
  local output rps p99
  output=$(wrk -t"$3" -c"$4" -d"${seconds}s" --latency "$2")
  rps=$(awk '/Requests\/sec/ {print $2}' <<< "$output")
  p99=$(awk '$1 == "99%" {print $2}' <<< "$output")
  printf '%-28s %6s connections  %10s req/s  p99 %s\n' "$1" "$4" "$rps" "$p99"
}

echo "zel HTTP benchmark, $(date -u +%Y-%m-%d), ${seconds}s per run, $(nproc) cores"
run "static 20 KB html" "http://127.0.0.1:$port/static/page.html" 2 64
run "static 20 KB html" "http://127.0.0.1:$port/static/page.html" 1 1
run "converted 20 KB page" "http://127.0.0.1:$port/page.n.md" 2 64
run "converted 20 KB page" "http://127.0.0.1:$port/page.n.md" 1 1
echo "resident memory: $(awk '/VmRSS/ {print $2, $3}' /proc/$server/status)"
