#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root. Does nothing
# (and prints nothing) when everything is already there.
# With --run, only what building and running the Linux host needs (no test tools,
# no cross compiler, no npm development packages): the quick path of scripts/start.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

run_only=false
[ "${1:-}" = "--run" ] && run_only=true

# The host: compiler, CMake and Boost's headers; the launcher that opens the browser.
packages=(cmake make g++ libboost-dev xdg-utils)
if ! $run_only; then
  packages+=(
    googletest libgtest-dev
    g++-mingw-w64-x86-64-posix
    chromium fonts-noto-core fonts-dejavu-core
    wine wine64
    python3-openpyxl libreoffice-calc-nogui
    unzip poppler-utils curl iproute2 locales
    clang-format
  )
fi

# A node that came with the machine (not from Debian) is fine as it is; it joins the page.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # The quick path takes no recommended packages (the launcher's would bring in X11 tools).
  if $run_only; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
fi

# npm packages, pinned by package-lock.json; reinstalled only when the lock changed.
# The page needs only the zip library; the full set (test driver, reference reader) is
# installed unless --run, and a full install serves the quick path as well.
stamp=node_modules/.lock-stamp
run_stamp=node_modules/.lock-stamp-run
if $run_only; then
  if ! cmp -s package-lock.json "$stamp" 2>/dev/null && ! cmp -s package-lock.json "$run_stamp" 2>/dev/null; then
    npm ci --omit=dev --no-audit --no-fund --loglevel=error
    cp package-lock.json "$run_stamp"
  fi
elif [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
