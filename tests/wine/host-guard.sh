#!/usr/bin/env bash
# The installed host's single-instance guard under Wine. A second start of the installed
# program while the first serves hands the address to the browser again and ends with 0,
# the first serving on. A start while another program holds the port (a Windows program,
# and a Linux one) hands nothing to the browser, tells the user in a message box (shown
# through PowerShell, whose stand-in records it) and ends with 0. An event like the host's
# mark made first by another user neither makes a second start refuse nor passes for the
# host's own.
# Needs `cmake --build --preset windows` (and wine64). Prints "N passed, N failed" last.
set -u

# The port is the point of the test: never run where something else may hold it.
. "$(dirname "$0")/common.sh"
run_in_own_network_namespace "$@"

TITLE='Lumo Price Manager'
MESSAGE='برنامه دیگری پورت 41739 را در اختیار دارد؛ Lumo Price Manager صفحه را باز نکرد تا اطلاعات شما به آن برنامه نرسد.'

require_build_outputs "$SETUP" "$PAGE" "$HELPERS/powershell.exe" "$HELPERS/start.exe" "$HELPERS/timeout.exe" \
  "$HELPERS/port-holder.exe" "$HELPERS/mark-holder.exe"

strangers=()
cleanup() {
  local pid
  for pid in "${strangers[@]}"; do kill "$pid" 2>/dev/null; done
  remove_wine_prefix
}
trap cleanup EXIT
make_wine_prefix lumo-host-guard
INSTALLED="$WINEPREFIX/drive_c/users/$WUSER/AppData/Local/Programs/Lumo Price Manager/Lumo Price Manager.exe"

# --- helpers --------------------------------------------------------------------------------
port_free() { ! (exec 3<>/dev/tcp/127.0.0.1/41739) 2>/dev/null; }
wait_port_taken() {
  local i
  for i in $(seq 1 80); do (exec 3<>/dev/tcp/127.0.0.1/41739) 2>/dev/null && return 0; sleep 0.25; done
  return 1
}
answers_with_page() {
  curl -s -m 5 -o "$T/got.html" http://127.0.0.1:41739/ 2>/dev/null && cmp -s "$T/got.html" "$PAGE"
}
serving() { wait_port_taken && answers_with_page; }
hand_overs() { cat "$T/xdg-open.log" 2>/dev/null | grep -cF 'http://127.0.0.1:41739/'; }
# The host hands the address on through rundll32 -> winebrowser -> xdg-open: give it time.
hand_overs_reach() {
  local i
  for i in $(seq 1 40); do [ "$(hand_overs)" -ge "$1" ] && return 0; sleep 0.25; done
  return 1
}
pids_of() {  # Windows processes of this prefix whose command line holds $1
  local cmdline proc
  for cmdline in $(grep -lsaF "$1" /proc/[0-9]*/cmdline); do
    proc=${cmdline%/cmdline}
    tr '\0' '\n' 2>/dev/null < "$proc/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${proc#/proc/}"
  done
}
# Whatever a start handed on (browser launcher, message box) has run to its end: no
# launcher, browser hand-over or PowerShell of this prefix is left running.
children_done() {
  local i
  for i in $(seq 1 80); do
    [ -z "$(pids_of rundll32; pids_of winebrowser; pids_of xdg-open; pids_of powershell)" ] && return 0
    sleep 0.25
  done
  return 1
}
all_alive() { local pid; [ -n "$1" ] || return 1; for pid in $1; do kill -0 "$pid" 2>/dev/null || return 1; done; }
# Starts the installed program and waits for it; sets status and the seconds it took.
start_installed() {
  local t0 t1
  t0=$(date +%s%N)
  wine "$INSTALLED" >"$T/start.log" 2>&1
  status=$?
  t1=$(date +%s%N)
  took=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f", ns / 1e9 }')
}
message_box_recorded() {
  printf '%s\0' -NoProfile -ExecutionPolicy Bypass -Command \
    "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('$MESSAGE','$TITLE')" > "$T/expected-call"
  local i
  for i in $(seq 1 40); do cmp -s "$T/rec/call-1" "$T/expected-call" && return 0; sleep 0.25; done
  return 1
}
within() { awk -v t="$took" -v limit="$1" 'BEGIN { exit !(t < limit) }'; }

# --- the installed host, started a second time ---------------------------------------------
check "port free before the install" port_free
wine "$SETUP" >"$T/setup.log" 2>&1
check "installed host serves the page" serving
check "installed host handed the address to the browser" hand_overs_reach 1
first=$(pids_of 'Lumo Price Manager.exe')
rm -f "$T/rec"/*
start_installed
echo "   second start ended after $took s"
check "second start ends with status 0" [ "$status" -eq 0 ]
# Wine takes half a second to two (on a busy machine) to start a process; the host adds
# at most half a second of its own. A host that waited on its message box would never end.
check "second start ends within 5 s" within 5
check "second start handed the address to the browser" hand_overs_reach 2
check "the first copy still runs" all_alive "$first"
check "the first copy still serves the page" answers_with_page
check "second start's hand-overs ran to their end" children_done
check "second start showed no message" [ ! -e "$T/rec/call-1" ]

for pid in $first; do kill -9 "$pid" 2>/dev/null; done
for i in $(seq 1 40); do port_free && break; sleep 0.25; done
check "the host is gone before the strangers come" port_free

# --- a stranger on the port ------------------------------------------------------------------
stranger_windows() { wine "$HELPERS/port-holder.exe" >/dev/null 2>&1 & }
stranger_linux() {
  python3 -c 'import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 41739)); s.listen(16)
while True: s.accept()[0].close()' &
}
for kind in windows linux; do
  rm -f "$T/rec"/*
  "stranger_$kind"
  strangers+=($!)
  check "$kind stranger holds the port" wait_port_taken
  before=$(hand_overs)
  start_installed
  echo "   start beside the $kind stranger ended after $took s"
  check "$kind stranger: start ends with status 0" [ "$status" -eq 0 ]
  check "$kind stranger: start ends within 5 s" within 5
  check "$kind stranger: the user is told in a message box" message_box_recorded
  check "$kind stranger: what the start handed on ran to its end" children_done
  check "$kind stranger: nothing handed to the browser" [ "$(hand_overs)" -eq "$before" ]
  check "$kind stranger: no host left running" [ -z "$(pids_of 'Lumo Price Manager.exe')" ]
  kill "${strangers[-1]}" 2>/dev/null
  for pid in $(pids_of 'port-holder.exe'); do kill -9 "$pid" 2>/dev/null; done
  for i in $(seq 1 40); do port_free && break; sleep 0.25; done
done

# --- a mark made first by another user ----------------------------------------------------
# The running host leaves a mark by which a second start knows it. Another user's program
# in the same session may have made an event of that kind first: one named as hosts named
# it before the name held the user's SID (another user's host did), or one under this
# user's own name. The first must not make this user's second start refuse; the second
# must not be taken for this user's mark.
wait_ready() { local i; for i in $(seq 1 80); do grep -q ready "$1" 2>/dev/null && return 0; sleep 0.25; done; return 1; }
for kind in old mine; do
  rm -f "$T/rec"/*
  wine "$HELPERS/mark-holder.exe" "$kind" >"$T/mark-$kind.log" 2>&1 &
  strangers+=($!)
  disown
  check "$kind mark: another user's event stands" wait_ready "$T/mark-$kind.log"
  before=$(hand_overs)
  wine "$INSTALLED" >/dev/null 2>&1 &
  disown
  check "$kind mark: the host serves the page" serving
  check "$kind mark: the host handed the address to the browser" hand_overs_reach $((before + 1))
  children_done
  before=$(hand_overs)
  start_installed
  echo "   second start beside the $kind mark ended after $took s"
  check "$kind mark: second start ends with status 0" [ "$status" -eq 0 ]
  check "$kind mark: what the second start handed on ran to its end" children_done
  if [ "$kind" = old ]; then
    check "old mark: second start handed the address to the browser" [ "$(hand_overs)" -eq $((before + 1)) ]
    check "old mark: second start showed no message" [ ! -e "$T/rec/call-1" ]
  else
    check "mine mark: second start takes the holder for a stranger" message_box_recorded
    check "mine mark: nothing handed to the browser" [ "$(hand_overs)" -eq "$before" ]
  fi
  for pid in $(pids_of 'Lumo Price Manager.exe') $(pids_of 'mark-holder.exe'); do kill -9 "$pid" 2>/dev/null; done
  for i in $(seq 1 40); do port_free && break; sleep 0.25; done
done

finish
