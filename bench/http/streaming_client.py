"""Load client of bench/http/streaming.sh: HTTP/1.1 on 127.0.0.1 over asyncio.

Bodies are received into one buffer shared by every connection of the process
and only counted: the kernel's copy into that buffer is most of the work a
byte costs the client (wrk makes the loads that run at full speed). Every mode is
bounded in time, watches the server's resident memory every 0.1 s and, past
--cap-mb, aborts its connections and kills the server (by the pid it was given),
so that no build can take the machine's memory. Each mode writes one JSON
object to --out.

  idle      N connections that each request a file, read the answer's head and
            then nothing, held open; the server's VmRSS sampled every 0.5 s
  probe     a small file every --interval s, on a fresh connection each time and
            on one kept-alive connection: latency percentiles of each
  download  N clients that each download a file once, all at the same time
  watch     only the watch, for --seconds, beside a load another program makes
"""
import argparse
import asyncio
import json
import math
import os
import signal
import socket
import struct
import sys
import time

HOST = "127.0.0.1"
HEAD_LIMIT = 64 * 1024


def memory_kib(pid, field="VmRSS"):
    """A memory line of the process's status in KiB, None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


class MemoryWatch:
    """Samples the server's VmRSS; past the cap, trips and kills the server."""

    def __init__(self, pid, cap_mb, period=0.1):
        self.pid, self.cap_kib, self.period = pid, cap_mb * 1024, period
        self.peak_kib = memory_kib(pid) or 0
        self.reason = None
        self.tripped = asyncio.Event()

    def sample(self):
        rss = memory_kib(self.pid)
        if rss is None:
            self.trip("the server stopped")
        else:
            self.peak_kib = max(self.peak_kib, rss)
            if rss > self.cap_kib:
                self.trip(f"server VmRSS {rss // 1024} MB over the {self.cap_kib // 1024} MB cap")
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        return rss

    def trip(self, reason):
        if self.reason is None:
            self.reason = reason
        self.tripped.set()

    async def run(self):
        while not self.tripped.is_set():
            self.sample()
            await asyncio.sleep(self.period)


class Connection(asyncio.BufferedProtocol):
    """One client connection: requests sent one after another on it, each
    answer's body counted (Content-Length, chunked, or up to the close)."""

    shared = memoryview(bytearray(4 << 20))
    everyone = set()

    def __init__(self):
        self.transport = None
        self.waiter = None
        self.stop_after_head = False
        self.reset()

    def reset(self):
        self.head = bytearray()
        self.status = None
        self.headers = {}
        self.body = 0
        self.state = "head"
        self.remaining = 0
        self.line = bytearray()

    # asyncio.BufferedProtocol
    def connection_made(self, transport):
        self.transport = transport
        Connection.everyone.add(self)

    def connection_lost(self, exc):
        Connection.everyone.discard(self)
        if self.state == "close":
            self.finish()
        self.fail(exc or ConnectionError("closed by the server"))

    def get_buffer(self, sizehint):
        return Connection.shared

    def buffer_updated(self, nbytes):
        try:
            self.parse(Connection.shared[:nbytes])
        except ValueError as error:
            self.fail(error)
            self.transport.abort()

    def eof_received(self):
        return False

    def parse(self, data):
        position, end = 0, len(data)
        while position < end and self.waiter is not None:
            if self.state == "head":
                start = len(self.head)
                self.head += data[position:min(end, position + HEAD_LIMIT)]
                found = self.head.find(b"\r\n\r\n", max(0, start - 3))
                if found < 0:
                    if len(self.head) >= HEAD_LIMIT:
                        raise ValueError("answer head too long")
                    return
                position += found + 4 - start
                self.read_head(bytes(self.head[:found]))
                if self.stop_after_head:
                    self.transport.pause_reading()
                    self.resolve()
                    return
            elif self.state in ("body", "close"):
                take = end - position if self.state == "close" else min(self.remaining,
                                                                         end - position)
                self.body += take
                position += take
                self.remaining -= take
                if self.state == "body" and self.remaining == 0:
                    self.finish()
            elif self.state == "chunk":
                take = min(self.remaining, end - position)
                self.body += take
                position += take
                self.remaining -= take
                if self.remaining == 0:
                    self.state = "chunk-end"
            else:  # a chunk size line, the line ending a chunk, or a trailer line
                # data starts the shared buffer: search it in place.
                newline = data.obj.find(b"\n", position, end) - position
                if newline < 0:
                    self.line += data[position:end]
                    if len(self.line) > HEAD_LIMIT:
                        raise ValueError("chunk line too long")
                    return
                self.line += data[position:position + newline]
                position += newline + 1
                line, self.line = bytes(self.line).strip(), bytearray()
                if self.state == "chunk-size":
                    size = int(line.split(b";")[0], 16)
                    self.state, self.remaining = ("chunk", size) if size else ("trailer", 0)
                elif self.state == "chunk-end":
                    self.state = "chunk-size"
                elif not line:  # the empty line after the trailers
                    self.finish()

    def read_head(self, head):
        lines = head.split(b"\r\n")
        parts = lines[0].split(b" ", 2)
        if len(parts) < 2 or not parts[0].startswith(b"HTTP/"):
            raise ValueError(f"not an HTTP answer: {lines[0][:80]!r}")
        self.status = int(parts[1])
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            self.headers[name.strip().lower().decode("latin-1")] = value.strip().decode("latin-1")
        if "chunked" in self.headers.get("transfer-encoding", "").lower():
            self.state = "chunk-size"
        elif "content-length" in self.headers:
            self.state, self.remaining = "body", int(self.headers["content-length"])
            if self.remaining == 0:
                self.state = "done"
                if not self.stop_after_head:
                    self.finish()
        else:
            self.state = "close"

    def finish(self):
        self.state = "done"
        self.resolve()

    def resolve(self):
        if self.waiter is not None and not self.waiter.done():
            self.waiter.set_result((self.status, self.body, self.headers))
        self.waiter = None

    def fail(self, error):
        if self.waiter is not None and not self.waiter.done():
            self.waiter.set_exception(error)
        self.waiter = None

    # use
    async def fetch(self, request, stop_after_head=False):
        """Sends one request; returns (status, body bytes, headers) once the
        answer is complete (or, stop_after_head, once its head came)."""
        if self.transport is None or self.transport.is_closing():
            raise ConnectionError("connection closed")
        self.reset()
        self.stop_after_head = stop_after_head
        self.waiter = asyncio.get_running_loop().create_future()
        waiter = self.waiter
        self.transport.write(request)
        return await waiter

    def keeps_alive(self):
        return (self.transport is not None and not self.transport.is_closing() and
                self.headers.get("connection", "").lower() != "close")

    def close(self):
        if self.transport is not None:
            self.transport.abort()


async def connect(port, receive_buffer=None):
    loop = asyncio.get_running_loop()
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setblocking(False)
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    try:
        await loop.sock_connect(sock, (HOST, port))
    except BaseException:
        sock.close()
        raise
    _, protocol = await loop.create_connection(Connection, sock=sock)
    return protocol


def request_bytes(path, close=False):
    lines = [f"GET {path} HTTP/1.1", f"Host: {HOST}", "User-Agent: zel-streaming-bench"]
    if close:
        lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def tcp_established(connection):
    """Whether the server has not closed the connection (TCP_INFO's state)."""
    sock = connection.transport.get_extra_info("socket") if connection.transport else None
    if sock is None:
        return False
    try:
        info = sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)
    except OSError:
        return False
    return struct.unpack("B", info[:1])[0] == 1  # TCP_ESTABLISHED


async def bounded(watch, work, seconds):
    """Runs work until it ends, the watch trips or seconds pass; then every
    connection is aborted. Returns whether work ended by itself."""
    watcher = asyncio.ensure_future(watch.run())
    task = asyncio.ensure_future(work)
    tripped = asyncio.ensure_future(watch.tripped.wait())
    done, _ = await asyncio.wait({task, tripped}, timeout=seconds,
                                 return_when=asyncio.FIRST_COMPLETED)
    for pending in (task, tripped, watcher):
        pending.cancel()
    for connection in list(Connection.everyone):
        connection.close()
    await asyncio.gather(task, tripped, watcher, return_exceptions=True)
    if task in done and not task.cancelled() and task.exception():
        raise task.exception()
    return task in done


def percentile(sorted_values, fraction):
    """The nearest-rank percentile (rounded first: 0.99 * 100 is not quite 99)."""
    rank = math.ceil(round(fraction * len(sorted_values), 9))
    return sorted_values[min(len(sorted_values), max(1, rank)) - 1]


# modes

async def idle(args, watch):
    request = request_bytes(args.path)
    connections, statuses, failures = [], {}, []
    samples = []  # (seconds since start, VmRSS KiB)
    start = time.monotonic()
    opened = asyncio.Event()

    async def sampler():
        while True:
            rss = watch.sample()
            if rss is not None:
                samples.append((round(time.monotonic() - start, 2), rss))
            await asyncio.sleep(args.interval)

    async def one():
        try:
            connection = await connect(args.port, receive_buffer=args.receive_buffer)
            connections.append(connection)
            status, _, _ = await asyncio.wait_for(
                connection.fetch(request, stop_after_head=True), args.timeout)
            statuses[status] = statuses.get(status, 0) + 1
        except (OSError, ValueError, asyncio.TimeoutError) as error:
            failures.append(type(error).__name__)

    async def work():
        # Opened in batches so that the listen queue is not what is measured.
        for first in range(0, args.clients, args.batch):
            await asyncio.gather(*(one() for _ in range(first, min(args.clients, first + args.batch))))
        opened.set()
        await asyncio.sleep(args.hold)
        # Read while every connection is still open, before they are aborted.
        end["rss"] = watch.sample()
        # Anonymous memory is the server's own; file pages are shared with the cache.
        end["anon"], end["file"] = memory_kib(args.pid, "RssAnon"), memory_kib(args.pid, "RssFile")
        end["open"] = sum(1 for c in connections if tcp_established(c))

    end = {"rss": None, "anon": None, "file": None, "open": None}
    sampling = asyncio.ensure_future(sampler())
    ended = await bounded(watch, work(), args.open_seconds + args.hold)
    sampling.cancel()
    await asyncio.gather(sampling, return_exceptions=True)
    return {
        "clients": args.clients,
        "connected": len(connections),
        "statuses": statuses,
        "failures": len(failures),
        "open_at_end": end["open"],
        "all_opened": opened.is_set(),
        "rss_start_kib": samples[0][1] if samples else None,
        "rss_peak_kib": max([rss for _, rss in samples] + [watch.peak_kib]),
        "rss_end_kib": end["rss"],
        "rss_anon_end_kib": end["anon"],
        "rss_file_end_kib": end["file"],
        "samples": samples,
        "aborted": watch.reason,
        "completed": ended,
    }


async def probe(args, watch):
    latencies = {"fresh": [], "keepalive": []}
    errors = {"fresh": 0, "keepalive": 0}
    request = request_bytes(args.path)
    deadline = time.monotonic() + args.seconds

    async def exchange(kind, holder):
        if kind == "fresh":
            connection = await connect(args.port)
            try:
                return await connection.fetch(request_bytes(args.path, close=True))
            finally:
                connection.close()
        connection = holder.get("kept")
        if connection is None or not connection.keeps_alive():
            connection = holder["kept"] = await connect(args.port)
        return await connection.fetch(request)

    async def timed(kind, holder):
        started = time.perf_counter()
        try:
            status, size, _ = await asyncio.wait_for(exchange(kind, holder), args.timeout)
            if status != 200 or size != args.expect:
                raise ValueError(f"status {status}, {size} bytes")
            latencies[kind].append(time.perf_counter() - started)
        except (OSError, ValueError, asyncio.TimeoutError):
            errors[kind] += 1
            stale = holder.pop("kept", None)
            if stale is not None:
                stale.close()

    async def prober(kind, offset):
        holder = {}
        due = time.monotonic() + offset
        while due < deadline:
            await asyncio.sleep(max(0.0, due - time.monotonic()))
            await timed(kind, holder)
            # A fixed schedule; a late answer delays the next request, never
            # two at once on one prober.
            due = max(due + args.interval, time.monotonic())

    await bounded(watch, asyncio.gather(prober("fresh", 0.0), prober("keepalive", args.interval / 2)),
                  args.seconds + args.timeout + 1)
    result = {"aborted": watch.reason, "rss_peak_kib": watch.peak_kib}
    for kind, values in latencies.items():
        values.sort()
        result[kind] = {"requests": len(values), "errors": errors[kind]}
        if values:
            result[kind].update(p50_ms=percentile(values, 0.50) * 1000,
                                p99_ms=percentile(values, 0.99) * 1000, max_ms=values[-1] * 1000)
    return result


async def download(args, watch):
    request = request_bytes(args.path)
    results, connections = [], []
    start = time.monotonic()

    async def one(connection):
        try:
            status, size, _ = await connection.fetch(request)
            results.append((status, size, time.monotonic() - start))
        except (OSError, ValueError):
            results.append((None, connection.body, time.monotonic() - start))

    async def work():
        nonlocal start
        connections.extend(
            await asyncio.gather(*(connect(args.port) for _ in range(args.clients))))
        start = time.monotonic()
        await asyncio.gather(*(one(c) for c in connections))

    await bounded(watch, work(), args.timeout)
    elapsed = time.monotonic() - start
    full = [r for r in results if r[0] == 200 and r[1] == args.expect]
    last = max((r[2] for r in full), default=elapsed) if len(full) == args.clients else elapsed
    received = sum(c.body for c in connections)  # cut-off clients' partial bodies too
    return {
        "clients": args.clients,
        "complete": len(full),
        "seconds": last,
        "mb_per_s": sum(r[1] for r in full) / last / 1e6 if full and last > 0 else 0.0,
        "received_bytes": received,
        "statuses": sorted({str(r[0]) for r in results}),
        "aborted": watch.reason,
        "rss_peak_kib": watch.peak_kib,
    }


async def watch_only(args, watch):
    """Only the watch, beside a load another program makes."""
    await bounded(watch, asyncio.sleep(args.seconds), args.seconds + 1)
    return {"aborted": watch.reason, "rss_peak_kib": watch.peak_kib}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["idle", "probe", "download", "watch"])
    parser.add_argument("--port", type=int)
    parser.add_argument("--path")
    parser.add_argument("--pid", type=int, required=True, help="the server's, watched")
    parser.add_argument("--cap-mb", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--expect", type=int, default=-1, help="the file's size in bytes")
    parser.add_argument("--clients", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--hold", type=float, default=10)
    parser.add_argument("--open-seconds", type=float, default=60)
    parser.add_argument("--batch", type=int, default=50)
    parser.add_argument("--interval", type=float, default=0.5)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--receive-buffer", type=int, default=0)
    args = parser.parse_args()

    async def run():
        watch = MemoryWatch(args.pid, args.cap_mb)
        return await {"idle": idle, "probe": probe, "download": download, "watch": watch_only}[
            args.mode](args, watch)

    started = time.monotonic()
    result = asyncio.run(run())
    usage = os.times()
    result["client_cpu"] = {"user": usage.user, "system": usage.system,
                            "wall": time.monotonic() - started}
    with open(args.out, "w") as out:
        json.dump(result, out)


if __name__ == "__main__":
    sys.exit(main())
