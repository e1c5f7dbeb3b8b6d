#!/usr/bin/env bash
# Unpacks the players' zip (scripts/package-windows.sh) into a folder with
# a Korean name and a blank on drive C: of a wine prefix of its own, made
# fresh, and starts both programs from there as a player would: zavrin.exe
# --help must end with status 0, and the window must come up with its
# title (read from the X server, so DISPLAY must name one).
#   scripts/windows/zip_test.sh ZIP
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
name=$(basename "$zip" .zip)

work=$(mktemp -d "${TMPDIR:-/tmp}/zavrin-zip-test.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
window=
cleanup() {
  [[ -n "$window" ]] && kill "$window" 2>/dev/null
  # Only this prefix's own server is waited for; it ends once its last
  # program has.
  timeout 60 wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zip-test: $*" >&2
  exit 1
}

wineboot -i >"$work/wineboot.log" 2>&1 || fail "cannot make a wine prefix: $(tail -n 5 "$work/wineboot.log")"
folder="$WINEPREFIX/drive_c/게임 도구/$name"
mkdir -p "$(dirname "$folder")"
unzip -q "$zip" -d "$(dirname "$folder")"
for file in ZavrinJSONAnalyzer.exe zavrin.exe ZavrinJSONAnalyzer.ico lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl; do
  [[ -f "$folder/$file" ]] || fail "the zip has no $name/$file"
done

# From the program's folder, as a double click starts it.
status=0
(cd "$folder" && wine zavrin.exe --help) >"$work/help.out" 2>"$work/help.err" || status=$?
[[ $status -eq 0 ]] || fail "zavrin.exe --help ended with status $status: $(head -c 500 "$work/help.err")"
grep -q '^usage: zavrin COMMAND' "$work/help.out" || fail "zavrin.exe --help printed: $(head -c 300 "$work/help.out")"

(cd "$folder" && exec wine ZavrinJSONAnalyzer.exe) >"$work/window.log" 2>&1 &
window=$!
title=
for _ in $(seq 600); do
  title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Zavrin JSON Analyzer ([^"]*)"' | head -n 1 || true)
  [[ -n "$title" ]] && break
  kill -0 "$window" 2>/dev/null || fail "the window ended at start: $(head -c 500 "$work/window.log")"
  sleep 0.1
done
[[ -n "$title" ]] || fail "no window with the title 'Zavrin JSON Analyzer (...)' came up in a minute"
# Nothing but the two files of the working directory may appear beside the
# programs; at start, not even those.
extra=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 ! -name ZavrinJSONAnalyzer.exe ! -name zavrin.exe \
  ! -name ZavrinJSONAnalyzer.ico ! -name lib | head -n 5)
[[ -z "$extra" ]] || fail "the window wrote beside itself at start: $extra"
echo "zip-test: $name unpacked to C:\\게임 도구, zavrin.exe --help ended with 0, the window showed $title"
