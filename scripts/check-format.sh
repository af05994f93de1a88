#!/usr/bin/env bash
# Fails when a C++ file in src/, tests/ or bench/ differs from what the
# committed .clang-format makes of it; prints the places.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
format="$(command -v clang-format || command -v clang-format-14)"
git ls-files -z --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' |
  xargs -0 "$format" --dry-run --Werror
