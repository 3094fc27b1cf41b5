#!/usr/bin/env bash
# Installs what is missing, builds, and starts the page host in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
echo "Serving http://127.0.0.1:41739/ (Ctrl+C stops it)"
exec ./build/native/app/lumo-price-manager
