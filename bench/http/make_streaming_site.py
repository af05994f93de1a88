"""Writes the streaming benchmark's site: the settings of make_site.py, a 2 KB
HTML file, a binary file of LARGE MB, a text file of LARGE MB and a binary file
of HUGE MB (MB = 10^6 bytes), all under Public/ (/static/ in the server).

  make_streaming_site.py SITE PORT LARGE HUGE
"""
import os
import sys

from make_site import PARAGRAPH, html_page, write_settings

site, port, large_mb, huge_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
write_settings(site, port)
public = f"{site}/Public"

with open(f"{public}/small.html", "w") as out:
    out.write(html_page(2 * 1024))


def write_file(path, block, size):
    """size bytes of block repeated."""
    with open(path, "wb") as out:
        written = 0
        while written < size:
            piece = block[:size - written]
            out.write(piece)
            written += len(piece)


# Random bytes do not compress; a 1 MiB block repeated is as good for a server
# that sends a file as it is.
write_file(f"{public}/large.bin", os.urandom(1 << 20), large_mb * 10**6)
write_file(f"{public}/huge.bin", os.urandom(1 << 20), huge_mb * 10**6)
lines = "".join(f"{n:08d} {PARAGRAPH}\n" for n in range(8000)).encode()
write_file(f"{public}/large.txt", lines, large_mb * 10**6)
