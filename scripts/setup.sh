#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# and nothing when they are all there. ./run and ./test call it first; it can
# also be run (or sourced) on its own. Sourced, zavrin_setup PACKAGE...
# installs another list the same way (scripts/windows/deps.sh does).
set -euo pipefail

# The one list of packages. Add to it here, grouped by what needs them.
ZAVRIN_PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  # libraries
  libicu-dev tcl8.6-dev tk8.6-dev
  # tests
  libgtest-dev libgmock-dev
  # the window's tests and screenshots: an X server, fonts that draw Korean
  # and colour emoji, and xwd + ImageMagick for scripts/screenshots.sh
  xvfb xauth fonts-nanum fonts-noto-color-emoji x11-apps imagemagick
  # the clang 14 check of the headless layers; libFuzzer and the sanitizer
  # runtimes for ./fuzz; Valgrind for scripts/memcheck.sh
  clang-14 libclang-rt-14-dev valgrind
  # the layout check of ./test (pinned: formatters differ between versions)
  clang-format-14
  # benchmarks (RapidJSON is the yardstick parser, used only in bench/ and gen_table)
  libbenchmark-dev rapidjson-dev
)

# zavrin_missing_packages PACKAGE...: those of the packages not installed.
zavrin_missing_packages() {
  local installed
  # Status-Abbrev is "ii " for an installed package; unknown ones print nothing.
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null |
    awk '$2 == "ii" { print $1 }' || true)
  local package
  for package in "$@"; do
    grep -qxF -- "$package" <<<"$installed" || printf '%s\n' "$package"
  done
}

# zavrin_setup [PACKAGE...]: installs those missing of the packages given, or
# of ZAVRIN_PACKAGES without arguments.
zavrin_setup() {
  local -a packages=("$@")
  [[ ${#packages[@]} -eq 0 ]] && packages=("${ZAVRIN_PACKAGES[@]}")
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; install these yourself: ${packages[*]}" >&2
    return 0
  fi
  local -a missing
  mapfile -t missing < <(zavrin_missing_packages "${packages[@]}")
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local -a as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages, and no sudo to install them: ${missing[*]}" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  zavrin_setup
fi
