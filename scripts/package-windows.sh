#!/usr/bin/env bash
# Packs the Windows programs of a cross build into the zip a player
# downloads, and prints the zip's path:
#   scripts/package-windows.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build/windows (as ./test builds it), OUT_DIR to
# BUILD_DIR/package. The zip, zavrin-windows-x64-<version>.zip, holds one
# folder of the same name:
#   ZavrinJSONAnalyzer.exe  the window (Tcl/Tk and ICU linked in)
#   zavrin.exe              the command line
#   ZavrinJSONAnalyzer.ico  the window's icon (also inside both programs)
#   lib/tcl8.6 lib/tcl8 lib/tk8.6  Tcl's and Tk's script libraries, which
#                           the window looks for beside itself
# Nothing else is needed: the programs use only the system's own DLLs.
# Tcl's time zone data and Tk's demos stay out (the window uses neither).
set -euo pipefail
checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$checkout/build/windows}" && pwd)
out=${2:-$build/package}

version=$(sed -n 's/.*APP_VERSION = "v\([^"]*\)".*/\1/p' "$checkout/settings/app_constants.h")
[[ -n "$version" ]] || { echo "package-windows: no version in settings/app_constants.h" >&2; exit 1; }
name=zavrin-windows-x64-$version
deps=$(sed -n 's/^ZAVRIN_WINDOWS_DEPS:PATH=//p' "$build/CMakeCache.txt")
[[ -n "$deps" && -d "$deps/lib/tcl8.6" ]] || {
  echo "package-windows: $build is no Windows build (no ZAVRIN_WINDOWS_DEPS in its cache)" >&2
  exit 1
}
for program in ZavrinJSONAnalyzer.exe zavrin.exe; do
  [[ -f "$build/bin/$program" ]] || { echo "package-windows: $build/bin/$program is not built" >&2; exit 1; }
done

mkdir -p "$out"
stage=$(mktemp -d "$out/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder/lib"
cp "$build/bin/ZavrinJSONAnalyzer.exe" "$build/bin/zavrin.exe" "$checkout/ui/ZavrinJSONAnalyzer.ico" "$folder/"
cp -R "$deps/lib/tcl8.6" "$deps/lib/tcl8" "$deps/lib/tk8.6" "$folder/lib/"
rm -rf "$folder/lib/tcl8.6/tzdata" "$folder/lib/tk8.6/demos"
# The programs carry no debug information; what the linker left is cut.
x86_64-w64-mingw32-strip "$folder/ZavrinJSONAnalyzer.exe" "$folder/zavrin.exe"

# Fixed times and order, so that one build gives one zip.
find "$folder" -exec touch -h -d '2000-01-01 00:00:00' {} +
rm -f "$out/$name.zip"
(cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -q -X -9 "$out/$name.zip" -@)
echo "$out/$name.zip"
