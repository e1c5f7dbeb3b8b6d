#!/usr/bin/env bash
# Builds what the Windows cross build links, from Debian's own source
# packages of the versions installed here, into a folder in the cache (not in
# the checkout), and prints that folder on standard output:
#   cmake ... -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64-toolchain.cmake \
#     -DZAVRIN_WINDOWS_DEPS="$(scripts/windows/deps.sh)"
# First it installs the Debian packages of the cross build (as root or with
# sudo, as scripts/setup.sh does) and makes the wine prefix
# (scripts/windows/wine-env.sh). When the folder is complete it prints its
# path and nothing else; a build from nothing takes a few minutes and reports
# each step on standard error.
#
# The folder (a prefix for CMake) holds:
#   lib/libtcl86.a lib/libtclstub86.a lib/libtk86.a  Tcl/Tk 8.6, static
#     (compile with STATIC_BUILD; Tk also needs lib/libtclstub86.a and the
#     system libraries that lib/tkConfig.sh lists as TK_LIBS)
#   lib/tcl8.6 lib/tcl8 lib/tk8.6  their script libraries, which the program
#     finds at <program folder>/../lib
#   share/tk-resources/tk_base.rc  Tk's cursors, bitmaps and icon: a static
#     Tk needs them in the program's own resources (#include "tk_base.rc";
#     with BASE_NO_TK_ICON defined, an icon of the program's named "tk"
#     becomes the default icon of every window instead)
#   lib/libicuuc.a  ICU's common library, static (U_STATIC_IMPLEMENTATION is
#     set in unicode/uconfig.h)
#   lib/libicudt.a  ICU's data with only the windows-949-2000 converter (the
#     mod list), to link in; or else share/icu/icudtNNl.dat, the same data as
#     a file that ICU reads at run time (ICU_DATA or u_setDataDirectory),
#     with lib/libicudt-stub.a linked instead
#   lib/libgtest.a lib/libgtest_main.a lib/cmake/GTest  GoogleTest
#   bin/tclsh86s.exe bin/wish86s.exe  for trying Tcl/Tk under wine
#   logs/  the log of each step
#
# Options: --print-prefix prints the folder without building anything.
# ZAVRIN_JOBS sets the parallel jobs (default: every core, nproc).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
checkout=$(cd "$here/../.." && pwd)

# Raise this whenever a change below changes what lands in the folder: the
# folder's name carries it, so the next run builds anew.
recipe=2

windows_packages=(
  # the cross compilers (GCC 12, posix thread model) and wine to run the
  # programs and their tests
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
  # the installed versions of these decide which sources are built; ICU's
  # own tools (icupkg, genccode) cut and pack its data
  tcl8.6-dev tk8.6-dev libicu-dev icu-devtools googletest
  # apt-get source unpacks with dpkg-source; Tcl's install runs tclsh
  dpkg-dev make tcl8.6 cmake ninja-build
  # the window's tests under wine: an X server, and X extensions that wine
  # only recommends
  xvfb xauth libxrender1 libxrandr2 libxcursor1 libxi6 libxinerama1 libxcomposite1
)

die() {
  echo "windows-deps: $*" >&2
  exit 1
}

# source_version PACKAGE: the version of the source package it was built from.
source_version() {
  local version
  version=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$1" 2>/dev/null || true)
  [[ "$version" == "ii "* ]] || die "$1 is not installed"
  echo "${version#ii  }"
}

# The objects of ICU's common library that the programs link (see the file).
icu_common_objects() {
  grep -v -e '^#' -e '^$' "$here/icu_common_objects.txt"
}

compute_key() {
  tcl_version=$(source_version tcl8.6-dev)
  tk_version=$(source_version tk8.6-dev)
  icu_version=$(source_version libicu-dev)
  gtest_version=$(source_version googletest)
  mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  # The list of ICU's objects is part of the recipe: a changed list builds anew.
  icu_objects_sum=$(icu_common_objects | cksum | cut -d' ' -f1)
  key="r$recipe-tcl$tcl_version-tk$tk_version-icu$icu_version-gtest$gtest_version-mingw$mingw_version-o$icu_objects_sum"
}

cache=${XDG_CACHE_HOME:-$HOME/.cache}/zavrin/windows-deps

if [[ "${1:-}" == "--print-prefix" ]]; then
  compute_key
  echo "$cache/$key"
  exit 0
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/windows/deps.sh [--print-prefix]" >&2
  exit 2
fi

# shellcheck source=../setup.sh
source "$checkout/scripts/setup.sh"
zavrin_setup "${windows_packages[@]}" >&2
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"

compute_key
prefix=$cache/$key
stamp=$prefix/.complete
if [[ -f "$stamp" ]]; then
  echo "$prefix"
  exit 0
fi

# One build per folder at a time: a second run waits, then finds it done.
mkdir -p "$cache"
exec 9>"$cache/$key.lock"
flock 9
if [[ -f "$stamp" ]]; then
  echo "$prefix"
  exit 0
fi

jobs=${ZAVRIN_JOBS:-$(nproc)}
work=$cache/$key.work
src=$work/src
build=$work/build
logs=$work/logs
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$src" "$build" "$logs"
echo "windows-deps: building into $prefix ($jobs jobs)" >&2

# step NAME FUNCTION: runs FUNCTION with its output in logs/NAME.log, says
# how long it took, and on failure shows the end of the log.
step() {
  local name=$1 started=$SECONDS
  if ! ("$2") >"$logs/$name.log" 2>&1; then
    printf 'windows-deps: %-12s FAILED; the end of %s:\n' "$name" "$logs/$name.log" >&2
    tail -n 30 "$logs/$name.log" >&2
    echo "windows-deps: the sources and build trees stay in $work" >&2
    exit 1
  fi
  printf 'windows-deps: %-12s %d s\n' "$name" $((SECONDS - started)) >&2
}

# The sources come through a deb-src list of apt's own, made from the
# system's Debian entries in a temporary folder: the system's apt setup is
# never touched, and nothing is left behind, also when a step fails.
apt_dir=$(mktemp -d)
trap 'rm -rf "$apt_dir"' EXIT
apt_options=(
  -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
)

deb_src_entries() {
  local file
  # deb822 stanzas (Debian 12's debian.sources): the same stanza as deb-src.
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
  done >"$apt_dir/sources/debian-src.sources"
  # One-line entries (sources.list): the same line as deb-src.
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^[[:space:]]*deb\([[:space:]].*debian.*\)$/deb-src\1/p' >"$apt_dir/sources/debian-src.list"
}

fetch_sources() {
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  deb_src_entries
  cat "$apt_dir"/sources/*
  apt-get "${apt_options[@]}" update
  cd "$src"
  apt-get "${apt_options[@]}" source "tcl8.6=$tcl_version" "tk8.6=$tk_version" "icu=$icu_version"
}

tcl_source() { echo "$src"/tcl8.6-*/; }
tk_source() { echo "$src"/tk8.6-*/; }
icu_source() { echo "$src"/icu-*/source; }

# Tcl and Tk as static libraries: the programs then need no DLL of theirs,
# and zlib is compiled from Tcl's sources instead of the zlib1.dll that comes
# prebuilt with them.
build_tcl() {
  mkdir -p "$build/tcl" && cd "$build/tcl"
  "$(tcl_source)win/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    --enable-64bit --enable-threads --disable-shared CC=x86_64-w64-mingw32-gcc-posix
  make -j"$jobs"
  make install
}

build_tk() {
  mkdir -p "$build/tk" && cd "$build/tk"
  "$(tk_source)win/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    --enable-64bit --disable-shared --with-tcl="$build/tcl" CC=x86_64-w64-mingw32-gcc-posix
  make -j"$jobs"
  make install
  mkdir -p "$prefix/share/tk-resources"
  cp "$(tk_source)"win/rc/{tk_base.rc,tk.ico,*.cur,*.bmp} "$prefix/share/tk-resources/"
}

# ICU's common library only, and of it only the objects the programs link
# (icu_common_objects.txt): the programs use nothing of i18n, io or the
# layout engine. Cross-building ICU needs a configured native tree; its
# tools are Debian's own (icu-devtools), so nothing of it is compiled.
build_icu() {
  [[ "$(source_version icu-devtools)" == "$icu_version" ]] ||
    die "icu-devtools $(source_version icu-devtools) differs from libicu-dev $icu_version"
  mkdir -p "$build/icu-native" && cd "$build/icu-native"
  "$(icu_source)/configure" --disable-tests --disable-samples --disable-extras --disable-tools
  make config/icucross.mk config/icucross.inc

  mkdir -p "$build/icu" && cd "$build/icu"
  "$(icu_source)/configure" --host=x86_64-w64-mingw32 --with-cross-build="$build/icu-native" \
    --prefix="$prefix" --enable-static --disable-shared --disable-tests --disable-samples \
    --disable-extras --disable-tools --disable-icuio --disable-layoutex \
    CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix CFLAGS=-O2 CXXFLAGS=-O2
  # The top-level make would go on to the data, which needs ICU's tools
  # built for the host; the library's own folder needs lib/ to exist. The
  # library's Makefile takes its sources from SOURCES (sources.txt).
  local object sources=()
  while IFS= read -r object; do
    grep -qx "${object%.ao}.cpp" "$(icu_source)/common/sources.txt" ||
      die "icu_common_objects.txt names $object, which ICU $icu_version's common library does not have"
    sources+=("${object%.ao}.cpp")
  done < <(icu_common_objects)
  mkdir -p lib bin
  make -j"$jobs" -C common SOURCES="${sources[*]}"
  make -C common install SOURCES="${sources[*]}"
  make -C stubdata
  cp stubdata/libsicudt.a "$prefix/lib/libicudt-stub.a"
  # CMake's FindICU looks for the mingw names without the static "s".
  mv "$prefix/lib/libsicuuc.a" "$prefix/lib/libicuuc.a"
  # This folder has no ICU DLLs: every user links the static library.
  local uconfig=$prefix/include/unicode/uconfig.h
  {
    printf '/* Only static ICU libraries are installed here. */\n'
    printf '#ifndef U_STATIC_IMPLEMENTATION\n#define U_STATIC_IMPLEMENTATION\n#endif\n'
    cat "$uconfig"
  } >"$uconfig.new"
  mv "$uconfig.new" "$uconfig"
}

# ICU's full data is 31 MB; the programs read only the converter for the mod
# list, windows-949-2000, which rests on ibm-1363_P11B-1998 and is found
# through cnvalias.icu. Everything else they use is compiled into libicuuc.
icu_data() {
  local full name
  full=$(echo "$(icu_source)"/data/in/icudt*l.dat)
  name=$(basename "$full" .dat)
  mkdir -p "$build/icu-data" && cd "$build/icu-data"
  printf '%s\n' cnvalias.icu windows-949-2000.cnv ibm-1363_P11B-1998.cnv >items.txt
  icupkg -x items.txt -d . "$full"
  icupkg -a items.txt -s . new "$name.dat"
  icupkg -l "$name.dat"
  mkdir -p "$prefix/share/icu"
  cp "$name.dat" "$prefix/share/icu/"
  # The same data as a library: ICU finds it by the symbol icudtNN_dat.
  genccode -a gcc-mingw64 -e "${name%l}" -d . "$name.dat"
  x86_64-w64-mingw32-gcc-posix -c "${name}_dat.S" -o "${name}_dat.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libicudt.a" "${name}_dat.o"
}

build_gtest() {
  cmake -S /usr/src/googletest -B "$build/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$checkout/cmake/mingw64-toolchain.cmake" -DZAVRIN_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF
  cmake --build "$build/gtest" -j "$jobs"
  cmake --install "$build/gtest"
}

started=$SECONDS
step sources fetch_sources
# One chain after another: ./test builds these at a lower priority beside
# the Linux builds, and side by side they took more from those builds than
# they gained (measured on two cores).
step tcl build_tcl
step tk build_tk
step icu build_icu
step icu-data icu_data
step googletest build_gtest

mv "$logs" "$prefix/logs"
rm -rf "$work"
# Written last: a folder without it is rebuilt from nothing.
echo "$key" >"$stamp"
echo "windows-deps: done in $((SECONDS - started)) s, $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
