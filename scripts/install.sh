#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and serve,
# then the example site's browser libraries from the npm registry.
# Idempotent: packages already installed are skipped, and the package lists
# are refreshed at most once, only when something is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libboost1.81-dev libboost-json1.81-dev libboost-stacktrace1.81-dev
  libgtest-dev libbenchmark-dev media-types zlib1g-dev libicu-dev libmimalloc-dev
  clang-14 libclang-rt-14-dev clang-format
  chromium chromium-driver fonts-dejavu-core
  # The deployment test runs its own nginx, as the user, from a temporary folder.
  nginx-light
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# The browser test runs on Node.js with npm; a Node.js installed from
# elsewhere brings its own npm, and Debian's npm package would clash with it.
if ! command -v npm > /dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$root/scripts/site-libraries.sh"
