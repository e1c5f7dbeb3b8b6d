#!/usr/bin/env bash
# shellcheck shell=bash
# Source this before running Windows programs under wine:
#   . scripts/windows/wine-env.sh && wine build/windows/bin/zavrin.exe --help
# It exports the settings every wine run here uses and makes the wine prefix
# once (about 10 s, 700 MB) rather than letting wine make ~/.wine on its
# own. Run as a program, it only makes the prefix.
#
# Each checkout has a prefix of its own in the cache, and the tests one in
# their build folder (ZAVRIN_WINEPREFIX, set by cmake/mingw64-toolchain.cmake
# and ./test): one wine server serves every program of a prefix, and a
# window started by hand on another X display leaves wine's desktop process
# bound to that display, where the programs of a test run on another one
# could not open their windows.
if [[ -n "${ZAVRIN_WINEPREFIX:-}" ]]; then
  export WINEPREFIX=$ZAVRIN_WINEPREFIX
else
  zavrin_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
  zavrin_key=$(printf '%s' "$zavrin_checkout" | cksum | cut -d' ' -f1)
  WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zavrin/wine-prefixes/$(basename "$zavrin_checkout")-$zavrin_key"
  export WINEPREFIX
  unset zavrin_checkout zavrin_key
fi
export WINEARCH=win64
# wine turns Unix file names into Windows ones with the locale's character
# set: in a locale that is not UTF-8 (C, or none set) a path with Korean in
# it has no Windows name, and wine cannot even load its own DLLs from a
# prefix below such a path.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
  export LC_ALL=C.UTF-8
fi
# No debug channels, and no offer to download Mono or Gecko (there is no
# network, and the programs need neither).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# zavrin_wine_prefix: makes the prefix unless it is there; says nothing
# unless it fails. Several builds may start at once, so one makes it while
# the others wait.
zavrin_wine_prefix() {
  local ready=$WINEPREFIX/.zavrin-ready
  [[ -f "$ready" ]] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")" || return 1
  (
    flock 9 || exit 1
    [[ -f "$ready" ]] && exit 0
    log=$WINEPREFIX.log
    # wineboot returns before the registry is on disk; wineserver -w waits
    # until the server has written it and stopped.
    if ! { wineboot -i && wineserver -w; } >"$log" 2>&1; then
      echo "wine-env: could not make the wine prefix $WINEPREFIX:" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
    wine --version >"$ready"
  ) 9>"$WINEPREFIX.lock"
}

# zavrin_wine_server [SECONDS]: starts one wine server that stays SECONDS
# (default 60) after the last program ends, with wine's own services already
# running, started here with their output on /dev/null. Call it before
# running many programs (ctest): otherwise each program's wine starts its
# own server and services, and since those hold the program's output open
# until the server stops (3 s after the program), CTest waits 3 s more for
# every test. A server without an end (wineserver -p) started from inside a
# test would keep that test's output open for ever. Once the server has gone
# (a pause longer than SECONDS), the next program starts its own again, and
# is merely slower.
zavrin_wine_server() {
  (wineserver -p"${1:-60}" && wine cmd /c exit) </dev/null >/dev/null 2>&1
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  zavrin_wine_prefix
else
  zavrin_wine_prefix || return 1
fi
