#!/usr/bin/env bash
# Streaming benchmark: the built server with large files on 127.0.0.1, each
# figure against its target, nginx beside it for throughput and as a reference
# for latency.
#   a. resident memory with many connections that request a large file and
#      then do not read;
#   b. latency of a small file fetched every 20 ms while clients download a
#      huge file at full speed and others fetch a large text file with gzip;
#   c. concurrent downloads of a huge file: all complete, every byte;
#   d. MB/s of a large file on 4 connections, the server against nginx.
# Every phase starts a fresh server, is bounded in time, and is cut short
# (the server killed) once the server's resident memory passes a cap.
#
#   bench/http/streaming.sh [--quick] [seconds]      (default 10: b runs 2x that)
#
# --quick: 10 MB and 20 MB files, 50 idle clients, 5 s holds and runs (a check
# of the script, not figures). Sizes and counts: ZEL_BENCH_LARGE_MB (100),
# ZEL_BENCH_HUGE_MB (200), ZEL_BENCH_IDLE_CLIENTS (1000), ZEL_BENCH_DOWNLOADS
# (50), ZEL_BENCH_HOLD (10 s), ZEL_BENCH_CAP_MB (2048: the memory cap).
# ZEL_BINARY=path uses that server instead of building build/zel.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
quick=0
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
if [ "$quick" = 1 ]; then
  seconds="${1:-5}"
  large_mb="${ZEL_BENCH_LARGE_MB:-10}"
  huge_mb="${ZEL_BENCH_HUGE_MB:-20}"
  idle_clients="${ZEL_BENCH_IDLE_CLIENTS:-50}"
  hold="${ZEL_BENCH_HOLD:-5}"
else
  seconds="${1:-10}"
  large_mb="${ZEL_BENCH_LARGE_MB:-100}"
  huge_mb="${ZEL_BENCH_HUGE_MB:-200}"
  idle_clients="${ZEL_BENCH_IDLE_CLIENTS:-1000}"
  hold="${ZEL_BENCH_HOLD:-10}"
fi
downloads="${ZEL_BENCH_DOWNLOADS:-50}"
cap_mb="${ZEL_BENCH_CAP_MB:-2048}"
gzip_clients=4
throughput_connections=4
probe_interval=0.02

"$root/bench/install.sh"
source "$root/bench/http/common.sh"
choose_binary
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1  # make_streaming_site.py imports make_site.py: no cache in the checkout
client_script="$root/bench/http/streaming_client.py"

# Each idle client is a descriptor here and one or two in the server (the
# socket, perhaps the file); the server inherits the limit.
needed=$((2 * idle_clients + 256))
hard=$(ulimit -Hn)
if [ "$hard" != unlimited ] && [ "$hard" -lt "$needed" ]; then
  echo "ulimit -Hn is $hard: $idle_clients idle clients need $needed descriptors" >&2
  exit 2
fi
ulimit -n "$([ "$hard" = unlimited ] || [ "$hard" -gt 65536 ] && echo 65536 || echo "$hard")"

tmp="$(mktemp -d)"
server=""
nginx=""
loads=""
trap cleanup EXIT

choose_ports

site="$tmp/site"
mkdir -p "$site/Public" "$site/Pages" "$site/HTML" "$tmp/results"
"$python" "$root/bench/http/make_streaming_site.py" "$site" "$port" "$large_mb" "$huge_mb"
write_nginx_conf "$tmp/nginx" "$nginx_port" "$site/Public"
start_nginx "$tmp/nginx"
size() { stat -c %s "$site/Public/$1"; }

zel_url="http://127.0.0.1:$port/static"
nginx_url="http://127.0.0.1:$nginx_port/static"
answers_200 "$nginx_url/small.html" || { cat "$tmp/nginx/error.log" >&2; exit 1; }
# Files younger than 2 s are tagged from a hash of their bytes: the figures
# are for files that have settled.
sleep 2.1

start_server() {
  (cd "$site" && exec "$binary" > /dev/null 2>&1) &
  server=$!
  answers_200 "$zel_url/small.html"
}
# Stops the server and notes how it ended: killed by the memory cap (the
# client's result says so), or stopped by itself during the phase.
stop_server() {  # phase
  local status=0
  if kill -0 "$server" 2> /dev/null; then
    stop_child "$server"
  else
    wait "$server" 2> /dev/null || status=$?
    echo "$status" > "$tmp/results/$1.server-exit"
  fi
  server=""
}
# Every client and wrk runs as a background job whose pid is the program's
# own (the cleanup stops it, should the script stop), added to loads; then
# wait_loads waits for them all. Given the server's pid, it stops them as soon
# as the server has stopped (the memory watch kills it): wrk would go on
# counting refused connections until its time is up.
running() {  # pid: not ended, nor ended and waiting to be collected
  local state
  state=$(ps -o stat= -p "$1" 2> /dev/null) && [[ $state != Z* ]]
}
wait_loads() {  # [server pid]
  local pid any=1
  while [ -n "${1:-}" ] && [ "$any" = 1 ]; do
    any=0
    for pid in $loads; do running "$pid" && any=1; done
    if [ "$any" = 1 ] && ! running "$1"; then
      for pid in $loads; do stop_child "$pid"; done
    fi
    sleep 0.2
  done
  for pid in $loads; do wait "$pid" || true; done
  loads=""
}
# The client with the arguments every mode takes; its result in results/<name>.json.
client() {  # name pid mode options...
  local name=$1 pid=$2
  shift 2
  "$python" "$client_script" "$@" --pid "$pid" --cap-mb "$cap_mb" --out "$tmp/results/$name.json" \
    > "$tmp/results/$name.log" 2>&1 &
  loads="$loads $!"
}
# wrk for a bounded time, its exact byte count in results/<name>.wrk. Its
# default 2 s time-out would count every large answer as late: it only counts.
cat > "$tmp/bytes.lua" << 'LUA'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("counted bytes=%d seconds=%.3f answers=%d connect=%d read=%d write=%d status=%d timeout=%d\n",
    summary.bytes, summary.duration / 1e6, summary.requests, e.connect, e.read, e.write,
    e.status, e.timeout))
end
LUA
wrk_load() {  # name seconds threads connections url [wrk options...]
  local name=$1 seconds=$2 threads=$3 connections=$4 url=$5
  shift 5
  wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 600s -s "$tmp/bytes.lua" "$@" \
    "$url" > "$tmp/results/$name.wrk" 2>&1 &
  loads="$loads $!"
}

echo "Streaming benchmark, $(date -u +%Y-%m-%d), $(nproc) cores (clients on the same cores)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg); files ${large_mb} MB and ${huge_mb} MB," \
  "${idle_clients} idle clients, ${seconds}s runs, memory cap ${cap_mb} MB"

echo "a. memory: $idle_clients connections request large.bin and do not read" >&2
start_server
client memory "$server" idle --port "$port" --path /static/large.bin \
  --clients "$idle_clients" --hold "$hold" --interval 0.5 --open-seconds 60 --timeout 10 \
  --receive-buffer 65536
wait_loads "$server"
stop_server memory

b_seconds=$((2 * seconds))
latency_phase() {  # name pid url port [server pid]
  wrk_load "$1-downloads" "$b_seconds" 2 "$downloads" "$3/huge.bin"
  wrk_load "$1-gzip" "$b_seconds" 1 "$gzip_clients" "$3/large.txt" \
    -H "Accept-Encoding: gzip"
  client "$1-probe" "$2" probe --port "$4" --path /static/small.html \
    --interval "$probe_interval" --seconds "$b_seconds" --timeout 10 --expect "$(size small.html)"
  wait_loads "${5:-}"
}
echo "b. latency: small.html every ${probe_interval}s for ${b_seconds}s beside $downloads" \
  "downloads and $gzip_clients gzip clients, the server then nginx" >&2
start_server
# How the server answers large.txt to a client that accepts gzip.
curl -s -o /dev/null -H "Accept-Encoding: gzip" --max-time 60 \
  -w '%{http_code} %header{content-encoding} %{size_download}\n' "$zel_url/large.txt" \
  > "$tmp/results/gzip-answer.txt" || true
latency_phase latency "$server" "$zel_url" "$port" "$server"
stop_server latency
# nginx's master stands for it in the watch: only the server is ever cut short.
latency_phase nginx-latency "$nginx" "$nginx_url" "$nginx_port"

echo "c. downloads: $downloads clients fetch huge.bin at once" >&2
start_server
client downloads "$server" download --port "$port" --path /static/huge.bin \
  --clients "$downloads" --expect "$(size huge.bin)" --timeout $((60 + downloads * huge_mb / 100))
wait_loads "$server"
stop_server downloads

echo "d. throughput: $throughput_connections connections fetch large.bin for ${seconds}s," \
  "the server then nginx" >&2
start_server
wrk_load throughput "$seconds" 2 "$throughput_connections" "$zel_url/large.bin"
client throughput-watch "$server" watch --seconds "$seconds"
wait_loads "$server"
stop_server throughput
wrk_load nginx-throughput "$seconds" 2 "$throughput_connections" "$nginx_url/large.bin"
wait_loads

"$python" - "$tmp/results" "$large_mb" "$huge_mb" << 'PYTHON'
import json
import os
import sys

folder, large_mb, huge_mb = sys.argv[1], sys.argv[2], sys.argv[3]


def read(name):
    try:
        with open(os.path.join(folder, name)) as source:
            return source.read()
    except OSError:
        return None


def client(name):
    text = read(name + ".json")
    return json.loads(text) if text else None


def wrk(name):
    """wrk's counts (the done() line), or None."""
    for line in (read(name + ".wrk") or "").splitlines():
        if line.startswith("counted "):
            counts = dict(field.split("=") for field in line.split()[1:])
            return {key: float(value) for key, value in counts.items()}
    return None


def trouble(phase, *clients):
    """Why a phase's figures do not count, or ""."""
    notes = []
    for name in clients:
        data = client(name)
        if data is None:
            log = (read(name + ".log") or "").strip().splitlines()
            notes.append(f"{name}: no result{': ' + log[-1] if log else ''}")
        elif data.get("aborted"):
            notes.append(f"cut short: {data['aborted']}")
    status = read(phase + ".server-exit")
    if status is not None and not notes:
        notes.append(f"the server stopped by itself (exit status {status.strip()})")
    return "; ".join(notes)


def mb(kib):
    return f"{kib / 1024:.1f} MB" if kib is not None else "n/a"


def wrk_line(counts):
    if counts is None:
        return "no result"
    errors = sum(counts[key] for key in ("connect", "read", "write", "status", "timeout"))
    return (f"{counts['bytes'] / counts['seconds'] / 1e6:.0f} MB/s, {counts['answers']:.0f}"
            f" answers, {errors:.0f} errors")


def cpu(data):
    usage = (data or {}).get("client_cpu")
    return (f"client CPU {usage['user']:.1f} s user + {usage['system']:.1f} s system in"
            f" {usage['wall']:.1f} s" if usage else "")


rows = []  # figure, measured, target, met (None: a reference)

memory, problem = client("memory"), trouble("memory", "memory")
label = f"a. VmRSS {{}}, {memory['clients'] if memory else '?'} idle {large_mb} MB downloads"
if memory:
    print(f"a. memory: {memory['connected']} of {memory['clients']} connected, answers"
          f" {memory['statuses']}, {memory['failures']} failed, {memory['open_at_end'] or 0} open at"
          f" the end; VmRSS start {mb(memory['rss_start_kib'])}, peak {mb(memory['rss_peak_kib'])},"
          f" end {mb(memory['rss_end_kib'])} (anonymous {mb(memory['rss_anon_end_kib'])}, file"
          f" {mb(memory['rss_file_end_kib'])}) {problem}")
    held = not problem and memory["statuses"].get("200") == memory["clients"] == memory["open_at_end"]
    for which, kib in (("peak", memory["rss_peak_kib"]), ("at the end", memory["rss_end_kib"])):
        rows.append((label.format(which), mb(kib) + ("" if held else " (not all held)"),
                     "< 150 MB", held and kib is not None and kib < 150 * 1024))
else:
    rows.append((label.format("peak"), problem, "< 150 MB", False))

gzip_answer = (read("gzip-answer.txt") or "").split()
if len(gzip_answer) == 3:
    print(f"b. large.txt asked for with gzip: status {gzip_answer[0]}, {gzip_answer[1]},"
          f" {gzip_answer[2]} bytes")
elif len(gzip_answer) == 2:
    print(f"b. large.txt asked for with gzip: status {gzip_answer[0]}, not compressed,"
          f" {gzip_answer[1]} bytes")
for prefix, who in (("latency", ""), ("nginx-latency", "nginx ")):
    probe = client(prefix + "-probe")
    problem = trouble(prefix, prefix + "-probe")
    print(f"b. latency, {who or 'server '}under {wrk_line(wrk(prefix + '-downloads'))} of"
          f" downloads and {wrk_line(wrk(prefix + '-gzip'))} of gzip clients {problem}")
    for kind, name in (("fresh", "fresh connection"), ("keepalive", "keep-alive")):
        figures = (probe or {}).get(kind) or {}
        if figures.get("requests"):
            print(f"   {name}: {figures['requests']} answers, {figures['errors']} errors, p50"
                  f" {figures['p50_ms']:.2f} ms, p99 {figures['p99_ms']:.2f} ms, max"
                  f" {figures['max_ms']:.2f} ms")
            ok = not problem and not figures["errors"]
            measured = (f"{figures['p99_ms']:.1f} ms (p50 {figures['p50_ms']:.1f}, max"
                        f" {figures['max_ms']:.1f}){'' if ok else ' (errors)'}")
        else:
            ok, measured = False, problem or "no answers"
        if who:
            rows.append((f"b. {who}p99, {name} (reference)", measured, "-", None))
        else:
            rows.append((f"b. small file p99 under load, {name}", measured, "< 50 ms",
                         ok and figures.get("p99_ms", 1e9) < 50))

downloads, problem = client("downloads"), trouble("downloads", "downloads")
label = f"c. {downloads['clients'] if downloads else '?'} downloads of {huge_mb} MB at once"
if downloads:
    print(f"c. downloads: {downloads['complete']} of {downloads['clients']} complete in"
          f" {downloads['seconds']:.1f} s, {downloads['mb_per_s']:.0f} MB/s, statuses"
          f" {downloads['statuses']}, {downloads['received_bytes']} bytes received; server VmRSS"
          f" peak {mb(downloads['rss_peak_kib'])}; {cpu(downloads)} {problem}")
    rows.append((label, f"{downloads['complete']} complete, {downloads['seconds']:.1f} s,"
                 f" {downloads['mb_per_s']:.0f} MB/s", f"all {downloads['clients']}",
                 downloads["complete"] == downloads["clients"] and not problem))
else:
    rows.append((label, problem, "all", False))

ours, theirs = wrk("throughput"), wrk("nginx-throughput")
problem = trouble("throughput", "throughput-watch")
watch = client("throughput-watch") or {}
print(f"d. throughput: server {wrk_line(ours)} (VmRSS peak {mb(watch.get('rss_peak_kib'))}),"
      f" nginx {wrk_line(theirs)} {problem}")
label = f"d. {large_mb} MB file, 4 connections: server / nginx"
if ours and theirs and theirs["bytes"] > 0:
    rate, nginx_rate = (c["bytes"] / c["seconds"] / 1e6 for c in (ours, theirs))
    rows.append((label, f"{rate:.0f} / {nginx_rate:.0f} MB/s = {rate / nginx_rate:.2f}",
                 ">= 0.9", rate / nginx_rate >= 0.9 and not problem))
else:
    rows.append((label, problem or "no result", ">= 0.9", False))

print()
widths = [max(len(str(row[i])) for row in rows) for i in range(3)]
for figure, measured, target, met in rows:
    verdict = "-" if met is None else ("met" if met else "NOT met")
    print(f"{figure:<{widths[0]}}  {measured!s:<{widths[1]}}  {target:<{widths[2]}}  {verdict}")
PYTHON
