#!/usr/bin/env bash
# Four generated workspaces side by side in one, for measuring how the
# analysis grows with the workspace: each seed's tables in a folder of
# their own below the original folder and below each of its mods (so no
# path is shared between seeds), the mods renamed NAME_sK, the mod lists
# joined in seed order.
#
#   bench/four_workspaces.sh GEN_WORKSPACE OUT [--size small|large]
#
# e.g. bench/four_workspaces.sh build/release/bin/gen_workspace /tmp/ws4 and
# then `zavrin analyze --jobs 1 --no-save-settings` in /tmp/ws4 against the
# same in a workspace of seed 1 alone.
set -euo pipefail
gen=$1; out=$2; size=large
[[ ${3:-} == --size ]] && size=$4
rm -rf "$out"; mkdir -p "$out/game/Data" "$out/manager/files" "$out/manager/config" "$out/out"
order="[order]"; flag="[flag]"; n=0
for k in 1 2 3 4; do
  w=$out.seed$k; rm -rf "$w"; "$gen" "$w" --size "$size" --seed $k >/dev/null
  mv "$w/game/Data" "$out/game/Data/s$k"
  # Each mod keeps its flag: position -> flag of the seed's own list.
  declare -A flags=()
  while IFS= read -r line; do
    case "$line" in *" = "*) flags[${line%% = *}]=${line#* = } ;; esac
  done < <(sed -n '/^\[flag\]/,/^\[/p' "$w/manager/config/config.ini" | tr -d '\r')
  while IFS= read -r line; do
    case "$line" in *" = "*) ;; *) continue ;; esac
    mod=${line#* = }
    position=${line%% = *}
    [ -d "$w/manager/files/$mod" ] || continue
    dest="$out/manager/files/${mod}_s$k/Data/s$k"; mkdir -p "$dest"
    src="$w/manager/files/$mod"
    for d in Data data DATA; do [ -d "$src/$d" ] && { src="$src/$d"; break; }; done
    find "$src" -mindepth 1 -maxdepth 1 -exec mv -t "$dest" {} +
    order="$order"$'\r\n'"$n = ${mod}_s$k"; flag="$flag"$'\r\n'"$n = ${flags[$position]:-0}"; n=$((n+1))
  done < <(sed -n '/^\[order\]/,/^\[/p' "$w/manager/config/config.ini" | tr -d '\r')
  rm -rf "$w"
  unset flags
done
printf '%s\r\n%s\r\n' "$order" "$flag" > "$out/manager/config/config.ini"
printf '[LAST_PATHS]\norigin = %s\nutility = %s\nsave = %s\n' "$out/game/Data" "$out/manager" "$out/out" > "$out/paths_config.ini"
