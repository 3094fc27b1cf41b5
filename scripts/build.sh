#!/usr/bin/env bash
# Builds the Linux host (with the page) and the Windows programs.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" 2>&1 | grep -vE '^\[ *[0-9]+%\]|^(gmake|make)\[' || true
  test "${PIPESTATUS[0]}" -eq 0
done
