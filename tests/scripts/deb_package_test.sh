#!/usr/bin/env bash
# The Debian package of a built checkout (scripts/package-deb.sh, lintian
# included), installed with `apt-get install ./zavrin_VERSION_amd64.deb`
# into a fresh minimal Debian root, so that apt has to bring everything its
# Depends names and nothing else is there: zavrin --help runs in it, and the
# window starts from its installed place as the desktop entry starts it.
#   deb_package_test.sh CHECKOUT BUILD_DIR   (needs DISPLAY)
# The root is made once with mmdebstrap and kept as a tar file in
# ~/.cache/zavrin/deb-root, with the packages apt fetched for it; each run
# unpacks a new copy. It needs root (chroot, a mount of /proc), as root or
# through sudo without a password; without that, or without the Debian
# archive, it is skipped and says why.
set -euo pipefail
checkout=$1 build=$2
. "$checkout/tests/scripts/installed_window.sh"
started=$SECONDS

skip() {
  echo "SKIPPED: $*"
  exit 77
}

# --in-root CACHE DEB: the part that runs as root (below); the rest runs as
# the caller, lintian included.
if [[ "${3:-}" == --in-root ]]; then
  cache=$4 deb=$5
else
  [[ -n "${DISPLAY:-}" ]] || skip "no X display (DISPLAY is not set)"
  for tool in mmdebstrap unshare chroot flock lintian dpkg-shlibdeps xprop xwininfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh test installs it)"
  done
  # shellcheck disable=SC1091
  . /etc/os-release
  [[ "${ID:-}" == debian && -n "${VERSION_CODENAME:-}" ]] ||
    skip "the package is built for the Debian release it is built on; this is ${PRETTY_NAME:-not Debian}"
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo -n true 2>/dev/null || skip "installing into a Debian root needs root or sudo without a password"
    as_root=(sudo -n --preserve-env=DISPLAY)
  fi

  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  deb=$("$checkout/scripts/package-deb.sh" --build "$build" --out "$scratch" 2>"$scratch/package.log" | tail -n 1) ||
    fail "scripts/package-deb.sh failed:
$(cat "$scratch/package.log")"
  [[ $(basename "$deb") == "zavrin_1.0_$(dpkg --print-architecture).deb" ]] || fail "the package is named $(basename "$deb")"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libtcl8.6 libtk8.6 libicu libstdc++6 fonts-nanum; do
    [[ ", $depends" == *", $needed"* ]] || fail "Depends names no $needed: $depends"
  done
  size=$(stat -c %s "$deb")
  packaged=$SECONDS

  cache=${XDG_CACHE_HOME:-$HOME/.cache}/zavrin/deb-root
  mkdir -p "$cache"
  status=0
  "${as_root[@]}" bash "$0" "$checkout" "$build" --in-root "$cache" "$deb" || status=$?
  summary="package $(basename "$deb"): $size bytes, built and checked in $((packaged - started))s"
  [[ $status -ne 0 ]] || summary+="; installed and started in a fresh root in $((SECONDS - packaged))s"
  echo "$summary"
  exit "$status"
fi

archive_reachable() {
  timeout 20 bash -c 'exec 3<>/dev/tcp/deb.debian.org/80' 2>/dev/null
}

# The last part runs in a mount namespace of its own, where /proc is mounted
# in the root (the programs read their own path there, dpkg's scripts
# expect it) and goes away with the namespace.
if [[ -n "${ZAVRIN_ROOT_IN_NAMESPACE:-}" ]]; then
  root=$ZAVRIN_ROOT_IN_NAMESPACE
  window_pid=""
  mount -t proc proc "$root/proc"
  trap '[[ -z "$window_pid" ]] || kill "$window_pid" 2>/dev/null || true; umount "$root/proc"' EXIT
  in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  }
  if ! in_root apt-get update -q >"$root/tmp/apt.log" 2>&1 || grep -q '^[WE]: Failed to fetch' "$root/tmp/apt.log"; then
    archive_reachable || skip "the Debian archive (deb.debian.org) cannot be reached to install what Depends names"
  fi
  # Depends only: the window has to start without what Recommends adds.
  package_file=$(basename "$deb")
  in_root sh -c 'cd /tmp && apt-get install -y -q --no-install-recommends "./$1"' sh "$package_file" \
    >>"$root/tmp/apt.log" 2>&1 || fail "apt-get install ./$package_file failed:
$(tail -n 30 "$root/tmp/apt.log")"
  for package in libtk8.6 libicu72 fonts-nanum; do
    in_root dpkg-query -W "$package" >/dev/null 2>&1 || fail "apt did not bring $package"
  done

  help=$(in_root zavrin --help) || fail "zavrin --help failed in the root"
  [[ $(head -n 1 <<<"$help") == "usage: zavrin COMMAND [ARGUMENTS]" ]] || fail "zavrin --help printed: $help"

  launcher=$(desktop_exec "$root/usr/share/applications/ZavrinJSONAnalyzer.desktop")
  [[ "$launcher" == /usr/libexec/zavrin/zavrin-window ]] || fail "the desktop entry starts '$launcher'"
  mkdir -p "$root/home/player"
  # The X server listens on an abstract socket too, which the chroot shares.
  chroot "$root" env -i PATH=/usr/bin:/bin HOME=/home/player DISPLAY="$DISPLAY" "$launcher" &
  window_pid=$!
  window=$(wait_for_program_window "$window_pid")
  check_program_window "$window"
  [[ "$(readlink "/proc/$window_pid/cwd")" == "$root/home/player/.local/share/zavrin" ]] ||
    fail "the installed window works in '$(readlink "/proc/$window_pid/cwd")'"
  stop_program "$window_pid"
  window_pid=""
  exit 0
fi

# As root from here on. One run at a time uses the cache: the root's tar
# file is made under the lock, and apt's downloads are shared.
exec 9>"$cache/lock"
flock 9
. /etc/os-release
suite=$VERSION_CODENAME
root_tar=$cache/$suite-apt.tar
archives=$cache/$suite-archives
mkdir -p "$archives"

if [[ ! -f "$root_tar" ]]; then
  # The smallest root apt can work in; its package lists are kept, so that
  # a later apt-get update only checks them. mmdebstrap takes the format
  # from the name's ending unless told, and would make "x.tar.new" a folder.
  # mmdebstrap has apt's shell write to a descriptor of its own ("cat >&N"),
  # which dash takes only below 10: the descriptors a test inherits (CTest's
  # log and pipes, the lock above) are closed for it, or apt fails with "Bad
  # fd number".
  rm -rf "$root_tar" "$root_tar.new"
  if ! mmdebstrap --variant=apt --format=tar --skip=cleanup/apt/lists "$suite" "$root_tar.new" \
    "deb http://deb.debian.org/debian $suite main" \
    "deb http://deb.debian.org/debian $suite-updates main" \
    "deb http://deb.debian.org/debian-security $suite-security main" </dev/null >"$cache/mmdebstrap.log" 2>&1 \
    3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; then
    rm -rf "$root_tar.new"
    archive_reachable || skip "the Debian archive (deb.debian.org) cannot be reached to make a Debian root"
    # Its errors first (the lines before them are mostly downloads), then
    # the end of its log.
    fail "mmdebstrap failed:
$(grep -E '^E: |rror' "$cache/mmdebstrap.log" | head -n 5)
...
$(tail -n 20 "$cache/mmdebstrap.log")"
  fi
  mv "$root_tar.new" "$root_tar"
fi
unshare --mount true 2>/dev/null || skip "no mount namespace can be made here (unshare --mount fails)"

# The copy lies in the cache, not in /tmp, which may forbid device files.
root=$(mktemp -d "$cache/root.XXXXXX")
# Nothing is mounted below the copy once the namespace is gone;
# --one-file-system keeps rm inside it all the same.
trap 'rm -rf --one-file-system "$root"' EXIT
tar -C "$root" -xf "$root_tar"
cp -a "$archives/." "$root/var/cache/apt/archives/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
status=0
ZAVRIN_ROOT_IN_NAMESPACE=$root unshare --mount --propagation private -- \
  bash "$0" "$checkout" "$build" --in-root "$cache" "$deb" || status=$?
# What apt fetched goes back to the cache for the next run.
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n {} "$archives/" \;
# Through sudo, the cache stays the caller's.
[[ -z "${SUDO_UID:-}" ]] || chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$root_tar" "$archives" "$cache/lock"
exit "$status"
