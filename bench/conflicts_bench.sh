#!/usr/bin/env bash
# What finding conflicts costs next to the analysis, on one generated
# workspace, each run pinned to one core, the steps taking turns:
#   analyze     zavrin analyze
#   +finding    zavrin conflicts --path NONE: the analysis and the route
#               index of every path, no winner worked out (no file is NONE)
#   conflicts   zavrin conflicts: also every winner, merging each path
#               with conflicts in memory
#   before      zavrin analyze of another build (--before DIR), e.g. one
#               without the route segments the analysis now keeps
#
#   bench/conflicts_bench.sh [BIN_DIR] [--before DIR] [--size small|large]
#                            [--seed N] [--core N] [--runs N] [--keep]
#
# BIN_DIR holds zavrin and gen_workspace (default build/release/bin; see
# bench/workspace_bench.sh). Target: +finding costs at most 1.10x analyze.
set -euo pipefail

bin_dir="" before="" size=large seed=1 core=5 runs=5 keep=0
usage="usage: $0 [BIN_DIR] [--before DIR] [--size small|large] [--seed N] [--core N] [--runs N] [--keep]"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --before) before="$(cd "$2" && pwd)"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --core) core="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) bin_dir="$1"; shift ;;
  esac
done
[[ -n "$bin_dir" ]] || bin_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/release/bin"
bin_dir="$(cd "$bin_dir" && pwd)"
for program in zavrin gen_workspace; do
  [[ -x "$bin_dir/$program" ]] || { echo "$0: $bin_dir/$program is missing; build it first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrin-conflicts-bench.XXXXXX")"
if [[ $keep -eq 0 ]]; then trap 'rm -rf "$work"' EXIT; else echo "workspace kept in $work"; fi
echo "generating the $size workspace (seed $seed) ..."
"$bin_dir/gen_workspace" "$work/ws" --size "$size" --seed "$seed" >/dev/null
cd "$work/ws"
cat game/Data/*/*.json manager/files/*/*/*.json manager/files/*/*/*/*.json >/dev/null 2>&1 || true

# run STEP COMMAND...: appends "WALL CPU" (seconds; CPU is user + system,
# the steadier of the two on a busy machine) to $work/STEP. Exit 1 is
# `zavrin conflicts` finding some.
run() {
  local step="$1" status=0
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" taskset -c "$core" "$@" >/dev/null 2>"$work/err.$step" || status=$?
  if [[ $status -gt 1 ]]; then cat "$work/err.$step" >&2; exit 1; fi
  tail -n 1 "$work/time" | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' >>"$work/$step"
}
# median FIELD < FILE
median() { awk -v f="$1" '{ print $f }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

steps=(analyze finding conflicts)
[[ -n "$before" ]] && steps+=(before)
for ((i = 1; i <= runs; i++)); do
  run analyze "$bin_dir/zavrin" analyze --no-save-settings
  run finding "$bin_dir/zavrin" conflicts --no-save-settings --path "/no such file"
  run conflicts "$bin_dir/zavrin" conflicts --no-save-settings
  [[ -n "$before" ]] && run before "$before/zavrin" analyze --no-save-settings
done

echo "core $core, $runs runs of each step, medians in seconds (wall / processor):"
for step in "${steps[@]}"; do
  printf '  %-10s %8s / %8s\n' "$step" "$(median 1 <"$work/$step")" "$(median 2 <"$work/$step")"
done
echo "  $(tail -n 1 "$work/err.conflicts")"
a=$(median 2 <"$work/analyze") f=$(median 2 <"$work/finding") c=$(median 2 <"$work/conflicts")
awk -v a="$a" -v f="$f" -v c="$c" 'BEGIN {
  printf "analysis with conflict finding / analysis: %.3fx processor (target <= 1.10)\n", f / a
  printf "conflicts with every winner / analysis:    %.3fx processor\n", c / a }'
if [[ -n "$before" ]]; then
  awk -v a="$a" -v b="$(median 2 <"$work/before")" 'BEGIN { printf "analysis / analysis of the other build:      %.3fx processor\n", a / b }'
fi
