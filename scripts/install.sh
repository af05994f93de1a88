#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and serve.
# Idempotent: packages already installed are skipped, and the package lists
# are refreshed at most once, only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libboost1.81-dev libboost-json1.81-dev libboost-stacktrace1.81-dev
  libgtest-dev libbenchmark-dev media-types zlib1g-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
