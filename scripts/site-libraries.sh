#!/usr/bin/env bash
# Installs the example site's browser libraries from the npm registry and
# copies the files the pages load into examples/site/Public/vendor/, so that
# the site serves them itself and no page asks another host. The copy is not
# committed; it is made again whenever package-lock.json changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site="$root/examples/site"
vendor="$site/Public/vendor"
# The lock file the copy was made from, kept beside the installed packages.
stamp="$site/node_modules/.copied-package-lock.json"

if [ -d "$vendor" ] && cmp -s "$stamp" "$site/package-lock.json"; then
  exit 0
fi

(cd "$site" && npm ci --no-audit --no-fund --loglevel=error)

# highlight.js as ES modules: the bundle of common languages, every other
# language as a module of its own that the page script imports by name, and
# the licence that comes with them.
highlight="$site/node_modules/@highlightjs/cdn-assets"
rm -rf "$vendor"
mkdir -p "$vendor/highlight/languages"
cp "$highlight/es/highlight.min.js" "$highlight/LICENSE" "$vendor/highlight/"
cp "$highlight"/es/languages/*.min.js "$vendor/highlight/languages/"
cp "$site/package-lock.json" "$stamp"
