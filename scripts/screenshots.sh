#!/usr/bin/env bash
# Takes the screenshots of docs/: the window on the demo workspace under a
# private Xvfb, after an analysis, with a change detail window and a diff
# viewer, then the conflicts of a file and the mods one mod meets. Needs
# xvfb, x11-apps (xwd) and imagemagick (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zavrin_screenshots ZavrinJSONAnalyzer

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

# A demo folder outside the build folder, so that the folder rows in the
# pictures do not depend on where the program was built.
demo=${TMPDIR:-/tmp}/zavrin-demo
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$demo"' EXIT
work=$(scripts/make_demo.sh "$demo" --fresh)
mkdir -p docs
out=$PWD/docs
(cd "$work" && DISPLAY=$display "$OLDPWD/$build/bin/zavrin_screenshots" "$out")
echo "screenshots: docs/main_window.png docs/detail_window.png docs/diff_viewer.png"
echo "             docs/conflicts_window.png docs/conflicting_mods_window.png"
