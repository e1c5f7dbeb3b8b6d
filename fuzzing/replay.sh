#!/usr/bin/env bash
# Runs a fuzz target once on every file below the given folders (a missing
# folder is skipped): the committed corpus and the inputs of past findings.
# Any crash, leak, sanitizer report, broken property or input slower than
# the timeout fails it. Used by CTest in the fuzz build.
#
#   fuzzing/replay.sh TARGET DIR...
set -euo pipefail
target=$1
shift

inputs=()
for dir in "$@"; do
  [[ -d $dir ]] || continue
  while IFS= read -r -d '' file; do
    inputs+=("$file")
  done < <(find "$dir" -type f ! -name 'README*' -print0 | sort -z)
done
if [[ ${#inputs[@]} -eq 0 ]]; then
  echo "replay: no inputs in $*" >&2
  exit 1
fi

# Given files rather than folders, libFuzzer runs each once and exits: it
# neither mutates nor writes anything.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$target" -timeout=30 -rss_limit_mb=4096 "${inputs[@]}" >"$log" 2>&1; then
  tail -n 80 "$log"
  echo "replay: $(basename "$target") failed on an input above" >&2
  exit 1
fi
echo "replay: $(basename "$target"): ${#inputs[@]} inputs, no findings"
