#!/usr/bin/env bash
# The window benchmark: bench/window_bench (see the top of window_bench.cc)
# on a private Xvfb, on a generated workspace of about 5,000 file rows.
#
#   bench/window_bench.sh [BIN_DIR] [--files N] [--runs N] [--keep]
#
# BIN_DIR holds window_bench and zavrin (default: build/release/bin after
# building them there; build them with
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   ninja -C build/release window_bench zavrin).
# Needs xvfb. Exit status 3 when a target is missed.
set -euo pipefail

bin_dir=""
args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --files|--runs) args+=("$1" "$2"); shift 2 ;;
    --keep) args+=("$1"); shift ;;
    -*) echo "usage: $0 [BIN_DIR] [--files N] [--runs N] [--keep]" >&2; exit 2 ;;
    *) bin_dir="$1"; shift ;;
  esac
done
if [[ -z "$bin_dir" ]]; then
  bin_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/release/bin"
fi
bin_dir="$(cd "$bin_dir" && pwd)"
for program in window_bench zavrin; do
  if [[ ! -x "$bin_dir/$program" ]]; then
    echo "$0: $bin_dir/$program is missing; build it first (see the top of this script)" >&2
    exit 1
  fi
done
if ! command -v Xvfb >/dev/null; then
  echo "$0: Xvfb is missing (apt-get install xvfb)" >&2
  exit 1
fi

# A display number nobody uses yet: no lock file and no socket for it.
display=""
for n in $(seq 140 199); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
    display=":$n"
    break
  fi
done
if [[ -z "$display" ]]; then
  echo "$0: no free X display number in :140 to :199" >&2
  exit 1
fi
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
# Wait for the server's socket rather than a fixed time.
for _ in $(seq 100); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.05
done

DISPLAY=$display "$bin_dir/window_bench" --zavrin "$bin_dir/zavrin" "${args[@]}"
