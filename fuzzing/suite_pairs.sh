#!/usr/bin/env bash
# Writes the diff seeds made from the conformance suite into OUT_DIR: its
# valid parsing cases (y_*.json) in name order, taken two at a time as base
# and mod, joined by the byte 0xFF that fuzz_diff_merge splits at. Each
# pair is named after its first file: suite_<name without .json>.
#
#   fuzzing/suite_pairs.sh SUITE_DIR OUT_DIR
#
# SUITE_DIR is the suite's folder (JSONTestSuite); OUT_DIR is created.
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: fuzzing/suite_pairs.sh SUITE_DIR OUT_DIR" >&2
  exit 2
fi
suite=$1/test_parsing
out=$2
[[ -d $suite ]] || { echo "suite_pairs: $suite not found" >&2; exit 1; }
mkdir -p "$out"
# The same order in every locale.
mapfile -t valid < <(find "$suite" -maxdepth 1 -type f -name 'y_*.json' | LC_ALL=C sort)
for ((i = 0; i + 1 < ${#valid[@]}; i += 2)); do
  { cat "${valid[i]}"; printf '\xff'; cat "${valid[i + 1]}"; } >"$out/suite_$(basename "${valid[i]}" .json)"
done
