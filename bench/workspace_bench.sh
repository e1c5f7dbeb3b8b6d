#!/usr/bin/env bash
# End-to-end benchmark of `zavrin analyze` and `zavrin merge` on a generated
# workspace (about 200 MB of JSON by default), next to the yardstick of
# reading and parsing every file the analysis reads once (parse_all),
# measured in the same run.
#
#   bench/workspace_bench.sh [BIN_DIR] [--size small|large] [--seed N] [--jobs N] [--keep]
#
# The analysis and the merge run with --jobs 1 and with --jobs N (default
# 4), side by side; pin the whole script to the cores it may use, e.g.
#   taskset -c 4-7 bench/workspace_bench.sh --jobs 4
#
# BIN_DIR holds zavrin, gen_workspace and parse_all (default: build/release/bin
# after building them there; build them with
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   ninja -C build/release zavrin gen_workspace parse_all).
# The workspace goes into a temporary folder, removed at the end unless
# --keep is given.
#
# Wall time and peak memory come from /usr/bin/time -v (Debian package
# "time"). Targets: the analysis costs at most 3x the yardstick's wall time;
# its peak memory is at most 6x the bytes of all files read. With N threads:
# the analysis at least 2.5x as fast as with one (1.8x on two cores), its
# peak memory at most 1.5x the bytes read, the merge at most 1.3x the
# analysis.
set -euo pipefail

bin_dir=""
size=large
seed=1
jobs=4
keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "usage: $0 [BIN_DIR] [--size small|large] [--seed N] [--jobs N] [--keep]" >&2; exit 2 ;;
    *) bin_dir="$1"; shift ;;
  esac
done
if [[ -z "$bin_dir" ]]; then
  bin_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/release/bin"
fi
bin_dir="$(cd "$bin_dir" && pwd)"
for program in zavrin gen_workspace parse_all; do
  if [[ ! -x "$bin_dir/$program" ]]; then
    echo "$0: $bin_dir/$program is missing; build it first (see the top of this script)" >&2
    exit 1
  fi
done
if [[ ! -x /usr/bin/time ]]; then
  echo "$0: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrin-ws-bench.XXXXXX")"
if [[ $keep -eq 0 ]]; then
  trap 'rm -rf "$work"' EXIT
else
  echo "workspace kept in $work"
fi
ws="$work/ws"

echo "generating the $size workspace (seed $seed) ..."
"$bin_dir/gen_workspace" "$ws" --size "$size" --seed "$seed"
cd "$ws"

# measure NAME COMMAND...: runs the command under /usr/bin/time -v and sets
# wall_<NAME> (seconds) and rss_<NAME> (kilobytes).
measure() {
  local name="$1"
  shift
  if ! /usr/bin/time -v -o "$work/time.$name" "$@" >"$work/out.$name" 2>"$work/err.$name"; then
    echo "$name failed:" >&2
    cat "$work/err.$name" >&2
    exit 1
  fi
  local elapsed
  elapsed="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.$name")"
  printf -v "wall_$name" '%s' "$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$elapsed")"
  printf -v "rss_$name" '%s' "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.$name")"
}

# Warm the page cache once, so that no step pays for the first disk read.
cat game/Data/*/*.json manager/files/*/*/*.json manager/files/*/*/*/*.json >/dev/null 2>&1 || true

measure parse "$bin_dir/parse_all" game/Data manager
read -r parsed_files _ parsed_bytes _ < "$work/out.parse"
# Each run starts from the same state: no settings file (which an earlier
# run would leave for the next one to read and merge into) and no merged
# files.
fresh() { rm -rf out merge_settings.json; }
fresh; measure analyze "$bin_dir/zavrin" analyze --jobs 1
fresh; measure merge "$bin_dir/zavrin" merge --apply-deletions --clean --jobs 1
fresh; measure analyze_jobs "$bin_dir/zavrin" analyze --jobs "$jobs"
fresh; measure merge_jobs "$bin_dir/zavrin" merge --apply-deletions --clean --jobs "$jobs"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo
echo "files read: $parsed_files, $(mb "$parsed_bytes") MB"
printf '%-24s %10s %12s %14s %14s\n' step "wall (s)" "peak (MB)" "x yardstick" "peak / bytes"
for step in parse analyze merge analyze_jobs merge_jobs; do
  wall_var="wall_$step"
  rss_var="rss_$step"
  printf '%-24s %10s %12s %14s %14s\n' "$step" "${!wall_var}" "$(mb $((${!rss_var} * 1024)))" \
    "$(ratio "${!wall_var}" "$wall_parse")" "$(ratio $((${!rss_var} * 1024)) "$parsed_bytes")"
done
echo
echo "analysis vs yardstick: $(ratio "$wall_analyze" "$wall_parse")x (target <= 3)"
echo "analysis peak memory / bytes read: $(ratio $((rss_analyze * 1024)) "$parsed_bytes")x (target <= 6)"
echo "merge peak memory / bytes read: $(ratio $((rss_merge * 1024)) "$parsed_bytes")x"
echo "analysis --jobs 1 / --jobs $jobs: $(ratio "$wall_analyze" "$wall_analyze_jobs")x (target >= 2.5, >= 1.8 on 2 cores)"
echo "analysis --jobs $jobs peak memory / bytes read: $(ratio $((rss_analyze_jobs * 1024)) "$parsed_bytes")x (target <= 1.5)"
echo "merge / analysis, --jobs 1: $(ratio "$wall_merge" "$wall_analyze")x; --jobs $jobs: $(ratio "$wall_merge_jobs" "$wall_analyze_jobs")x (target <= 1.3)"
echo "zavrin analyze: $(tail -n 1 "$work/err.analyze")"
echo "zavrin merge: $(tail -n 1 "$work/err.merge")"
