#!/usr/bin/env bash
# Writes a small demo workspace into DIR (default: build/demo) and prints
# the working directory to start the window in:
#   DIR/원본 Data/...            the game's original data tables
#   DIR/모드 유틸리티/config/config.ini, DIR/모드 유틸리티/files/<mod>/...
#   DIR/work/paths_config.ini    pointing at the two folders and DIR/병합 결과
# The mods' changes show every status, change kind and colour of the tree.
#
#   scripts/make_demo.sh [DIR] [--fresh]
#
# A demo that is there already is kept as it is, with the folders and the
# selections the window saved in DIR/work, and its working directory is
# printed; --fresh deletes it and writes a new one.
set -euo pipefail
dir=build/demo fresh=0
for arg in "$@"; do
  case $arg in
    --fresh) fresh=1 ;;
    -*)
      echo "usage: scripts/make_demo.sh [DIR] [--fresh]" >&2
      exit 2
      ;;
    *) dir=$arg ;;
  esac
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The paths file is written last, so its presence means a complete demo.
if [[ $fresh -eq 0 && -f "$dir/work/paths_config.ini" ]]; then
  printf '%s\n' "$dir/work"
  exit 0
fi
rm -rf "$dir/원본 Data" "$dir/모드 유틸리티" "$dir/work" "$dir/병합 결과"

origin="$dir/원본 Data"
utility="$dir/모드 유틸리티"
mods="$utility/files"
mkdir -p "$origin/tables" "$utility/config" "$dir/work"

put() {  # put FILE TEXT
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1"
}

put "$origin/tables/items.json" '{
    "sword": {"name": "롱소드", "damage": 10, "price": 120, "zhCN": "长剑"},
    "shield": {"name": "둥근 방패", "armor": 5, "price": 80},
    "potions": [
        {"id": "hp_small", "heal": 20},
        {"id": "hp_large", "heal": 60}
    ]
}'
put "$origin/tables/skills.json" '{
    "fireball": {"mana": 12, "damage": 30, "tags": ["fire", "ranged"]},
    "heal": {"mana": 8, "amount": 25}
}'
put "$origin/tables/quests.json" '{"intro": {"reward": 100, "title": "첫 걸음"}}'
put "$origin/tables/monsters.json" '{"slime": {"hp": 15, "aggressive": false}, "wolf": {"hp": 40, "aggressive": true}}'

# 1. changes and additions; a new table of its own
put "$mods/더 강한 무기/Data/tables/items.json" '{
    // hand-edited: comments and trailing commas are fine
    "sword": {"name": "롱소드 +1", "damage": 14, "price": 120},
    "shield": {"name": "둥근 방패", "armor": 5, "price": 80},
    "axe": {"name": "전투 도끼 🪓", "damage": 18, "price": 200},
    "potions": [
        {"id": "hp_small", "heal": 25},
        {"id": "hp_large", "heal": 60},
    ]
}'
put "$mods/더 강한 무기/Data/tables/weapons_extra.json" '[{"id": "dagger", "damage": 6}]'

# 2. deletions and changes over the first mod; an emoji beyond the BMP in
#    the mod's name, as real mod names have them
put "$mods/Skill Rework 🔥/tables/skills.json" '{
    "fireball": {"mana": 10, "damage": 30, "tags": ["fire", "ranged", "aoe"]}
}'
put "$mods/Skill Rework 🔥/tables/items.json" '{
    "sword": {"name": "롱소드 +1", "damage": 16, "price": 120},
    "shield": {"name": "둥근 방패", "armor": 5, "price": 80},
    "potions": [{"id": "hp_small", "heal": 25}, {"id": "hp_large", "heal": 60}]
}'

# 3. an unchanged copy, a boolean flip and an unreadable file
put "$mods/Monster Pack/tables/monsters.json" '{"slime": {"hp": 15, "aggressive": true}, "wolf": {"hp": 40, "aggressive": true}}'
put "$mods/Monster Pack/tables/skills.json" '{
    "fireball": {"mana": 12, "damage": 30, "tags": ["fire", "ranged"]},
    "heal": {"mana": 8, "amount": 25}
}'
put "$mods/Monster Pack/tables/quests.json" '{"intro": {"reward": 100, "title": "첫 걸음"}}'
put "$mods/Monster Pack/tables/broken.json" '{"boss": {"hp": '

printf '[order]\r\n0 = 더 강한 무기\r\n1 = Skill Rework 🔥\r\n2 = Monster Pack\r\n[flag]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n' \
  >"$utility/config/config.ini"
printf '[LAST_PATHS]\r\norigin = %s\r\nutility = %s\r\nsave = %s\r\n\r\n' "$origin" "$utility" "$dir/병합 결과" \
  >"$dir/work/paths_config.ini"
printf '%s\n' "$dir/work"
