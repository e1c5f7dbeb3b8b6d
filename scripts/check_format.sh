#!/usr/bin/env bash
# Fails when a C++ source file of the checkout is not laid out as
# .clang-format says. The formatter is pinned to clang-format 14 (Debian's
# clang-format-14): other versions lay out some constructs differently, so
# a file formatted by another version may fail here.
#
#   scripts/check_format.sh          list the files that differ, exit 1 if any
#   scripts/check_format.sh --fix    reformat them in place
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "check_format: $formatter is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  "$formatter" -i "${sources[@]}"
  exit 0
fi
unformatted=()
for source in "${sources[@]}"; do
  [[ -f "$source" ]] || continue
  if ! "$formatter" "$source" | cmp -s - "$source"; then
    unformatted+=("$source")
  fi
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "check_format: not laid out as .clang-format says (fix: scripts/check_format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check_format: ${#sources[@]} files laid out as .clang-format says"
