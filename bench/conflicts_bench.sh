#!/usr/bin/env bash
# What finding conflicts costs the analysis: `zavrin analyze` of a build
# without the conflict index (BEFORE_BIN) and of this one (AFTER_BIN) on one
# generated workspace, taking turns, each run pinned to one core; then
# `zavrin conflicts` of this build, which also works out every winner.
#
#   bench/conflicts_bench.sh BEFORE_BIN AFTER_BIN [--size small|large] [--seed N]
#                            [--core N] [--runs N] [--keep]
#
# AFTER_BIN holds zavrin and gen_workspace, BEFORE_BIN zavrin (a Release
# build of each; see bench/workspace_bench.sh). Target: the analysis with
# conflict finding costs at most 1.10x the analysis without.
set -euo pipefail

size=large seed=1 core=5 runs=5 keep=0
dirs=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --core) core="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "usage: $0 BEFORE_BIN AFTER_BIN [--size small|large] [--seed N] [--core N] [--runs N] [--keep]" >&2; exit 2 ;;
    *) dirs+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
if [[ ${#dirs[@]} -ne 2 ]]; then
  echo "usage: $0 BEFORE_BIN AFTER_BIN [--size small|large] [--seed N] [--core N] [--runs N] [--keep]" >&2
  exit 2
fi
before="${dirs[0]}" after="${dirs[1]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrin-conflicts-bench.XXXXXX")"
if [[ $keep -eq 0 ]]; then trap 'rm -rf "$work"' EXIT; else echo "workspace kept in $work"; fi
echo "generating the $size workspace (seed $seed) ..."
"$after/gen_workspace" "$work/ws" --size "$size" --seed "$seed" >/dev/null
cd "$work/ws"
cat game/Data/*/*.json manager/files/*/*/*.json manager/files/*/*/*/*.json >/dev/null 2>&1 || true

# seconds COMMAND...: the wall time and the processor time (user and
# system) of one run on the chosen core, "WALL CPU" (exit 1 is `zavrin
# conflicts` finding some). On a busy machine the processor time is the
# steadier of the two.
seconds() {
  local status=0
  /usr/bin/time -f "%e %U %S" -o "$work/time" taskset -c "$core" "$@" >/dev/null 2>"$work/err" || status=$?
  if [[ $status -gt 1 ]]; then cat "$work/err" >&2; return 1; fi
  tail -n 1 "$work/time" | awk '{ printf "%.3f %.3f", $1, $2 + $3 }'
}
# median FIELD < FILE
median() { awk -v f="$1" '{ print $f }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/before" && : >"$work/after" && : >"$work/conflicts"
for ((i = 1; i <= runs; i++)); do
  seconds "$before/zavrin" analyze --no-save-settings >>"$work/before" && echo >>"$work/before"
  seconds "$after/zavrin" analyze --no-save-settings >>"$work/after" && echo >>"$work/after"
  seconds "$after/zavrin" conflicts --no-save-settings >>"$work/conflicts" && echo >>"$work/conflicts"
done
summary=$(tail -n 1 "$work/err")

echo "core $core, $runs runs each, medians (wall / processor seconds):"
for step in before after conflicts; do
  printf -v "wall_$step" '%s' "$(median 1 <"$work/$step")"
  printf -v "cpu_$step" '%s' "$(median 2 <"$work/$step")"
done
echo "  analyze without the conflict index: $wall_before / $cpu_before"
echo "  analyze with it:                    $wall_after / $cpu_after"
echo "  conflicts (analysis and winners):   $wall_conflicts / $cpu_conflicts"
echo "  $summary"
awk -v wa="$wall_after" -v wb="$wall_before" -v ca="$cpu_after" -v cb="$cpu_before" -v cc="$cpu_conflicts" 'BEGIN {
  printf "analysis with / without conflict finding: %.3fx wall, %.3fx processor (target <= 1.10)\n", wa / wb, ca / cb
  printf "conflicts / analysis without: %.3fx processor\n", cc / cb }'
