#!/usr/bin/env bash
# Builds the Linux host (with the page) and the Windows programs, with every test
# program; or, given presets (e.g. `app`: the Linux host alone), just those.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
((${#presets[@]})) || presets=(native windows)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  # The filter only quietens the progress lines; the build's own status decides (pipefail).
  cmake --build --preset "$preset" 2>&1 | { grep -vE '^\[ *[0-9]+%\]|^(gmake|make)\[' || true; }
done
