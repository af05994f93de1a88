"""Writes the benchmark site: settings, a 20 KB static HTML file, a 20 KB
Nuvel page and its template; with a count, that many more distinct 20 KB
Nuvel pages, Pages/cold/page-1.n.md to page-COUNT.n.md.

    make_site.py SITE PORT [COUNT]"""
import json
import os
import random
import sys


def write_settings(site, port):
    """The server on 127.0.0.1:port, /static/ from Public/ and pages from Pages/."""
    settings = {
        "http_servers": {"bench": {"host": "127.0.0.1", "port": port}},
        "applications": {
            "bench": {
                "name": "Bench",
                "domains": [""],
                "paths": [site],
                "nuvel_html": "/HTML/page.html",
                "routes": ["/static /Public", "/ /Pages"],
            }
        },
    }
    with open(f"{site}/Zel.srv.settings.json", "w") as out:
        json.dump(settings, out)


PARAGRAPH = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
             "tempor incididunt ut labore et dolore magna aliqua. ")


def html_page(size):
    """An HTML page of paragraphs, a little over size bytes."""
    html = "<!doctype html><html><body>\n"
    while len(html) < size:
        html += f"<p>{PARAGRAPH}</p>\n"
    return html + "</body></html>\n"


def nuvel_document(size, index=None):
    """A Nuvel page of sections, a little over size bytes. With an index, the
    section numbers carry it and each paragraph's words come in an order
    drawn from it: no two indexes give the same bytes, and every one has the
    constructs of the page without index, so each costs about as much to
    convert."""
    draw = random.Random(index)
    words = PARAGRAPH.split()
    document = "```nvl-options\ntitle = Bench\n```\n```nvl\n"
    section = 0
    while len(document) < size:
        section += 1
        number = section if index is None else f"{index}.{section}"
        paragraph = PARAGRAPH if index is None else " ".join(draw.sample(words, len(words))) + " "
        document += (f"# Section {number}\n\n{paragraph}with **bold** and *italic* "
                     f"and ``code`` and [https://example.org/{number} a link].\n\n"
                     f"- first item\n- second item\n-- nested item\n\n")
    return document + "```\n"


def main(site, port, count=0):
    write_settings(site, port)
    with open(f"{site}/Public/page.html", "w") as out:
        out.write(html_page(20 * 1024))
    with open(f"{site}/Pages/page.n.md", "w") as out:
        out.write(nuvel_document(20 * 1024))
    if count:
        os.makedirs(f"{site}/Pages/cold", exist_ok=True)
    for index in range(1, count + 1):
        with open(f"{site}/Pages/cold/page-{index}.n.md", "w") as out:
            out.write(nuvel_document(20 * 1024, index))

    with open(f"{site}/HTML/page.html", "w") as out:
        out.write("<!doctype html><html><head><title>{title}</title></head>"
                  "<body>{contents}<footer>{project} {version}</footer></body></html>\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 0)
