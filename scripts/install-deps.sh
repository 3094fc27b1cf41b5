#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root. Does nothing
# (and prints nothing) when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ libboost-dev googletest libgtest-dev
  g++-mingw-w64-x86-64-posix
  chromium fonts-noto-core fonts-dejavu-core
  wine wine64
  python3-openpyxl libreoffice-calc-nogui
  unzip poppler-utils curl iproute2 xdg-utils locales
)

# A node that came with the machine (not from Debian) is fine as it is.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm packages, pinned by package-lock.json; reinstalled only when the lock changed.
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
