# Sourced by the tests of the installed programs: starting the installed
# window and checking, on the X display, that it opened as the desktop entry
# promises. The tests that use it hold a CTest lock of their own, so the one
# window whose WM_CLASS names the program ZavrinJSONAnalyzer is theirs (the
# window tests make theirs without that name).

installed_window_title="Zavrin JSON Analyzer (v1.0 made by Quorvel)"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# desktop_exec DESKTOP_FILE: the program its Exec line names, unescaped as
# desktop entries are read: the string's \\ first, then the quotes and the
# backslash before a reserved character, then %% (the entry passes no
# arguments, so it has no other field code).
desktop_exec() {
  local value
  value=$(sed -n 's/^Exec=//p' "$1")
  [[ -n "$value" ]] || fail "$1 has no Exec line"
  value=${value//\\\\/\\}
  if [[ $value == \"*\" ]]; then
    value=${value:1:${#value}-2}
    local plain="" i char
    for ((i = 0; i < ${#value}; i++)); do
      char=${value:i:1}
      if [[ $char == \\ ]]; then
        i=$((i + 1))
        char=${value:i:1}
      fi
      plain+=$char
    done
    value=$plain
  fi
  printf '%s\n' "${value//%%/%}"
}

# program_window: the id of the window of the program ZavrinJSONAnalyzer on
# the display, or nothing; fails when the display could not be listed
# (xwininfo gives up when a window of another test goes while it walks the
# tree), so that "nothing" always means that no such window is there.
program_window() {
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || return 1
  sed -n 's/^ *\(0x[0-9a-f]*\) ".*": ("ZavrinJSONAnalyzer" "[^"]*").*/\1/p' <<<"$tree" | head -n 1
}

# wait_for_program_window PID: the window's id once it is mapped (Tk gives
# the window its name before it sets the rest of its properties and maps
# it); fails when the process ends first or nothing shows within a minute (a
# loaded machine runs the window tests beside this one).
wait_for_program_window() {
  local pid=$1 window="" tries
  for ((tries = 0; tries < 600; tries++)); do
    window=$(program_window) || window=""
    if [[ -n "$window" ]] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      printf '%s\n' "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the window's process ended before it drew a window"
    sleep 0.1
  done
  fail "no window of ZavrinJSONAnalyzer was mapped"
}

# check_program_window WINDOW: the title, the desktop entry's StartupWMClass
# and an icon (which the program finds only in its installed place).
check_program_window() {
  local window=$1 properties
  properties=$(xprop -id "$window" _NET_WM_NAME WM_CLASS _NET_WM_ICON 2>&1) ||
    fail "xprop could not read the properties of window $window: $properties"
  grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"$installed_window_title\"" <<<"$properties" ||
    fail "the window's title is not '$installed_window_title': $(head -n 1 <<<"$properties")"
  grep -qE '^WM_CLASS\(STRING\) = "ZavrinJSONAnalyzer",' <<<"$properties" ||
    fail "the window's class does not match the desktop entry's StartupWMClass"
  grep -qF '_NET_WM_ICON(CARDINAL) = 	Icon (64 x 64):' <<<"$properties" ||
    fail "the installed window has no icon: $(grep _NET_WM_ICON <<<"$properties")"
}

# stop_program PID: ends the window the test started and waits until its
# window is gone, so the next start finds none (within a minute, as above).
stop_program() {
  local pid=$1 tries
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local window
  for ((tries = 0; tries < 600; tries++)); do
    window=$(program_window) && [[ -z "$window" ]] && return 0
    sleep 0.1
  done
  fail "the window stayed after its process ended"
}
