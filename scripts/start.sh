#!/usr/bin/env bash
# Installs what running needs, builds the Linux host alone (no tests, no Windows
# programs; scripts/test.sh builds everything), and starts it in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh app

# Without a desktop the browser launcher prints a page of "not found" lines, which would
# bury the address below; the launcher alone is silenced, the host's own messages are not.
launcher=$(command -v xdg-open || true)
if [ -n "$launcher" ]; then
  quiet=build/app/quiet-launcher
  mkdir -p "$quiet"
  printf '#!/bin/sh\nexec %q "$@" 2>/dev/null\n' "$launcher" > "$quiet/xdg-open"
  chmod +x "$quiet/xdg-open"
  PATH="$PWD/$quiet:$PATH"
fi

echo "Serving http://127.0.0.1:41739/ (Ctrl+C stops it)"
exec ./build/app/app/lumo-price-manager
