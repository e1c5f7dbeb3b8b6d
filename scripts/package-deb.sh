#!/usr/bin/env bash
# Builds the Debian package of the window and zavrin, zavrin_VERSION_ARCH.deb
# (ARCH is this system's, amd64 on a PC):
#   scripts/package-deb.sh [--build DIR] [--out DIR]
# Without --build it makes a release build of its own in build/deb; with it,
# it packages that build as it stands (built already, the window included).
# The package goes into --out (default build/deb) and its path is the last
# line of standard output. Depends names the packages of the libraries the
# two programs link (dpkg-shlibdeps) and the Korean font the window draws
# with; lintian checks the result, and any error it reports fails.
set -euo pipefail
checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  echo "usage: scripts/package-deb.sh [--build DIR] [--out DIR]" >&2
  exit 2
}

build="" out=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) [[ $# -ge 2 ]] || usage; build=$2; shift 2 ;;
    --out) [[ $# -ge 2 ]] || usage; out=$2; shift 2 ;;
    *) usage ;;
  esac
done

"$checkout/scripts/setup.sh" package >&2

# The version is the program's own (APP_VERSION "v1.0" is 1.0), and the
# changelog's newest entry has to name it; the changelog's trailer names the
# maintainer.
app_version=$(sed -n 's/^inline constexpr std::string_view APP_VERSION = "v\(.*\)";$/\1/p' \
  "$checkout/settings/app_constants.h")
changelog=$checkout/packaging/changelog
changelog_version=$(sed -n '1s/^zavrin (\([^)]*\)).*/\1/p' "$changelog")
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n 1)
if [[ -z "$app_version" || "$app_version" != "$changelog_version" ]]; then
  echo "package-deb: the program is version '$app_version' but packaging/changelog names '$changelog_version'" >&2
  exit 1
fi
[[ -n "$maintainer" ]] || { echo "package-deb: packaging/changelog names no maintainer" >&2; exit 1; }

if [[ -z "$build" ]]; then
  build=$checkout/build/deb
  # Debian's hardening flags (fortified functions, read-only relocations
  # bound at start), as a package built by Debian's own tools would have.
  # The flags map the checkout's paths in the debugging data to "." (they
  # are asked for in the checkout).
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  build_flags() { (cd "$checkout" && dpkg-buildflags --get "$1"); }
  cmake -S "$checkout" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVRIN_WERROR=OFF \
    -DZAVRIN_BUILD_TESTS=OFF -DZAVRIN_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(build_flags CPPFLAGS) $(build_flags CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(build_flags LDFLAGS)" >&2
  cmake --build "$build" --target zavrin ZavrinJSONAnalyzer >&2
fi
[[ -n "$out" ]] || out=$checkout/build/deb
mkdir -p "$out"
out=$(cd "$out" && pwd)
for program in zavrin ZavrinJSONAnalyzer; do
  if [[ ! -x "$build/bin/$program" ]]; then
    echo "package-deb: $build/bin/$program is not built" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zavrin-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The package's tree lies where dpkg-shlibdeps wants it: in debian/zavrin of
# a source folder whose debian/control names the package.
mkdir -p "$work/source/debian"
arch=$(dpkg --print-architecture)
printf 'Source: zavrin\n\nPackage: zavrin\nArchitecture: %s\n' "$arch" >"$work/source/debian/control"
root=$work/source/debian/zavrin
umask 022
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >&2

# As Debian ships documents: the changelog, the README and the manual pages
# compressed (reproducibly, without a time stamp), the copyright file not.
gzip -9n -c "$changelog" >"$root/usr/share/doc/zavrin/changelog.gz"
gzip -9n "$root/usr/share/man/man1/zavrin.1" "$root/usr/share/man/man1/ZavrinJSONAnalyzer.1"
gzip -9n "$root/usr/share/doc/zavrin/README.md"
find "$root" -type d -exec chmod 0755 {} +

# dpkg-shlibdeps knows the package's root by its DEBIAN folder.
mkdir -p "$root/DEBIAN"
shlibs=$(cd "$work/source" && dpkg-shlibdeps -O debian/zavrin/usr/bin/zavrin debian/zavrin/usr/bin/ZavrinJSONAnalyzer |
  sed -n 's/^shlibs:Depends=//p')
[[ -n "$shlibs" ]] || { echo "package-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: zavrin
Version: $app_version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $shlibs, fonts-nanum
Recommends: fonts-nanum-coding, fonts-noto-color-emoji
Section: utils
Priority: optional
Description: analyse and merge the JSON data tables that game mods change
 For players who combine many mods of a game whose data tables are JSON
 files. Zavrin JSON Analyzer reads the mod manager's list of mods, compares
 every JSON file of every enabled mod, in load order, with the game's
 original data and all the mods before it, shows every change in a tree to
 accept or reject, and merges the selected changes into a save folder.
 .
 The package holds the window ZavrinJSONAnalyzer (in Korean), with a menu
 entry that starts it in ~/.local/share/zavrin, and zavrin, the same engine
 on the command line.
EOF
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/zavrin_${app_version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >&2
# lintian exits non-zero on an error; warnings are shown and let through.
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
echo "$deb"
