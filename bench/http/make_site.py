"""Writes the benchmark site: settings, a 20 KB static HTML file, a 20 KB
Nuvel page and its template."""
import json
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


def main(site, port):
    write_settings(site, port)
    paragraph = PARAGRAPH
    with open(f"{site}/Public/page.html", "w") as out:
        out.write(html_page(20 * 1024))

    document = "```nvl-options\ntitle = Bench\n```\n```nvl\n"
    section = 0
    while len(document) < 20 * 1024:
        section += 1
        document += (f"# Section {section}\n\n{paragraph}with **bold** and *italic* "
                     f"and ``code`` and [https://example.org/{section} a link].\n\n"
                     f"- first item\n- second item\n-- nested item\n\n")
    document += "```\n"
    with open(f"{site}/Pages/page.n.md", "w") as out:
        out.write(document)

    with open(f"{site}/HTML/page.html", "w") as out:
        out.write("<!doctype html><html><head><title>{title}</title></head>"
                  "<body>{contents}<footer>{project} {version}</footer></body></html>\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
