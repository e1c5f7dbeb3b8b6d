#!/usr/bin/env bash
# Installs the Debian packages a job needs, and nothing when they are all
# there:
#   scripts/setup.sh cli     what zavrin, the command-line tool, needs to build
#   scripts/setup.sh run     what ./run needs to build and start the window
#   scripts/setup.sh package what scripts/package-deb.sh needs to build the .deb
#   scripts/setup.sh [test]  everything: ./test's tests, checks and benchmarks too
# ./run and ./test call it first. Sourced, zavrin_setup PACKAGE... installs
# another list the same way (scripts/windows/deps.sh does).
set -euo pipefail

# The lists of packages, grouped by what needs them. A player's ./run gets
# only the first two.
# zavrin: the compiler, the build tools and ICU.
ZAVRIN_CLI_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libicu-dev
)
# The window: Tcl/Tk, and a font that draws its Korean text.
ZAVRIN_WINDOW_PACKAGES=(
  tcl8.6-dev tk8.6-dev
  fonts-nanum
)
# The Debian package: dpkg-shlibdeps (for its Depends) and lintian.
ZAVRIN_PACKAGE_PACKAGES=(
  dpkg-dev lintian
)
# What ./test adds.
ZAVRIN_TEST_PACKAGES=(
  # the tests
  libgtest-dev libgmock-dev
  # the window's tests and screenshots: an X server, colour emoji, and xwd +
  # ImageMagick for scripts/screenshots.sh
  xvfb xauth fonts-noto-color-emoji x11-apps imagemagick
  # clang 14 and its sanitizer runtimes for the sanitizer build and
  # libFuzzer for ./fuzz; Valgrind for scripts/memcheck.sh
  clang-14 libclang-rt-14-dev valgrind
  # the layout check of ./test (pinned: formatters differ between versions)
  clang-format-14
  # the HTML report's tests open it in a real browser
  chromium
  # the package's test: a fresh Debian root to install it into, and xprop
  # and xwininfo to find the window it starts
  mmdebstrap x11-utils
  # benchmarks (RapidJSON is the yardstick parser, used only in bench/ and gen_table)
  libbenchmark-dev rapidjson-dev
)

# zavrin_packages_for JOB: the packages of JOB (cli, run, package or test), one a line.
zavrin_packages_for() {
  case $1 in
    cli) printf '%s\n' "${ZAVRIN_CLI_PACKAGES[@]}" ;;
    run) printf '%s\n' "${ZAVRIN_CLI_PACKAGES[@]}" "${ZAVRIN_WINDOW_PACKAGES[@]}" ;;
    package) printf '%s\n' "${ZAVRIN_CLI_PACKAGES[@]}" "${ZAVRIN_WINDOW_PACKAGES[@]}" "${ZAVRIN_PACKAGE_PACKAGES[@]}" ;;
    test) printf '%s\n' "${ZAVRIN_CLI_PACKAGES[@]}" "${ZAVRIN_WINDOW_PACKAGES[@]}" "${ZAVRIN_PACKAGE_PACKAGES[@]}" \
      "${ZAVRIN_TEST_PACKAGES[@]}" ;;
    *) return 1 ;;
  esac
}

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
# of every list without arguments.
zavrin_setup() {
  local -a packages=("$@")
  [[ ${#packages[@]} -eq 0 ]] && mapfile -t packages < <(zavrin_packages_for test)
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
  job=${1:-test}
  case $job in
    cli | run | package | test) ;;
    *)
      echo "usage: scripts/setup.sh [cli|run|package|test]" >&2
      exit 2
      ;;
  esac
  mapfile -t job_packages < <(zavrin_packages_for "$job")
  zavrin_setup "${job_packages[@]}"
fi
