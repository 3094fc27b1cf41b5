# Shared by the Wine tests (run.sh and host-guard.sh): sourced, never run on its own.
# Network isolation, the PASS/FAIL tally and a private Wine prefix with the stand-ins.

# The installed host listens on 127.0.0.1:41739, and Wine's sockets live in the wineserver's
# network namespace: run everything, wineserver included, in a namespace of our own. Without
# one the test would share the port with whatever else runs here and could take a stranger's
# answer for the host's, so it refuses to run. Called with the script's own arguments: it
# starts the script again inside a new namespace, unless it already runs in one (a test
# called from run.sh shares run.sh's).
refuse() { echo "FAIL $1"; echo "0 passed, 1 failed"; exit 1; }
run_in_own_network_namespace() {
  if [ -z "${LUMO_WINE_OUTER_NETNS:-}" ]; then
    local outer
    outer=$(readlink /proc/self/ns/net)
    command -v unshare >/dev/null || refuse "network isolation: unshare is missing"
    unshare -n true 2>/dev/null || refuse "network isolation: no private network namespace can be made here (run as root)"
    exec unshare -n env LUMO_WINE_OUTER_NETNS="$outer" bash "$0" "$@"
  fi
  [ "$(readlink /proc/self/ns/net)" != "$LUMO_WINE_OUTER_NETNS" ] || refuse "network isolation: still in the outer namespace"
  ip link set lo up 2>/dev/null || refuse "network isolation: loopback cannot be brought up"
  [ -z "$(ip -o link show | grep -v ': lo:')" ] || refuse "network isolation: the namespace has interfaces besides loopback"
}

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
check() { local name=$1; shift; if "$@"; then pass "$name"; else fail "$name"; fi; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WIN="$ROOT/build/windows"
SETUP="$WIN/installer/Lumo Price Manager Setup.exe"
PAGE="$WIN/app/index.html"
HELPERS="$WIN/tests/wine"

# require_build_outputs FILE...: ends the test with a failure when a file or Wine is missing.
require_build_outputs() {
  local needed
  for needed in "$@"; do
    [ -f "$needed" ] || { fail "build output present" "$needed missing (cmake --build --preset windows)"; finish; }
  done
  command -v wine >/dev/null || { fail "wine installed" "apt-get install wine wine64"; finish; }
}

# make_wine_prefix NAME: a fresh folder T (/tmp/NAME.XXXXXX) holding a booted private
# prefix, one wineserver kept for all later launches, and the stand-ins in place: they
# replace Wine's own powershell.exe (a stub that does nothing), start.exe (which re-quotes
# its command) and timeout.exe. No Mono/Gecko prompts, no desktop menu entries. The host
# opens the browser through rundll32 url.dll, which Wine hands to xdg-open: a stand-in logs
# each address to $T/xdg-open.log. Sets WUSER, the prefix's user name.
make_wine_prefix() {
  T=$(mktemp -d "/tmp/$1.XXXXXX")
  export WINEPREFIX="$T/prefix" HOME="$T/home" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;powershell.exe,start.exe=n"
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$HOME" "$T/bin" "$T/rec"
  printf '#!/bin/sh\necho "$@" >> "%s/xdg-open.log"\n' "$T" > "$T/bin/xdg-open"
  chmod +x "$T/bin/xdg-open"
  export PATH="$T/bin:$PATH"
  export LUMO_RECORD_DIR="Z:${T//\//\\}\\rec"

  wineboot -i >"$T/wineboot.log" 2>&1
  wineserver -w                       # let the fresh prefix finish its own start-up
  wineserver -p >/dev/null 2>&1       # keep one server for all later launches
  local system32="$WINEPREFIX/drive_c/windows/system32"
  cp "$HELPERS/powershell.exe" "$system32/WindowsPowerShell/v1.0/powershell.exe"
  cp "$HELPERS/start.exe" "$system32/start.exe"
  cp "$HELPERS/timeout.exe" "$system32/timeout.exe"
  WUSER=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r\n')
}

# Ends the prefix's programs and removes T (kept, and named, with LUMO_WINE_KEEP=1).
remove_wine_prefix() {
  [ -n "${T:-}" ] || return 0
  wineserver -k >/dev/null 2>&1
  if [ "${LUMO_WINE_KEEP:-}" = 1 ]; then echo "kept $T"; else rm -rf "$T"; fi
}
