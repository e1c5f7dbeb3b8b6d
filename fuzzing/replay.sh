#!/usr/bin/env bash
# Runs a fuzz target once on every file below the given folders (a missing
# folder is skipped): the committed seeds and the inputs of past findings,
# and, where the target takes them, the seeds from the shared conformance
# suite, read from where it lies. Any crash, leak, sanitizer report, broken
# property or input slower than the timeout fails it. Used by CTest in the
# fuzz build.
#
#   fuzzing/replay.sh TARGET [--suite SUITE_DIR] [--suite-pairs SUITE_DIR] DIR...
#
#   --suite        every JSON file of the suite is an input
#   --suite-pairs  every pair of its valid documents is an input (suite_pairs.sh)
#
# When SUITE_DIR is missing, everything else is replayed and the run ends
# with status 77, which CTest reports as skipped, with the reason.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=$1
shift

scratch=$(mktemp -d)
log=$scratch/log
trap 'rm -rf "$scratch"' EXIT

inputs=()
# add_files DIR [FIND_TEST...]: every file below DIR, in name order.
add_files() {
  local dir=$1 file
  shift
  while IFS= read -r -d '' file; do
    inputs+=("$file")
  done < <(find "$dir" -type f "$@" -print0 | LC_ALL=C sort -z)
}

suite_inputs=0
missing_suite=""
dirs=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --suite | --suite-pairs)
      if [[ ! -d $2 ]]; then
        missing_suite=$2
      else
        before=${#inputs[@]}
        if [[ $1 == --suite ]]; then
          add_files "$2" -name '*.json'
        else
          "$here/suite_pairs.sh" "$2" "$scratch/pairs"
          add_files "$scratch/pairs"
        fi
        suite_inputs=$((suite_inputs + ${#inputs[@]} - before))
      fi
      shift 2
      ;;
    *)
      dirs+=("$1")
      shift
      ;;
  esac
done
for dir in "${dirs[@]}"; do
  [[ -d $dir ]] && add_files "$dir" ! -name 'README*'
done
if [[ ${#inputs[@]} -eq 0 ]]; then
  echo "replay: no inputs in ${dirs[*]}" >&2
  exit 1
fi

# Given files rather than folders, libFuzzer runs each once and exits: it
# neither mutates nor writes anything.
if ! "$target" -timeout=30 -rss_limit_mb=4096 "${inputs[@]}" >"$log" 2>&1; then
  tail -n 80 "$log"
  echo "replay: $(basename "$target") failed on an input above" >&2
  exit 1
fi
echo "replay: $(basename "$target"): ${#inputs[@]} inputs ($suite_inputs from the conformance suite), no findings"
if [[ -n $missing_suite ]]; then
  echo "replay: the conformance suite's seeds were skipped: $missing_suite not found"
  exit 77
fi
