#!/usr/bin/env bash
# Writes the smallest complete site into a new folder: settings with one
# listener on 127.0.0.1, one application, an HTML template, a first page and
# a not-found page. The page script, the style sheet, the translations of
# their texts and the pictures they name are copied from examples/site as
# they are now (and its highlight.js copy when the install step made one), so
# a new site starts from the current ones rather than from a second copy
# kept here.
#
#   scripts/new-site.sh [--port PORT] DIR
#
# DIR must not exist or be empty: nothing is ever overwritten.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
example="$root/examples/site"

usage() {
  echo "usage: $0 [--port PORT] DIR"
  echo "Writes a new site into DIR (which must not exist or be empty), served on"
  echo "http://127.0.0.1:PORT/ (38080 unless --port says otherwise)."
}

fail() {
  echo "new-site: $*" >&2
  exit 1
}

port=38080
dir=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --port)
      [ "$#" -ge 2 ] || { usage >&2; exit 2; }
      port="$2"
      shift 2
      ;;
    --port=*) port="${1#--port=}"; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      [ -z "$dir" ] || { usage >&2; exit 2; }
      dir="$1"
      shift
      ;;
  esac
done
[ -n "$dir" ] || { usage >&2; exit 2; }

# Written into JSON as a number: digits only, without leading zeros.
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$((10#$port))" -lt 1 ] || [ "$((10#$port))" -gt 65535 ]; then
  fail "the port must be a number from 1 to 65535, not «$port»"
fi
port="$((10#$port))"

if [ -e "$dir" ] || [ -L "$dir" ]; then
  [ -d "$dir" ] || fail "«$dir» exists and is not a folder"
  [ -z "$(ls -A "$dir")" ] || fail "«$dir» is not empty: give a new folder, nothing is overwritten"
fi

for file in Public/js/zel.js Public/css/zel.css Public/json/Zel.i18n.json Public/images/Nuvel.png \
  Public/images/favicon.svg; do
  [ -f "$example/$file" ] || fail "missing $example/$file: the starter copies it from the example site"
done

mkdir -p "$dir"/{HTML,JSON,Pages,Public/css,Public/js,Public/json,Public/images}
cp "$example/Public/js/zel.js" "$dir/Public/js/"
cp "$example/Public/css/zel.css" "$dir/Public/css/"
cp "$example/Public/json/Zel.i18n.json" "$dir/Public/json/"
# Nuvel.png is the placeholder every lazy image shows until its source loads.
cp "$example/Public/images/Nuvel.png" "$example/Public/images/favicon.svg" "$dir/Public/images/"
highlighter="no"
if [ -f "$example/Public/vendor/highlight/highlight.min.js" ]; then
  cp -R "$example/Public/vendor" "$dir/Public/"
  highlighter="yes"
fi

cat > "$dir/Zel.srv.settings.json" << EOF
{
  "http_servers": {
    "main": {"host": "127.0.0.1", "port": $port}
  },
  "i18n_files": ["Public/json/Zel.i18n.json"],
  "applications_files": ["JSON/Zel.applications.json"]
}
EOF

cat > "$dir/JSON/Zel.applications.json" << 'EOF'
{
  "site": {
    "name": "My site",
    "link": "/",
    "language": "en",
    "dictionaries": ["/json/Zel.i18n.json"],
    "domains": [""],
    "paths": ["."],
    "routes": ["get:/ /Pages", "get:/ /Public"],
    "not_found": "/Pages/404.n.md",
    "menu": [
      ["/", "_self", "home"]
    ]
  }
}
EOF

cat > "$dir/HTML/Zel.nuvel.html" << 'EOF'
<!DOCTYPE html>
<html lang="{language}" class="{class}" data-dictionaries='{dictionaries}'>
<head>
  <meta charset="{charset}">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <meta name="color-scheme" content="light dark">
  <title>{title} · {project}</title>
  <link rel="icon" href="/images/favicon.svg" type="image/svg+xml">
  <link rel="stylesheet" href="/css/zel.css">
  <script>
    // Before the first paint: the theme the visitor chose, and the mark that
    // scripts run (without it the style sheet leaves everything unfolded).
    (function (root) {
      root.classList.add('js');
      try {
        var theme = localStorage.getItem('zel-theme');
        if (theme === 'light' || theme === 'dark') root.dataset.theme = theme;
      } catch (error) {
        // Without storage the page follows the system's theme.
      }
    })(document.documentElement);
  </script>
  <script src="/js/zel.js" defer></script>
</head>
<body data-live-reload="auto">
  <a class="skip-link" href="#content" data-i18n="skip_to_content">{{skip_to_content}}</a>
  <header class="site-header">
    <a class="brand" href="{web}"><span class="name">{project}</span></a>
    <button class="menu-button" type="button" aria-expanded="false" aria-controls="site-menu" data-i18n="menu" data-i18n-without="true" title="{{menu}}">
      <span data-icon="menu"></span><span class="label" data-i18n="menu">{{menu}}</span>
    </button>
    <div class="site-menu" id="site-menu">
      {menu_html}
      <div class="language-switch" data-i18n="language" data-i18n-without="true" title="{{language}}"></div>
    </div>
    <button class="theme-switch" type="button" aria-pressed="false" data-i18n="dark_theme" data-i18n-without="true" title="{{dark_theme}}">
      <span data-icon="theme"></span><span class="label" data-i18n="dark_theme">{{dark_theme}}</span>
    </button>
  </header>
  <div class="layout">
    <main class="page" id="content">
{contents}
    </main>
    <aside class="page-aside"></aside>
  </div>
  <footer class="site-footer">
    <p class="made-with"><span data-i18n="made_with">{{made_with}}</span> · {version}</p>
  </footer>
</body>
</html>
EOF

cat > "$dir/Pages/index.n.md" << 'EOF'
```nvl-options
title = Home
```

"""nvl
# A new site

This page is the file ``Pages/index.n.md``. Change it and save it: while the
site is served from this machine, the page in the browser follows the file by
itself.

## What to write next

A page: the file ``Pages/notes.n.md`` below is served at the address
``/notes.n.md``, in the same template as this one.

'''text
```nvl-options
title = Notes
```

```nvl
# Notes

A paragraph with **bold** and *italic* text, and a link back to the
[/ home page].

- a list item
- another one
```
'''

A link to it from this page, written in Nuvel:

'''text
[/notes.n.md My notes]
'''

A menu entry: each entry is a link, a target and the translation key of its
label. Add the second line to the menu in JSON/Zel.applications.json, and the
label to each language in Public/json/Zel.i18n.json, such as
``"notes": "Notes"`` under ``"english"``:

'''text
"menu": [
  ["/", "_self", "home"],
  ["/notes.n.md", "_self", "notes"]
]
'''

Configuration is read once, when the server starts: run zel-check, then
restart the server.

The example site of Zel, a guide to Nuvel written in Nuvel, shows every
construct as source and as result.
"""
EOF

cat > "$dir/Pages/404.n.md" << 'EOF'
```nvl-options
title = Page not found
```

```nvl
# Page not found

Nothing is written at this address. The [/ home page] leads to every page of
this site.
```
EOF

printf 'A new site in %s. To check it and serve it on http://127.0.0.1:%s/:\n' "$dir" "$port"
printf '  cd %q\n  %q\n  %q\n' "$dir" "$root/build/zel-check" "$root/build/zel"
if [ "$highlighter" = no ]; then
  echo "Without examples/site/Public/vendor (scripts/site-libraries.sh makes it), code blocks"
  echo "with a language ask for /vendor/highlight/ in vain: copy it into $dir/Public/ later."
fi
