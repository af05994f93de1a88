#!/usr/bin/env bash
# Installs what is needed, builds, and serves the bundled example site.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install.sh"
"$root/scripts/build.sh" release

cd "$root/examples/site"
exec "$root/build/zel"
