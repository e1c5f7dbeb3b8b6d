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
exec "$wine64" "$@"
