#!/usr/bin/env bash
# Runs zavrin (Linux) and zavrin.exe (under wine) on the same generated
# workspace and fails unless they agree: the same report (file-system paths
# aside, which use "\" on Windows), the same settings file, the same merged
# files byte for byte and the same messages.
#   scripts/windows/cross_check.sh LINUX_BIN WINDOWS_BIN
# LINUX_BIN holds zavrin and gen_workspace, WINDOWS_BIN zavrin.exe. The
# workspace lies in a folder whose name holds Korean text and a blank, and
# one mod's name holds both too; that mod spells one path in other letter
# cases.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
# shellcheck source=scripts/windows/wine-env.sh
. "$here/wine-env.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zavrin-cross-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/작업 공간"
"$linux_bin/gen_workspace" "$root" --size small >/dev/null
# A mod named with a blank and Korean text, in its folder and in the list.
mv "$root/manager/files/M05_QoL" "$root/manager/files/M05 편의 개선"
sed -i 's/= M05_QoL\r$/= M05 편의 개선\r/' "$root/manager/config/config.ini"
grep -q 'M05 편의 개선' "$root/manager/config/config.ini" || { echo "cross-check: the mod list changed its form" >&2; exit 1; }
# The same mod spells one path in other letter cases than the original and
# the other mods do: both systems take it as one path, merged under the
# original's spelling.
spelt="$root/manager/files/M05 편의 개선/Data"
[[ -f "$spelt/monsters/monsters_02.json" ]] || { echo "cross-check: the workspace changed its form" >&2; exit 1; }
mkdir "$spelt/Monsters"
mv "$spelt/monsters/monsters_02.json" "$spelt/Monsters/MONSTERS_02.json"
rmdir "$spelt/monsters"
# Both runs take their folders from the command line, relative to the
# working directory, so that their calls are the same words.
rm -f "$root/paths_config.ini"
cp -a "$root" "$work/linux"
cp -a "$root" "$work/windows"

folders=(--origin game/Data --utility manager)
run() {
  local side=$1 step=$2
  shift 2
  local status=0
  if [[ $side == linux ]]; then
    (cd "$work/linux" && "$linux_bin/zavrin" "$@") >"$work/$side-$step.out" 2>"$work/$side-$step.err" || status=$?
  else
    (cd "$work/windows" && wine "$windows_bin/zavrin.exe" "$@") \
      >"$work/$side-$step.out" 2>"$work/$side-$step.err" || status=$?
  fi
  echo "$status" >"$work/$side-$step.status"
}
for side in linux windows; do
  run "$side" analyze analyze "${folders[@]}" --report report.json
  run "$side" merge merge "${folders[@]}" --save out --report merge-report.json
done

failed=0
same() {
  local what=$1 a=$2 b=$3
  if ! cmp -s "$a" "$b"; then
    echo "cross-check: $what differs between Linux and Windows:" >&2
    diff <(cat -A "$a") <(cat -A "$b") | head -n 20 >&2 || true
    failed=1
  fi
}
# "\" of Windows paths, as JSON writes it ("\\") and as messages do.
unwindows() { sed -e 's/\\\\/\//g' -e 's/\\/\//g' -e 's/Z:\//\//g' "$1" >"$1.generic"; }
for step in analyze merge; do
  same "the exit status of $step" "$work/linux-$step.status" "$work/windows-$step.status"
  for stream in out err; do
    unwindows "$work/linux-$step.$stream"
    unwindows "$work/windows-$step.$stream"
    same "the standard $stream of $step" "$work/linux-$step.$stream.generic" "$work/windows-$step.$stream.generic"
  done
done
for report in report.json merge-report.json; do
  unwindows "$work/linux/$report"
  unwindows "$work/windows/$report"
  same "$report" "$work/linux/$report.generic" "$work/windows/$report.generic"
done
same "merge_settings.json" "$work/linux/merge_settings.json" "$work/windows/merge_settings.json"
# The merge record holds the moment of its merge and the paths it read in
# the system's separators; everything else of it must agree.
record=.zavrin-merge-record
if ! diff -r -x "$record" "$work/linux/out" "$work/windows/out" >"$work/out.diff"; then
  echo "cross-check: the merged files differ:" >&2
  head -n 20 "$work/out.diff" >&2
  failed=1
fi
if [[ -f $work/linux/out/$record && -f $work/windows/out/$record ]]; then
  for side in linux windows; do
    sed -E 's/^(    "time": )"[^"]*"/\1""/' "$work/$side/out/$record" >"$work/$side-record"
    unwindows "$work/$side-record"
  done
  same "the merge record" "$work/linux-record.generic" "$work/windows-record.generic"
else
  echo "cross-check: a merge left no merge record" >&2
  failed=1
fi
if ! grep -q 'Monsters/MONSTERS_02.json' "$work/linux-merge.err"; then
  echo "cross-check: the path spelt in other letter cases was not named as one path" >&2
  failed=1
fi
merged=$(find "$work/linux/out" -type f ! -name "$record" | wc -l)
if [[ $merged -eq 0 ]]; then
  echo "cross-check: the merge wrote nothing, so nothing was compared" >&2
  failed=1
fi
[[ $failed -eq 0 ]] || exit 1
echo "cross-check: analyze and merge agree ($merged merged files, the merge record, the report, the settings file, the messages)"
