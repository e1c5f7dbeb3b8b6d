#!/usr/bin/env bash
# Runs one Windows program under wine with the settings of wine-env.sh, in
# the prefix ZAVRIN_WINEPREFIX names, made first when it is missing: the
# emulator through which CTest runs and lists the Windows tests.
#   wine-run.sh WINE64 PROGRAM.exe ARGS...
set -euo pipefail
wine64=$1
shift
# shellcheck source=scripts/windows/wine-env.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

# On a loaded machine wine now and then fails to start a program at all (no
# output, exit 1). A test run gets its second start from ./test; the listing
# of a program's tests happens while it is built, and a failed listing fails
# the build. Listing changes nothing, so it is tried up to three times, and
# only the output of the start that worked is passed on.
if [[ " $* " == *" --gtest_list_tests "* ]]; then
  listing=$(mktemp)
  trap 'rm -f "$listing"' EXIT
  for attempt in 1 2 3; do
    if "$wine64" "$@" >"$listing"; then
      cat "$listing"
      exit 0
    fi
    echo "wine-run: listing the tests of $1 failed (start $attempt of 3)" >&2
  done
  exit 1
fi
exec "$wine64" "$@"
