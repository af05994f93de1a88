#!/usr/bin/env bash
# Soak test, not part of the test command: the built server in a temporary
# site on 127.0.0.1, under mixed load from several clients for a bounded time
# (pages, files, malformed requests, clients that send their headers slowly).
# It reports the errors among valid requests (must be 0), the refusals of the
# malformed ones, the resident memory of the server after warm-up and at the
# end (growth must stay under 10%), and requests per second.
#
#   scripts/soak.sh [seconds] [clients]      # default 120 s, 6 clients
#   ZEL_BINARY=build-rel/zel scripts/soak.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
clients="${2:-6}"
binary="${ZEL_BINARY:-$root/build/zel}"
[ -x "$binary" ] || { echo "no server binary at $binary (build it, or set ZEL_BINARY)" >&2; exit 2; }

site="$(mktemp -d /tmp/zel-soak.XXXXXX)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
  rm -rf "$site"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$site/Public" "$site/Pages" "$site/HTML"
cat > "$site/Zel.srv.settings.json" << JSON
{"http_servers": {"main": {"host": "127.0.0.1", "port": $port}},
 "applications": {"soak": {"domains": [""], "charset": "utf-8", "paths": ["$site"],
   "nuvel_html": "/HTML/page.html", "routes": ["/files /Public", "/pages /Pages"]}}}
JSON
echo '<html><title>{title}</title><body>{contents}</body></html>' > "$site/HTML/page.html"
printf 'small file\n' > "$site/Public/small.txt"
head -c 65536 /dev/urandom > "$site/Public/blob.bin"
python3 -c 'print("body { color: red; }\n" * 400)' > "$site/Public/style.css"
cat > "$site/Pages/page.md" << 'DOC'
```nvl-options
title = Soak
```
```nvl
# A page

Some **bold**, *italic*, ``code`` and a [link](https://example.org "title").

- one
-- nested
- two

[|class="t"
|^A|B
|1|2
|]

> [!note Note] quoted text
```
DOC

(cd "$site" && exec "$binary" > "$site/.stdout" 2> /dev/null) &
server=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2> /dev/null && break
  sleep 0.1
done

python3 - "$port" "$seconds" "$clients" "$site" "$server" << 'PY'
import os, random, socket, sys, threading, time

port, seconds, clients, site, pid = (int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]),
                                     sys.argv[4], int(sys.argv[5]))

def rss_kib():
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
blob = open(os.path.join(site, "Public/blob.bin"), "rb").read()
style = open(os.path.join(site, "Public/style.css"), "rb").read()

def exchange(parts, pause=0.0):
    with socket.create_connection(("127.0.0.1", port), 10) as s:
        for i, part in enumerate(parts):
            if i and pause:
                time.sleep(pause)
            s.sendall(part)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk

def status_and_body(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    try:
        return int(head[9:12]), body
    except ValueError:
        return 0, body

def get(target, extra=b""):
    return b"GET " + target + b" HTTP/1.1\r\nHost: soak\r\nConnection: close\r\n" + extra + b"\r\n"

valid = [
    (get(b"/pages/page.md"), 200, lambda b: b"<h1" in b and b.endswith(b"</html>\n")),
    (get(b"/files/small.txt"), 200, lambda b: b == b"small file\n"),
    (get(b"/files/blob.bin"), 200, lambda b: b == blob),
    (get(b"/files/style.css"), 200, lambda b: b == style),
    (get(b"/files/missing.txt"), 404, lambda b: b == b""),
]
malformed = [
    b"GARBAGE\r\n\r\n",
    b"GET / HTTP/9\r\n\r\n",
    b"GET /files/small.txt HTTP/1.1\r\nHost: soak\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: soak\r\n\r\n",
]
lock = threading.Lock()
totals = {"valid": 0, "errors": 0, "malformed": 0, "refused": 0, "slow": 0}
deadline = time.monotonic() + seconds

def add(**counts):
    with lock:
        for key, value in counts.items():
            totals[key] += value

def client(seed):
    rng = random.Random(seed)
    while time.monotonic() < deadline:
        kind = rng.random()
        try:
            if kind < 0.85:
                request, expected, check = rng.choice(valid)
                status, body = status_and_body(exchange([request]))
                add(valid=1, errors=int(status != expected or not check(body)))
            elif kind < 0.95:
                status, _ = status_and_body(exchange([rng.choice(malformed)]))
                add(malformed=1, refused=int(400 <= status < 500))
            else:
                request, expected, check = valid[1]
                pieces = [request[i:i + 7] for i in range(0, len(request), 7)]
                status, body = status_and_body(exchange(pieces, 0.02))
                add(valid=1, slow=1, errors=int(status != expected or not check(body)))
        except OSError:
            add(valid=1, errors=1)

rss_launch = rss_kib()
threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
started = time.monotonic()
for t in threads: t.start()
# Memory is compared from the end of a warm-up: the first requests fill the
# allocator's pools and the threads' stacks once.
time.sleep(min(10.0, seconds / 10))
rss_start = rss_kib()
for t in threads: t.join()
rss_end = rss_kib()
elapsed = time.monotonic() - started
requests = totals["valid"] + totals["malformed"]
growth = 100.0 * (rss_end - rss_start) / rss_start
print(f"requests: {requests} in {elapsed:.0f} s, {requests / elapsed:.0f} per second, {clients} clients")
print(f"valid: {totals['valid']} (slow senders: {totals['slow']}), errors: {totals['errors']}")
print(f"malformed: {totals['malformed']}, refused with 4xx: {totals['refused']}")
print(f"resident memory: {rss_launch} KiB at launch, {rss_start} KiB after warm-up, "
      f"{rss_end} KiB at the end ({growth:+.1f}%)")
sys.exit(0 if totals["errors"] == 0 and growth < 10.0 else 1)
PY
