#!/usr/bin/env bash
# Installs what the benchmarks drive and compare against, from Debian: wrk,
# nginx, cmark (command and library), md4c's HTML renderer (library only:
# Debian 12 has no md2html command), Google Benchmark, curl, Python and
# valgrind (callgrind counts the converter's instructions).
# Idempotent: nothing is fetched, and the package lists are not refreshed,
# when everything is there already.
set -euo pipefail

# package, then the file that shows it is installed (a pattern where the
# folder depends on the architecture)
wanted=(
  wrk /usr/bin/wrk
  nginx-light /usr/sbin/nginx
  cmark /usr/bin/cmark
  libcmark-dev /usr/include/cmark.h
  libmd4c-dev /usr/include/md4c-html.h
  libmd4c-html0-dev '/usr/lib/*/pkgconfig/md4c-html.pc'
  libbenchmark-dev /usr/include/benchmark/benchmark.h
  curl /usr/bin/curl
  python3 /usr/bin/python3
  valgrind /usr/bin/valgrind
)

missing=()
for ((i = 0; i < ${#wanted[@]}; i += 2)); do
  compgen -G "${wanted[i + 1]}" > /dev/null || missing+=("${wanted[i]}")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
