#!/usr/bin/env bash
# Installs what is needed, builds, and serves the bundled example site.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install.sh"
"$root/scripts/build.sh" release

cd "$root/examples/site"
echo "serving examples/site on http://127.0.0.1:38080/ (Ctrl-C stops the server)"
exec "$root/build/zel"
