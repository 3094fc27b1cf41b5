#!/usr/bin/env bash
# Lays out every C++ file of app/, installer/, shared/, tests/ and bench/ by .clang-format.
# With --check it changes nothing and fails, naming the places, when a file is laid out
# otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' | grep -E '^(app|installer|shared|tests|bench)/')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
