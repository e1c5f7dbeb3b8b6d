#!/usr/bin/env bash
# Runs zavrin under Valgrind's memcheck on a small workspace: analyze, merge
# (twice: into an empty save folder with deletions applied, then over it),
# diff and format. Any invalid access, use of an uninitialised value or leak
# fails the script, as does a command that does not end as it should.
#
#   scripts/memcheck.sh              a tiny hand-made workspace (seconds)
#   scripts/memcheck.sh --generated  bench's generated small workspace (4 MB, a minute)
#
# Builds zavrin in build/memcheck (g++, RelWithDebInfo, without the window)
# and works in build/memcheck/workspace; Valgrind's reports are kept in
# build/memcheck/logs. Exit status: 0 clean, 1 an error, 2 wrong call.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

generated=0
case ${1-} in
  "") ;;
  --generated) generated=1 ;;
  *)
    sed -n '7,8p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac

build=$root/build/memcheck
logs=$build/logs
workspace=$build/workspace
mkdir -p "$logs"
rm -f "$logs"/*.log

bench=OFF
[[ $generated -eq 1 ]] && bench=ON
cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVRIN_HEADLESS_ONLY=ON \
  -DZAVRIN_FREE_AT_EXIT=ON -DZAVRIN_BUILD_TESTS=OFF -DZAVRIN_BUILD_BENCH=$bench >"$logs/configure.txt"
targets=(zavrin)
[[ $generated -eq 1 ]] && targets+=(gen_workspace)
cmake --build "$build" --target "${targets[@]}" >"$logs/build.txt" 2>&1 || { tail -n 40 "$logs/build.txt"; exit 1; }
zavrin=$build/bin/zavrin

# A tiny workspace that still takes every road: an original folder with
# comments, trailing commas, localisation members and an empty array; a
# list with a Korean mod name, a mod without the Data folder, a mod whose
# copy cannot be read and a disabled mod; ADDs, CHANGEs and DELETEs.
make_tiny_workspace() {
  rm -rf "$workspace"
  local game=$workspace/game/Data manager=$workspace/manager
  mkdir -p "$game/local" "$manager/config" "$manager/files/모드 A/Data/local" "$manager/files/ModB" \
    "$manager/files/Broken/Data" "$manager/files/Off/Data" "$workspace/work"
  printf '%s' '// items of the game
{
    "version": 1,
    "Items": [
        {"id": 1, "name": "검", "cost": 10, "zhCN": "剑"},
        {"id": 2, "name": "방패", "cost": 20, "tags": ["melee", "rare"]},
        {"Key": "potion", "id": 3, "cost": 5.5},
    ],
    /* constants */
    "Config": {"cap": 99999999999999999999, "rate": NaN}
}' >"$game/items.json"
  printf '%s' '{"greeting": "안녕", "ruRU": "привет", "lines": ["a", "b", "c"]}' >"$game/local/strings.json"
  printf '%s' '[]' >"$game/list.json"
  printf '%s' '{
    "version": 2,
    "Items": [
        {"id": 1, "name": "검", "cost": 12},
        {"id": 2, "name": "방패", "cost": 20, "tags": ["melee"]},
        {"id": 4, "name": "활", "cost": 30}
    ],
    "Config": {"cap": 99999999999999999999, "rate": NaN, "new": true}
}' >"$manager/files/모드 A/Data/items.json"
  printf '%s' '{"greeting": "안녕하세요", "lines": ["a", "c"]}' >"$manager/files/모드 A/Data/local/strings.json"
  printf '%s' '[{"name": "first"}, {"name": "second"}]' >"$manager/files/모드 A/Data/list.json"
  printf '%s' '{"version": 3, "Items": [{"id": 4, "cost": 35}], "Extra": {"a": [1, 2]}}' >"$manager/files/ModB/items.json"
  printf '%s' '{"added": "by ModB"}' >"$manager/files/ModB/new_table.json"
  printf '%s' '{"version": 4, "Items": [' >"$manager/files/Broken/Data/items.json"
  printf '%s' '{"version": 5}' >"$manager/files/Off/Data/items.json"
  printf '[order]\r\n0 = 모드 A\r\n1 = ModB\r\n2 = Broken\r\n3 = Off\r\n\r\n[flag]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 0\r\n' \
    >"$manager/config/config.ini"
  printf '[LAST_PATHS]\r\norigin = %s\r\nutility = %s\r\nsave = %s\r\n\r\n' "$workspace/game/Data" "$manager" \
    "$workspace/work/out" >"$workspace/work/paths_config.ini"
}

make_generated_workspace() {
  rm -rf "$workspace"
  mkdir -p "$workspace"
  "$build/bin/gen_workspace" "$workspace" --size small >"$logs/gen_workspace.txt"
}

failures=0
# memcheck NAME EXPECTED_STATUS ARGS...: runs zavrin ARGS in the work folder
# under memcheck. Valgrind's own exit status for an error is set apart from
# zavrin's (1 means "changes found" for diff, "failed" for the runs).
memcheck() {
  local name=$1 expected=$2
  shift 2
  local log=$logs/$name.log status=0
  (cd "$work" && valgrind --tool=memcheck --error-exitcode=101 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
    --show-leak-kinds=definite,indirect,possible --track-origins=yes --log-file="$log" \
    "$zavrin" "$@" >"$logs/$name.out" 2>"$logs/$name.err") || status=$?
  local summary
  summary=$(grep -m1 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //' || true)
  if [[ $status -eq 101 ]] || ! grep -q 'ERROR SUMMARY: 0 errors' "$log"; then
    echo "memcheck: $name: $summary (see $log)"
    failures=$((failures + 1))
  elif [[ $status -ne $expected ]]; then
    echo "memcheck: $name: zavrin exited $status, not $expected (see $logs/$name.err)"
    failures=$((failures + 1))
  else
    echo "memcheck: $name: $summary"
  fi
}

if [[ $generated -eq 1 ]]; then
  make_generated_workspace
  work=$workspace
else
  make_tiny_workspace
  work=$workspace/work
fi
started=$SECONDS
memcheck analyze 0 analyze --report report.json
memcheck merge 0 merge --apply-deletions --clean --report -
memcheck merge-again 0 merge
if [[ $generated -eq 0 ]]; then
  memcheck diff 1 diff ../game/Data/items.json "../manager/files/모드 A/Data/items.json" --json
  memcheck format 0 format ../game/Data/items.json
  memcheck format-strict 0 format --strict merge_settings.json
  memcheck unreadable 2 diff ../game/Data/items.json ../manager/files/Broken/Data/items.json
  [[ -f $work/out/items.json && -f $work/out/new_table.json && -f $work/out/local/strings.json ]] ||
    { echo "memcheck: the merge did not write the merged files"; failures=$((failures + 1)); }
fi
echo "memcheck: $((SECONDS - started))s under Valgrind, $failures failed"
[[ $failures -eq 0 ]]
