#!/usr/bin/env bash
# HTTP benchmark of pages the server has not kept: wrk asks for 5,000
# distinct 20 KB Nuvel pages in a random order, against nginx serving a
# 20 KB static file and against one page asked for again and again (which
# stays kept), at 64 connections and at 1.
#
# Why 5,000: converted pages are kept in a store of at most 1,024 pages and
# 64 MiB (PageConverter::kMaxPages and kMaxBytes, src/web/page_conversion.hpp),
# the pages kept longest going first. 5,000 pages are about five times its
# count, and their HTML (about 45 KB each, some 220 MB) over three times its
# bytes. With every page as likely as any other, about 1,024 / 5,000 of the
# requests still find their page kept; the others convert it. The made pages
# (PageAnswers, at most 4,096 and 32 MiB) only let equal answers share one
# copy, and the path lookups (16,384 remembered) hold all 5,000, so what
# sets the cold pages apart from the kept page is the conversion.
# Loopback only; every run is bounded by wrk's duration.
#
#   bench/http/cold_pages.sh [seconds]               (default 10)
#   ZEL_BINARY=path bench/http/cold_pages.sh         (that server; nothing built)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-10}"
pages=5000

"$root/bench/install.sh"
source "$root/bench/http/common.sh"
choose_binary

serve_site "$pages"

kept="http://127.0.0.1:$port/page.n.md"
nginx_static="http://127.0.0.1:$nginx_port/static/page.html"

all_answer_200 "$kept" "http://127.0.0.1:$port/cold/page-1.n.md" \
  "http://127.0.0.1:$port/cold/page-$pages.n.md" "$nginx_static"
# A page is kept only once its document has not changed for 2 s: without
# this wait the first pages would be cold because they are new, not because
# the store is full.
sleep 2.1

# Each wrk thread draws its own sequence of pages, seeded by its number, so
# that a run asks for the pages of the last in the same order.
cat > "$tmp/cold.lua" << LUA
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("number", threads)
end
function init()
  math.randomseed(number)
end
function request()
  return wrk.format(nil, "/cold/page-" .. math.random($pages) .. ".n.md")
end
LUA

echo "HTTP benchmark of cold pages, $(date -u +%Y-%m-%d), ${seconds}s per run, $(nproc) cores" \
  "(wrk on the same cores), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$pages pages of about $(($(stat -c %s "$site/Pages/cold/page-1.n.md") / 1000)) KB," \
  "answers of about $(($(curl -s -o /dev/null -w '%{size_download}' "$kept") / 1000)) KB"

# CPU clock ticks and context switches of every thread of the server.
counts() {
  local ticks=0 switches=0 task fields
  for task in /proc/"$server"/task/*; do
    read -r -a fields < "$task/stat" || continue
    ticks=$((ticks + fields[13] + fields[14]))
    switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$task/status")))
  done
  echo "$ticks $switches"
}
# A run of the server, then what each answer cost it: CPU time and context
# switches (a page handed to a worker and back costs two or more; counts,
# unlike rates, hold on a machine whose neighbours take its cores).
zel_run() {  # as run
  local before after
  read -r -a before <<< "$(counts)"
  run "$@"
  read -r -a after <<< "$(counts)"
  awk -v n="$(awk '/requests in/ {print $1}' "$tmp/wrk.txt")" -v hz="$(getconf CLK_TCK)" \
    -v t="$((after[0] - before[0]))" -v s="$((after[1] - before[1]))" 'BEGIN {
      if (n + 0 > 0) printf "%41s server CPU %6.1f us, context switches %5.2f, per answer\n", "",
        t / hz * 1e6 / n, s / n
    }'
}

cold="zel cold pages ($pages)"
zel_run "$cold" "http://127.0.0.1:$port" 2 64 -s "$tmp/cold.lua"
zel_run "$cold" "http://127.0.0.1:$port" 1 1 -s "$tmp/cold.lua"
zel_run "zel kept page" "$kept" 2 64
zel_run "zel kept page" "$kept" 1 1
run "nginx static 20 KB html" "$nginx_static" 2 64
run "nginx static 20 KB html" "$nginx_static" 1 1

for connections in 64 1; do
  [ "$connections" = 1 ] && what="1 connection" || what="$connections connections"
  ratio "cold pages / nginx static, $what" "${rps[$cold/$connections]}" \
    "${rps[nginx static 20 KB html/$connections]}" 0.3
  ratio "kept page / nginx static, $what" "${rps[zel kept page/$connections]}" \
    "${rps[nginx static 20 KB html/$connections]}"
  ratio "cold pages / kept page, $what" "${rps[$cold/$connections]}" \
    "${rps[zel kept page/$connections]}"
done
