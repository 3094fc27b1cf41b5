#!/usr/bin/env bash
# End to end under Wine: runs the real setup program in a private prefix, checks what it
# installed, wrote and registered, installs again over the running copy, runs the
# uninstaller script, and does it all again with a profile path full of cmd metacharacters,
# with a Persian one and with the desktop and Start menu moved elsewhere. Needs `cmake --build --preset windows`, wine64, localedef and root
# (for a network namespace of its own). Prints "N passed, N failed" last; NOTE lines say
# what this Wine does differently from Windows.
set -u

. "$(dirname "$0")/common.sh"
run_in_own_network_namespace "$@"

HOST="$WIN/app/Lumo Price Manager.exe"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumoPriceManager'

require_build_outputs "$SETUP" "$HOST" "$PAGE" "$HELPERS/powershell.exe" "$HELPERS/start.exe" "$HELPERS/timeout.exe" \
  "$HELPERS/envrun.exe" "$HELPERS/platform-check.exe"

trap remove_wine_prefix EXIT
make_wine_prefix lumo-wine

windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

USERS="$WINEPREFIX/drive_c/users"

# --- helpers ------------------------------------------------------------------------------
in_prefix() { tr '\0' '\n' 2>/dev/null < "/proc/$1/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; }

pids_with() {  # processes of this test's prefix whose command line holds $1
  local cmdline pid
  for cmdline in $(grep -lsaF "$1" /proc/[0-9]*/cmdline); do
    pid=${cmdline#/proc/}; pid=${pid%/cmdline}
    in_prefix "$pid" && echo "$pid"
  done
}
host_pids() { pids_with 'Lumo Price Manager.exe'; }  # the installed host in this test's prefix only

port_closed() { ! (exec 3<>/dev/tcp/127.0.0.1/41739) 2>/dev/null; }

listener_pids() {  # processes holding the socket that listens on 127.0.0.1:41739
  local inode fd
  inode=$(awk '$2 == "0100007F:A30B" && $4 == "0A" { print $10; exit }' /proc/net/tcp)
  [ -n "$inode" ] || return 0
  for fd in /proc/[0-9]*/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ] && { fd=${fd#/proc/}; echo "${fd%%/*}"; }
  done | sort -u
}

# The page came from the installed host: the port was closed before the setup ran (checked
# there), the listening socket belongs to this prefix (Wine keeps it in the wineserver, so
# that is as close as Linux can see), and this prefix's copy of the host is still alive.
installed_host_answers() {
  host_answers_with_page || return 1
  local pid owned=1
  for pid in $(listener_pids); do in_prefix "$pid" && owned=0; done
  [ "$owned" -eq 0 ] && [ -n "$(host_pids)" ]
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

# The uninstaller's second interpreter (timeout, then rmdir) has ended; the script's
# start hands it on before the script ends, so it is already running when this looks.
second_interpreter_done() {
  local i
  for i in $(seq 1 60); do [ -z "$(pids_with 'rmdir /s /q')" ] && return 0; sleep 0.25; done
  return 1
}

wait_gone() {
  local i
  for i in $(seq 1 30); do [ -e "$1" ] || return 0; sleep 0.5; done
  return 1
}

psq() {  # the apostrophe and the typographic single quotes U+2018 to U+201B, each doubled
  local t=${1//\'/\'\'} q
  for q in $'\xe2\x80\x98' $'\xe2\x80\x99' $'\xe2\x80\x9a' $'\xe2\x80\x9b'; do t=${t//$q/$q$q}; done
  printf "'%s'" "$t"
}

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
  printf '%s\r\n' '@echo off' 'chcp 65001>nul' 'taskkill /F /IM "Lumo Price Manager.exe" >nul 2>nul' \
    "del /Q \"$1\" >nul 2>nul" "del /Q \"$2\" >nul 2>nul" \
    "reg delete \"$KEY\" /f >nul 2>nul" 'cd /d "%TEMP%"' \
    "start \"\" cmd /c \"timeout /t 1 >nul & rmdir /s /q ^\"$3^\"\""
}

# registry_holds FOLDER EXE SCRIPT: exactly the six values, as REG_SZ.
# Wine takes its code pages from the Unix locale: WINE_LOCALE, when set, names one made
# under $LOCALES for the programs this test starts.
LOCALES="$T/locale"
wine_run() {
  if [ -n "${WINE_LOCALE:-}" ]; then LOCPATH="$LOCALES" LC_ALL="$WINE_LOCALE" wine "$@"; else wine "$@"; fi
}

registry_holds() {
  wine_run reg query "$KEY" > "$T/reg.txt" 2>/dev/null || return 1
  tr -d '\r' < "$T/reg.txt" | grep -E '^ +[A-Za-z]+ +REG_' | sed -E 's/^ +//; s/ {4}/|/; s/ {4}/|/' | sort > "$T/reg-got.txt"
  printf '%s\n' "DisplayIcon|REG_SZ|$2" "DisplayName|REG_SZ|Lumo Price Manager" "DisplayVersion|REG_SZ|1.5.0" \
    "InstallLocation|REG_SZ|$1" "Publisher|REG_SZ|Lumo Software" "UninstallString|REG_SZ|$3" | sort > "$T/reg-want.txt"
  cmp -s "$T/reg-got.txt" "$T/reg-want.txt"
}

# set_shell_folders DESKTOP PROGRAMS: where the user's shell settings keep the desktop and
# the Start menu's programs (Windows paths). The setup asks the shell for these folders,
# not the profile variables: a run for another profile moves them there too.
SHELL_FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
set_shell_folders() {
  wine_run reg add "$SHELL_FOLDERS" /v Desktop /t REG_EXPAND_SZ /d "$1" /f >"$T/shell-folders.log" 2>&1 &&
    wine_run reg add "$SHELL_FOLDERS" /v Programs /t REG_EXPAND_SZ /d "$2" /f >>"$T/shell-folders.log" 2>&1 ||
    { echo "reg add failed: $(tr -d '\r' < "$T/shell-folders.log")"; return 1; }
}

registry_empty() { ! wine_run reg query "$KEY" >/dev/null 2>&1; }

run_setup() {  # run_setup [VAR=VALUE...]: through envrun when variables are given
  rm -f "$T/rec"/*
  if [ $# -eq 0 ]; then
    wine_run "$SETUP" >"$T/setup.log" 2>&1
  else
    wine_run "$HELPERS/envrun.exe" "$@" -- "$(windows_path "$SETUP")" >"$T/setup.log" 2>&1
  fi
}

# place_files PATH...: empty files, with their folders. The stand-in PowerShell makes no
# links, so the uninstaller's targets are put in place this way, beside neighbours it
# must leave alone.
place_files() { local path; for path in "$@"; do mkdir -p "$(dirname "$path")" && touch "$path"; done; }
all_exist() { local path; for path in "$@"; do [ -e "$path" ] || return 1; done; }

# check_uninstalled LABEL FOLDER DESKTOP_LINK MENU_LINK KEPT...: what the uninstaller must
# have removed is gone, the host with it, and the KEPT neighbours are all still there.
check_uninstalled() {
  local label=$1 folder=$2 desktop_link=$3 menu_link=$4
  shift 4
  check "$label: install folder removed" wait_gone "$folder"
  check "$label: desktop shortcut removed" [ ! -e "$desktop_link" ]
  check "$label: Start-menu shortcut removed" [ ! -e "$menu_link" ]
  check "$label: nothing else removed" all_exist "$@"
  check "$label: uninstall entry removed" registry_empty
  check "$label: host no longer answers" host_silent
  check "$label: no copy is left running" [ -z "$(host_pids)" ]
}

# check_installed LABEL FOLDER EXPECTED_SCRIPT HOLDS FOLDER_WIN EXE_WIN SCRIPT_WIN: the setup put the
# host and a byte-exact uninstaller script (EXPECTED_SCRIPT, a file) in FOLDER, registered the entry
# (checked by the command HOLDS), ran the two PowerShell commands with these paths, and started the host.
check_installed() {
  local label=$1 folder=$2 script=$3 holds=$4 folder_win=$5 exe_win=$6 script_win=$7
  check "$label: installed executable is the host, byte for byte" cmp -s "$folder/Lumo Price Manager.exe" "$HOST"
  check "$label: uninstaller script is byte-exact" cmp -s "$folder/Uninstall Lumo Price Manager.cmd" "$script"
  check "$label: uninstall entry holds the six values" "$holds" "$folder_win" "$exe_win" "$script_win"
  check "$label: powershell got the shortcut command" powershell_call 1 "$(expected_shortcut_command "$exe_win" "$folder_win")"
  check "$label: powershell got the success command" powershell_call 2 "$(expected_success_command "$folder_win")"
  check "$label: installed host serves the page" installed_host_answers
}

run_uninstaller() {  # run_uninstaller UNIX_FOLDER: as Windows runs it, from its own folder
  (cd "$1" && wine_run cmd /c "Uninstall Lumo Price Manager.cmd" >"$T/uninstall.log" 2>&1)
}

# --- the Win32 layer ------------------------------------------------------------------------
# A crash or a program that never starts prints no FAIL line: the check must also end with
# status 0 and close with its own count of the lines it printed.
wine "$HELPERS/platform-check.exe" check 'C:\platform-check' >"$T/platform.log" 2>&1; status=$?
win32_lines=0
win32_failed=0
closing=
while IFS= read -r line; do
  line=${line%$'\r'}
  case "$line" in
    PASS\ *) pass "win32: ${line#PASS }"; win32_lines=$((win32_lines + 1)) ;;
    FAIL\ *) fail "win32: ${line#FAIL }"; win32_lines=$((win32_lines + 1)); win32_failed=$((win32_failed + 1)) ;;
    checked\ *) closing=$line ;;
  esac
done < "$T/platform.log"
check "win32: platform check ends with status 0" [ "$status" -eq 0 ]
win32_closed() { [ "$win32_lines" -gt 0 ] && [ "$closing" = "checked $win32_lines, failed $win32_failed" ]; }
check "win32: platform check ran to its closing line" win32_closed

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

check "port 41739 is closed before the first setup" port_closed
run_setup; status=$?
check "setup ends with status 0" [ "$status" -eq 0 ]
check_installed "install" "$FOLDER" <(expected_script "$DESKTOP_WIN" "$MENU_WIN" "$FOLDER_WIN") \
  registry_holds "$FOLDER_WIN" "$EXE_WIN" "$SCRIPT_WIN"
check "powershell ran twice only" [ ! -e "$T/rec/call-3" ]
check "installed host opened the browser" browser_opened

# --- install again over the running copy ----------------------------------------------------
first_pids=$(host_pids)
# Dated back, so that a write of the executable shows in its time.
touch -d '2000-01-01' "$FOLDER/Lumo Price Manager.exe"
before=$(date -r "$FOLDER/Lumo Price Manager.exe" +%s%N)
printf 'stale' > "$FOLDER/Uninstall Lumo Price Manager.cmd"
run_setup; status=$?
second_pids=$(host_pids)
after=$(date -r "$FOLDER/Lumo Price Manager.exe" +%s%N)
check "second setup ends with status 0" [ "$status" -eq 0 ]
check "a copy was running before" [ -n "$first_pids" ]
# Wine ends a killed process a moment after taskkill returns: allow it a few seconds.
gone=0
for _ in $(seq 50); do
  gone=1
  for pid in $first_pids; do kill -0 "$pid" 2>/dev/null && gone=0; done
  [ "$gone" -eq 1 ] && break
  sleep 0.1
done
check "the running copy was ended" [ "$gone" -eq 1 ]
check "a new copy runs" [ -n "$second_pids" ]
check "the executable was written again" [ "$after" -gt "$before" ]
check "the executable is still the host" cmp -s "$FOLDER/Lumo Price Manager.exe" "$HOST"
check "the script was replaced" cmp -s "$FOLDER/Uninstall Lumo Price Manager.cmd" \
  <(expected_script "$DESKTOP_WIN" "$MENU_WIN" "$FOLDER_WIN")
check "the new copy serves the page" installed_host_answers

# --- uninstall ----------------------------------------------------------------------------------
place_files "$DESKTOP_LNK" "$MENU_LNK" "$USERS/$WUSER/Desktop/other.lnk"
run_uninstaller "$FOLDER"
check_uninstalled "uninstall" "$FOLDER" "$DESKTOP_LNK" "$MENU_LNK" "$USERS/$WUSER/Desktop/other.lnk"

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
place_files "$USERS/O'Neil/keep" "$ODD/Programs/keep"

check "odd path: the shell's folders moved into the profile" \
  set_shell_folders "$ODD_PROFILE_WIN\\Desktop" "$ODD_PROFILE_WIN\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
check "odd path: port 41739 is closed before the setup" port_closed
run_setup "USERPROFILE=$ODD_PROFILE_WIN" "LOCALAPPDATA=" "APPDATA=$ODD_PROFILE_WIN\\Roaming"; status=$?
check "odd path: setup ends with status 0" [ "$status" -eq 0 ]
# The script must escape the paths; the PowerShell commands must double the quote.
check_installed "odd path" "$ODD_FOLDER" \
  <(expected_script \
    "C:\\users\\O'Neil & Co 50%% (x) ^ !\\Desktop\\Lumo Price Manager.lnk" \
    "C:\\users\\O'Neil & Co 50%% (x) ^ !\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk" \
    "C:\\users\\O'Neil ^^^& Co 50^^^%% (x) ^^^^ !\\Programs\\Lumo Price Manager") \
  registry_holds "$ODD_FOLDER_WIN" "$ODD_EXE_WIN" "$ODD_SCRIPT_WIN"

place_files "$ODD_DESKTOP_LNK" "$ODD_MENU_LNK" "$ODD/Desktop/other.lnk"
run_uninstaller "$ODD_FOLDER"
check_uninstalled "odd path" "$ODD_FOLDER" "$ODD_DESKTOP_LNK" "$ODD_MENU_LNK" \
  "$ODD/Desktop/other.lnk" "$ODD/Programs/keep" "$USERS/O'Neil/keep"

# --- a Persian profile folder ----------------------------------------------------------------------
# The script is UTF-8 without a byte-order mark, and a Persian Windows starts cmd in the OEM
# code page 720: the script's own chcp 65001 turns cmd to UTF-8 for the lines after it.
# Under Wine the setup and the uninstaller run in the fa_IR locale, whose OEM code page is
# 720 too. Some Wine versions' cmd reads every batch line in the OEM code page whatever
# chcp says (a probe tells); there the uninstaller is run a second time in a locale whose
# OEM code page is UTF-8 (hi_IN), which reads the script as chcp 65001 makes Windows read it.
make_locale() { mkdir -p "$LOCALES" && localedef -c -i "$1" -f UTF-8 "$LOCALES/$1.UTF-8" >/dev/null 2>&1; [ -e "$LOCALES/$1.UTF-8/LC_CTYPE" ]; }

FA_NAME='مهدی'
FA="$USERS/$FA_NAME"
FA_PROFILE_WIN="C:\\users\\$FA_NAME"
FA_FOLDER_WIN="$FA_PROFILE_WIN\\AppData\\Local\\Programs\\Lumo Price Manager"
FA_EXE_WIN="$FA_FOLDER_WIN\\Lumo Price Manager.exe"
FA_SCRIPT_WIN="$FA_FOLDER_WIN\\Uninstall Lumo Price Manager.cmd"
FA_DESKTOP_WIN="$FA_PROFILE_WIN\\Desktop\\Lumo Price Manager.lnk"
FA_MENU_WIN="$FA_PROFILE_WIN\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Lumo Price Manager.lnk"
FA_FOLDER="$FA/AppData/Local/Programs/Lumo Price Manager"
FA_DESKTOP_LNK="$FA/Desktop/Lumo Price Manager.lnk"
FA_MENU_LNK="$FA/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumo Price Manager.lnk"

# cmd_reads_utf8 LOCALE [chcp]: whether cmd, in LOCALE and after "chcp 65001" when asked,
# reads a UTF-8 batch line as UTF-8 (it makes a folder with the Persian name).
cmd_reads_utf8() {
  local probe="$T/probe-$1-${2:-plain}" chcp=
  [ -n "${2:-}" ] && chcp=$'chcp 65001>nul\r\n'
  mkdir -p "$probe"
  printf '@echo off\r\n%smkdir "%s"\r\n' "$chcp" "$FA_NAME" > "$probe/probe.cmd"
  (cd "$probe" && WINE_LOCALE=$1 wine_run cmd /c probe.cmd >/dev/null 2>&1)
  [ -d "$probe/$FA_NAME" ]
}

cmd_misreads() { ! cmd_reads_utf8 "$@"; }

left_behind() {
  local what=
  [ -e "$FA_FOLDER" ] && what+=" install folder,"
  [ -e "$FA_DESKTOP_LNK" ] && what+=" desktop shortcut,"
  [ -e "$FA_MENU_LNK" ] && what+=" Start-menu shortcut,"
  what=${what%,}
  printf '%s' "${what:- nothing}"
}

# reg prints in the ANSI code page: a UTF-8 one keeps the Persian values readable.
fa_registry_holds() { WINE_LOCALE=hi_IN.UTF-8 registry_holds "$@"; }
fa_removed() { wait_gone "$FA_FOLDER" && [ ! -e "$FA_DESKTOP_LNK" ] && [ ! -e "$FA_MENU_LNK" ]; }

persian_profile() {
  check "Persian profile: cmd in fa_IR misreads a UTF-8 line without chcp (the fault's setting)" cmd_misreads fa_IR.UTF-8
  check "Persian profile: cmd in hi_IN reads a UTF-8 line" cmd_reads_utf8 hi_IN.UTF-8
  local chcp_honoured=0
  cmd_reads_utf8 fa_IR.UTF-8 chcp && chcp_honoured=1
  echo "NOTE $(wine --version): cmd $( [ $chcp_honoured -eq 1 ] && echo honours || echo ignores) chcp 65001 for the lines of a batch file"

  place_files "$FA/AppData/Local/Programs/keep"
  # Written in a locale whose code page is UTF-8, so that the Persian name reaches reg whole.
  WINE_LOCALE=hi_IN.UTF-8 set_shell_folders "$FA_PROFILE_WIN\\Desktop" \
    "$FA_PROFILE_WIN\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
  check "Persian profile: the shell's folders moved into the profile" [ $? -eq 0 ]
  check "Persian profile: port 41739 is closed before the setup" port_closed
  WINE_LOCALE=fa_IR.UTF-8 run_setup "USERPROFILE=$FA_PROFILE_WIN" "LOCALAPPDATA=$FA_PROFILE_WIN\\AppData\\Local" \
    "APPDATA=$FA_PROFILE_WIN\\AppData\\Roaming"; status=$?
  check "Persian profile: setup ends with status 0" [ "$status" -eq 0 ]
  check_installed "Persian profile" "$FA_FOLDER" <(expected_script "$FA_DESKTOP_WIN" "$FA_MENU_WIN" "$FA_FOLDER_WIN") \
    fa_registry_holds "$FA_FOLDER_WIN" "$FA_EXE_WIN" "$FA_SCRIPT_WIN"

  place_files "$FA_DESKTOP_LNK" "$FA_MENU_LNK" "$FA/Desktop/other.lnk"
  WINE_LOCALE=fa_IR.UTF-8 run_uninstaller "$FA_FOLDER"
  check "Persian profile: uninstall entry removed" registry_empty
  check "Persian profile: host no longer answers" host_silent
  if [ "$chcp_honoured" -eq 1 ]; then
    check "Persian profile: folder and both shortcuts removed in code page 720" fa_removed
  else
    second_interpreter_done
    echo "NOTE in the fa_IR locale this Wine's uninstaller left behind:$(left_behind)"
    [ -d "$FA_FOLDER" ] && WINE_LOCALE=hi_IN.UTF-8 run_uninstaller "$FA_FOLDER"
    check "Persian profile: folder and both shortcuts removed when read as UTF-8" fa_removed
  fi
  check "Persian profile: nothing else removed" all_exist "$FA/Desktop/other.lnk" "$FA/AppData/Local/Programs/keep"
}

if make_locale fa_IR && make_locale hi_IN; then
  persian_profile
else
  fail "Persian profile: locales fa_IR and hi_IN made with localedef" "the Debian package locales holds their sources"
fi

# --- a desktop and a Start menu moved through the user's shell folders ---------------------------
# Where the desktop is kept elsewhere (a synced desktop, say), the shortcut is made in the
# folder the shell reports, and the uninstaller must delete it there. Left in place here.
MOVED_DESKTOP_WIN='C:\moved\Synced Desktop'
MOVED_MENU_WIN='C:\moved\Menu & Programs'
MOVED_DESKTOP_LNK="$WINEPREFIX/drive_c/moved/Synced Desktop/Lumo Price Manager.lnk"
MOVED_MENU_LNK="$WINEPREFIX/drive_c/moved/Menu & Programs/Lumo Price Manager.lnk"
place_files "$WINEPREFIX/drive_c/moved/Synced Desktop/other.lnk" "$WINEPREFIX/drive_c/moved/Menu & Programs/other.lnk"
check "moved folders: the shell's folders moved" set_shell_folders "$MOVED_DESKTOP_WIN" "$MOVED_MENU_WIN"
check "moved folders: port 41739 is closed before the setup" port_closed
run_setup; status=$?
check "moved folders: setup ends with status 0" [ "$status" -eq 0 ]
check_installed "moved folders" "$FOLDER" \
  <(expected_script "$MOVED_DESKTOP_WIN\\Lumo Price Manager.lnk" "$MOVED_MENU_WIN\\Lumo Price Manager.lnk" "$FOLDER_WIN") \
  registry_holds "$FOLDER_WIN" "$EXE_WIN" "$SCRIPT_WIN"
# Files at the default-layout paths are not the shortcuts now: they stay.
place_files "$MOVED_DESKTOP_LNK" "$MOVED_MENU_LNK" "$DESKTOP_LNK" "$MENU_LNK"
run_uninstaller "$FOLDER"
check_uninstalled "moved folders" "$FOLDER" "$MOVED_DESKTOP_LNK" "$MOVED_MENU_LNK" "$DESKTOP_LNK" "$MENU_LNK" \
  "$WINEPREFIX/drive_c/moved/Synced Desktop/other.lnk" "$WINEPREFIX/drive_c/moved/Menu & Programs/other.lnk"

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
