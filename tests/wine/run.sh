#!/usr/bin/env bash
# End to end under Wine: runs the real setup program in a private prefix, checks what it
# installed, wrote and registered, installs again over the running copy, runs the
# uninstaller script, and does it all again with a profile path full of cmd metacharacters.
# Needs `cmake --build --preset windows` (and wine64). Prints "N passed, N failed" last.
set -u

# The installed host listens on 127.0.0.1:41739, and Wine's sockets live in the wineserver's
# network namespace: run everything, wineserver included, in a namespace of our own.
if [ "${LUMO_WINE_ISOLATED:-}" != 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  exec unshare -n env LUMO_WINE_ISOLATED=1 bash -c \
    'ip link set lo up || { echo "FAIL loopback in a private network namespace"; echo "0 passed, 1 failed"; exit 1; }
     exec bash "$0" "$@"' "$0" "$@"
fi

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WIN="$ROOT/build/windows"
SETUP="$WIN/installer/Lumo Price Manager Setup.exe"
HOST="$WIN/app/Lumo Price Manager.exe"
PAGE="$WIN/app/index.html"
HELPERS="$WIN/tests/wine"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumoPriceManager'

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
check() { local name=$1; shift; if "$@"; then pass "$name"; else fail "$name"; fi; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

for needed in "$SETUP" "$HOST" "$PAGE" "$HELPERS/powershell.exe" "$HELPERS/start.exe" "$HELPERS/timeout.exe" \
              "$HELPERS/envrun.exe" "$HELPERS/platform-check.exe"; do
  [ -f "$needed" ] || { fail "build output present" "$needed missing (cmake --build --preset windows)"; finish; }
done
command -v wine >/dev/null || { fail "wine installed" "apt-get install wine wine64"; finish; }

T=$(mktemp -d /tmp/lumo-wine.XXXXXX)
export WINEPREFIX="$T/prefix" HOME="$T/home" WINEDEBUG=-all
# No Mono/Gecko prompts, no desktop menu entries; the test's stand-ins replace Wine's own
# powershell.exe (a stub that does nothing) and start.exe (which re-quotes its command).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;powershell.exe,start.exe=n"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$T/bin" "$T/rec"
# The host opens the browser through rundll32 url.dll, which Wine hands to xdg-open.
printf '#!/bin/sh\necho "$@" >> "%s/xdg-open.log"\n' "$T" > "$T/bin/xdg-open"
chmod +x "$T/bin/xdg-open"
export PATH="$T/bin:$PATH"
export LUMO_RECORD_DIR="Z:${T//\//\\}\\rec"

cleanup() {
  wineserver -k >/dev/null 2>&1
  if [ "${LUMO_WINE_KEEP:-}" = 1 ]; then echo "kept $T"; else rm -rf "$T"; fi
}
trap cleanup EXIT

windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# --- prefix -----------------------------------------------------------------------------
wineboot -i >"$T/wineboot.log" 2>&1
wineserver -w                       # let the fresh prefix finish its own start-up
wineserver -p >/dev/null 2>&1       # keep one server for all later launches
S32="$WINEPREFIX/drive_c/windows/system32"
cp "$HELPERS/powershell.exe" "$S32/WindowsPowerShell/v1.0/powershell.exe"
cp "$HELPERS/start.exe" "$S32/start.exe"
cp "$HELPERS/timeout.exe" "$S32/timeout.exe"

WUSER=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r\n')
USERS="$WINEPREFIX/drive_c/users"

# --- helpers ------------------------------------------------------------------------------
host_pids() {  # processes of the installed host in this test's prefix only
  local cmdline proc
  for cmdline in $(grep -lsaF 'Lumo Price Manager.exe' /proc/[0-9]*/cmdline); do
    proc=${cmdline%/cmdline}
    tr '\0' '\n' 2>/dev/null < "$proc/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${proc#/proc/}"
  done
}

host_answers_with_page() {
  local i
  for i in $(seq 1 20); do
    if curl -s -m 2 -o "$T/got.html" http://127.0.0.1:41739/ 2>/dev/null; then
      cmp -s "$T/got.html" "$PAGE"
      return
    fi
    sleep 0.5
  done
  return 1
}

# The host hands the address on 250 ms after start, and under Wine it travels
# rundll32 -> winebrowser -> xdg-open: give it time.
browser_opened() {
  local i
  for i in $(seq 1 40); do grep -qF 'http://127.0.0.1:41739/' "$T/xdg-open.log" 2>/dev/null && return 0; sleep 0.25; done
  return 1
}

host_silent() { ! curl -s -m 2 -o /dev/null http://127.0.0.1:41739/ 2>/dev/null; }

wait_gone() {
  local i
  for i in $(seq 1 30); do [ -e "$1" ] || return 0; sleep 0.5; done
  return 1
}

psq() { local t=${1//\'/\'\'}; printf "'%s'" "$t"; }

expected_shortcut_command() {
  local exe folder
  exe=$(psq "$1"); folder=$(psq "$2")
  printf '%s' '$w=New-Object -ComObject WScript.Shell;$d=[Environment]::GetFolderPath('"'Desktop'"');$s=$w.CreateShortcut((Join-Path $d '"'Lumo Price Manager.lnk'"'));$s.TargetPath=' \
    "$exe" ';$s.WorkingDirectory=' "$folder" ';$s.Description='"'Lumo Price Manager'"';$s.Save();' \
    '$m=[Environment]::GetFolderPath('"'Programs'"');$s2=$w.CreateShortcut((Join-Path $m '"'Lumo Price Manager.lnk'"'));$s2.TargetPath=' \
    "$exe" ';$s2.WorkingDirectory=' "$folder" ';$s2.Description='"'Lumo Price Manager'"';$s2.Save();'
}

expected_success_command() {
  local message
  message=$(printf '%s\n\n%s\n%s\n\n%s' 'Lumo Price Manager با موفقیت نصب شد.' 'مسیر نصب:' "$1" 'میانبر روی Desktop و Start Menu ایجاد شد.')
  printf '%s' 'Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show(' \
    "$(psq "$message")" ",'Lumo Price Manager Setup')"
}

# powershell_call N COMMAND: the recorder's N-th call got the four fixed arguments and COMMAND.
powershell_call() {
  printf '%s\0' -NoProfile -ExecutionPolicy Bypass -Command "$2" > "$T/expected-call"
  cmp -s "$T/rec/call-$1" "$T/expected-call"
}

# expected_script DESKTOP START_MENU FOLDER, each already in the form the script holds.
expected_script() {
  printf '%s\r\n' '@echo off' 'taskkill /F /IM "Lumo Price Manager.exe" >nul 2>nul' \
    "del /Q \"$1\" >nul 2>nul" "del /Q \"$2\" >nul 2>nul" \
    "reg delete \"$KEY\" /f >nul 2>nul" 'cd /d "%TEMP%"' \
    "start \"\" cmd /c \"timeout /t 1 >nul & rmdir /s /q ^\"$3^\"\""
}

# registry_holds FOLDER EXE SCRIPT: exactly the six values, as REG_SZ.
registry_holds() {
  wine reg query "$KEY" > "$T/reg.txt" 2>/dev/null || return 1
  tr -d '\r' < "$T/reg.txt" | grep -E '^ +[A-Za-z]+ +REG_' | sed -E 's/^ +//; s/ {4}/|/; s/ {4}/|/' | sort > "$T/reg-got.txt"
  printf '%s\n' "DisplayIcon|REG_SZ|$2" "DisplayName|REG_SZ|Lumo Price Manager" "DisplayVersion|REG_SZ|1.5.0" \
    "InstallLocation|REG_SZ|$1" "Publisher|REG_SZ|Lumo Software" "UninstallString|REG_SZ|$3" | sort > "$T/reg-want.txt"
  cmp -s "$T/reg-got.txt" "$T/reg-want.txt"
}

registry_empty() { ! wine reg query "$KEY" >/dev/null 2>&1; }

run_setup() {  # run_setup [VAR=VALUE...]: through envrun when variables are given
  rm -f "$T/rec"/*
  if [ $# -eq 0 ]; then
    wine "$SETUP" >"$T/setup.log" 2>&1
  else
    wine "$HELPERS/envrun.exe" "$@" -- "$(windows_path "$SETUP")" >"$T/setup.log" 2>&1
  fi
}

run_uninstaller() {  # run_uninstaller UNIX_FOLDER: as Windows runs it, from its own folder
  (cd "$1" && wine cmd /c "Uninstall Lumo Price Manager.cmd" >"$T/uninstall.log" 2>&1)
}

# --- the Win32 layer ------------------------------------------------------------------------
wine "$HELPERS/platform-check.exe" check 'C:\platform-check' >"$T/platform.log" 2>&1
while IFS= read -r line; do
  line=${line%$'\r'}
  case "$line" in
    PASS\ *) pass "win32: ${line#PASS }" ;;
    FAIL\ *) fail "win32: ${line#FAIL }" ;;
  esac
done < "$T/platform.log"

# --- install with Wine's own profile variables --------------------------------------------
PROFILE_WIN="C:\\users\\$WUSER"
FOLDER_WIN="$PROFILE_WIN\\AppData\\Local\\Programs\\Lumo Price Manager"
EXE_WIN="$FOLDER_WIN\\Lumo Price Manager.exe"
SCRIPT_WIN="$FOLDER_WIN\\Uninstall Lumo Price Manager.cmd"
DESKTOP_WIN="$PROFILE_WIN\\Desktop\\Lumo Price Manager.lnk"
MENU_WIN="$PROFILE_WIN\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk"
FOLDER="$USERS/$WUSER/AppData/Local/Programs/Lumo Price Manager"
DESKTOP_LNK="$USERS/$WUSER/Desktop/Lumo Price Manager.lnk"
MENU_LNK="$USERS/$WUSER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumo Price Manager.lnk"

run_setup; status=$?
check "setup ends with status 0" [ "$status" -eq 0 ]
check "installed executable is the host, byte for byte" cmp -s "$FOLDER/Lumo Price Manager.exe" "$HOST"
check "uninstaller script is byte-exact" cmp -s "$FOLDER/Uninstall Lumo Price Manager.cmd" \
  <(expected_script "$DESKTOP_WIN" "$MENU_WIN" "$FOLDER_WIN")
check "uninstall entry holds the six values" registry_holds "$FOLDER_WIN" "$EXE_WIN" "$SCRIPT_WIN"
check "powershell got the shortcut command" powershell_call 1 "$(expected_shortcut_command "$EXE_WIN" "$FOLDER_WIN")"
check "powershell got the success command" powershell_call 2 "$(expected_success_command "$FOLDER_WIN")"
check "powershell ran twice only" [ ! -e "$T/rec/call-3" ]
check "installed host serves the page" host_answers_with_page
check "installed host opened the browser" browser_opened

# --- install again over the running copy ----------------------------------------------------
first_pids=$(host_pids)
before=$(date -r "$FOLDER/Lumo Price Manager.exe" +%s%N)
printf 'stale' > "$FOLDER/Uninstall Lumo Price Manager.cmd"
sleep 1
run_setup; status=$?
second_pids=$(host_pids)
after=$(date -r "$FOLDER/Lumo Price Manager.exe" +%s%N)
check "second setup ends with status 0" [ "$status" -eq 0 ]
check "a copy was running before" [ -n "$first_pids" ]
gone=1
for pid in $first_pids; do kill -0 "$pid" 2>/dev/null && gone=0; done
check "the running copy was ended" [ "$gone" -eq 1 ]
check "a new copy runs" [ -n "$second_pids" ]
check "the executable was written again" [ "$after" -gt "$before" ]
check "the executable is still the host" cmp -s "$FOLDER/Lumo Price Manager.exe" "$HOST"
check "the script was replaced" cmp -s "$FOLDER/Uninstall Lumo Price Manager.cmd" \
  <(expected_script "$DESKTOP_WIN" "$MENU_WIN" "$FOLDER_WIN")
check "the new copy serves the page" host_answers_with_page

# --- uninstall ----------------------------------------------------------------------------------
# The stand-in PowerShell makes no links: put files at the paths the script names.
mkdir -p "$(dirname "$DESKTOP_LNK")" "$(dirname "$MENU_LNK")"
touch "$DESKTOP_LNK" "$MENU_LNK" "$USERS/$WUSER/Desktop/other.lnk"
run_uninstaller "$FOLDER"
check "uninstaller removes the install folder" wait_gone "$FOLDER"
check "uninstaller removes the desktop shortcut" [ ! -e "$DESKTOP_LNK" ]
check "uninstaller removes the Start-menu shortcut" [ ! -e "$MENU_LNK" ]
check "uninstaller leaves other desktop files" [ -e "$USERS/$WUSER/Desktop/other.lnk" ]
check "uninstaller removes the uninstall entry" registry_empty
check "host no longer answers" host_silent
check "no copy is left running" [ -z "$(host_pids)" ]

# --- a profile path holding blanks, ' & % ( ) ^ ! ----------------------------------------------
# LOCALAPPDATA is removed, so the base folder is USERPROFILE itself.
# (Wine's cmd, unlike Windows', expands %NAME^% in the second interpreter, so the name
# holds a percent sign that starts no variable name.)
ODD_NAME="O'Neil & Co 50% (x) ^ !"
ODD_PROFILE_WIN="C:\\users\\$ODD_NAME"
ODD_FOLDER_WIN="$ODD_PROFILE_WIN\\Programs\\Lumo Price Manager"
ODD_EXE_WIN="$ODD_FOLDER_WIN\\Lumo Price Manager.exe"
ODD_SCRIPT_WIN="$ODD_FOLDER_WIN\\Uninstall Lumo Price Manager.cmd"
ODD_DESKTOP_WIN="$ODD_PROFILE_WIN\\Desktop\\Lumo Price Manager.lnk"
ODD_MENU_WIN="$ODD_PROFILE_WIN\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk"
ODD="$USERS/$ODD_NAME"
ODD_FOLDER="$ODD/Programs/Lumo Price Manager"
ODD_DESKTOP_LNK="$ODD/Desktop/Lumo Price Manager.lnk"
ODD_MENU_LNK="$ODD/Roaming/Microsoft/Windows/Start Menu/Programs/Lumo Price Manager.lnk"
# What a broken quoting would reach instead: the part before '&', and the folder's parent.
mkdir -p "$USERS/O'Neil" "$ODD/Programs"
touch "$USERS/O'Neil/keep" "$ODD/Programs/keep"

run_setup "USERPROFILE=$ODD_PROFILE_WIN" "LOCALAPPDATA=" "APPDATA=$ODD_PROFILE_WIN\\Roaming"; status=$?
check "odd path: setup ends with status 0" [ "$status" -eq 0 ]
check "odd path: executable installed" cmp -s "$ODD_FOLDER/Lumo Price Manager.exe" "$HOST"
check "odd path: script escapes the paths" cmp -s "$ODD_FOLDER/Uninstall Lumo Price Manager.cmd" \
  <(expected_script \
    "C:\\users\\O'Neil & Co 50%% (x) ^ !\\Desktop\\Lumo Price Manager.lnk" \
    "C:\\users\\O'Neil & Co 50%% (x) ^ !\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk" \
    "C:\\users\\O'Neil ^^^& Co 50^^^%% (x) ^^^^ !\\Programs\\Lumo Price Manager")
check "odd path: uninstall entry" registry_holds "$ODD_FOLDER_WIN" "$ODD_EXE_WIN" "$ODD_SCRIPT_WIN"
check "odd path: shortcut command doubles the quote" \
  powershell_call 1 "$(expected_shortcut_command "$ODD_EXE_WIN" "$ODD_FOLDER_WIN")"
check "odd path: success command doubles the quote" powershell_call 2 "$(expected_success_command "$ODD_FOLDER_WIN")"
check "odd path: host serves the page" host_answers_with_page

mkdir -p "$(dirname "$ODD_DESKTOP_LNK")" "$(dirname "$ODD_MENU_LNK")"
touch "$ODD_DESKTOP_LNK" "$ODD_MENU_LNK" "$ODD/Desktop/other.lnk"
run_uninstaller "$ODD_FOLDER"
check "odd path: install folder removed" wait_gone "$ODD_FOLDER"
check "odd path: desktop shortcut removed" [ ! -e "$ODD_DESKTOP_LNK" ]
check "odd path: Start-menu shortcut removed" [ ! -e "$ODD_MENU_LNK" ]
odd_neighbours_kept() { [ -e "$ODD/Desktop/other.lnk" ] && [ -e "$ODD/Programs/keep" ] && [ -e "$USERS/O'Neil/keep" ]; }
check "odd path: nothing else removed" odd_neighbours_kept
check "odd path: uninstall entry removed" registry_empty
check "odd path: host no longer answers" host_silent

# --- the install folder cannot be created ----------------------------------------------------------
mkdir -p "$WINEPREFIX/drive_c/blocked"
touch "$WINEPREFIX/drive_c/blocked/Programs"   # a file where a folder must go
run_setup 'LOCALAPPDATA=C:\blocked'; status=$?
check "blocked folder: setup ends with status 0" [ "$status" -eq 0 ]
check "blocked folder: only the folder error box" \
  powershell_call 1 'Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('"'"'خطا در ساخت پوشه نصب.'"'"')'
nothing_else_ran() { [ ! -e "$T/rec/call-2" ] && [ ! -e "$WINEPREFIX/drive_c/blocked/Programs/Lumo Price Manager" ] && registry_empty && host_silent; }
check "blocked folder: nothing else ran" nothing_else_ran

check "the host's single-instance guard (tests/wine/host-guard.sh)" bash "$ROOT/tests/wine/host-guard.sh"
finish
