#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` of a built checkout, into a prefix whose
# name holds the characters a desktop entry has to escape: the files it puts
# there, the desktop entry to the byte, the manual page against zavrin's own
# help, and the window started as the desktop entry starts it.
#   install_test.sh CHECKOUT BUILD_DIR   (needs DISPLAY)
set -euo pipefail
checkout=$1 build=$2
. "$checkout/tests/scripts/installed_window.sh"
[[ -n "${DISPLAY:-}" ]] || { echo "SKIPPED: no X display (DISPLAY is not set)"; exit 77; }

# desktop_escape TEXT: TEXT as it stands inside the quoted argument of an
# Exec line: a backslash before " ` $ and \, every backslash then doubled as
# the entry's string escapes it, and % doubled.
desktop_escape() {
  local text=$1 quoted="" i char
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    case $char in '"' | '`' | '$' | '\') quoted+="\\$char" ;; *) quoted+=$char ;; esac
  done
  quoted=${quoted//\\/\\\\}
  printf '%s' "${quoted//%/%%}"
}

# Spelled without symbolic links: the window's working folder is compared
# with paths below it, and the kernel names that folder without them.
scratch=$(cd "$(mktemp -d)" && pwd -P)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
prefix="$scratch/pre fix \$HOME \"q\" %u 플레이어"
cmake --install "$build" --prefix "$prefix" >/dev/null

# What is installed, and nothing else.
expected_files="bin/ZavrinJSONAnalyzer
bin/zavrin
libexec/zavrin/zavrin-window
share/applications/ZavrinJSONAnalyzer.desktop
share/doc/zavrin/README.md
share/doc/zavrin/copyright
share/icons/hicolor/64x64/apps/ZavrinJSONAnalyzer.png
share/man/man1/ZavrinJSONAnalyzer.1
share/man/man1/zavrin.1
share/zavrin/ZavrinJSONAnalyzer.png"
actual_files=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual_files" == "$expected_files" ]] || fail "installed files differ:
$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"
for program in bin/zavrin bin/ZavrinJSONAnalyzer libexec/zavrin/zavrin-window; do
  [[ -x "$prefix/$program" ]] || fail "$program is not executable"
done
cmp -s "$checkout/README.md" "$prefix/share/doc/zavrin/README.md" || fail "the installed README differs"
grep -q '^Copyright: ' "$prefix/share/doc/zavrin/copyright" || fail "the copyright file names no holder"

# The desktop entry: the launcher's absolute path as one quoted argument,
# " $ and \ escaped, % doubled, and the string's own \ doubled once more.
expected_entry="[Desktop Entry]
Type=Application
Version=1.5
Name=Zavrin JSON Analyzer
Name[ko]=Zavrin JSON 분석기
GenericName=Mod data merger
GenericName[ko]=모드 데이터 병합기
Comment=Analyse and merge the JSON data tables that game mods change
Comment[ko]=게임 모드가 바꾸는 JSON 데이터 테이블을 분석하고 병합합니다
Exec=\"$(desktop_escape "$scratch")/pre fix \\\\\$HOME \\\\\"q\\\\\" %%u 플레이어/libexec/zavrin/zavrin-window\"
Keywords=mod;JSON;merge;diff;game;
Keywords[ko]=모드;병합;비교;게임;JSON;
Icon=ZavrinJSONAnalyzer
Terminal=false
Categories=Game;Utility;
StartupWMClass=ZavrinJSONAnalyzer"
entry=$prefix/share/applications/ZavrinJSONAnalyzer.desktop
cmp -s <(printf '%s\n' "$expected_entry") "$entry" || fail "the desktop entry differs:
$(diff <(printf '%s\n' "$expected_entry") "$entry" || true)"
launcher=$(desktop_exec "$entry")
[[ "$launcher" == "$prefix/libexec/zavrin/zavrin-window" ]] || fail "the desktop entry's Exec reads as '$launcher'"

# The manual pages: groff, with every warning on, has nothing to say about
# them as a UTF-8 terminal shows them, and zavrin's names every command
# zavrin lists and every option each command's help lists. groff itself,
# not man, which runs it in a sandbox and with settings of its own; the
# page on standard input, as preconv would hand the prefix's name to troff.
for page in zavrin.1 ZavrinJSONAnalyzer.1; do
  man_warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -k -ww -z <"$prefix/share/man/man1/$page" 2>&1) ||
    fail "groff failed on $page: $man_warnings"
  [[ -z "$man_warnings" ]] || fail "groff warns about $page: $man_warnings"
done
page=$prefix/share/man/man1/zavrin.1
commands=$("$prefix/bin/zavrin" --help | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')
[[ $(wc -l <<<"$commands") -ge 4 ]] || fail "zavrin --help lists too few commands: $commands"
for command in $commands; do
  grep -q "^\.SS \"$command " "$page" || fail "zavrin.1 has no section for '$command'"
  sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p' "$page" | grep -q "^\.B zavrin $command\$" ||
    fail "zavrin.1's exit status names no '$command'"
  for option in $("$prefix/bin/zavrin" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "zavrin.1 does not name '$command $option'"
  done
done

# The window, started as the desktop entry starts it: in XDG_DATA_HOME/zavrin
# (made private), or in ~/.local/share/zavrin when XDG_DATA_HOME is unset or
# relative, with the icon it finds in the installed share folder.
#   case | XDG_DATA_HOME | HOME | the window's folder
cases=(
  "data home|$scratch/data home||$scratch/data home/zavrin"
  "unset|-|$scratch/home a|$scratch/home a/.local/share/zavrin"
  "relative|relative/data|$scratch/home b|$scratch/home b/.local/share/zavrin"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name data_home home folder <<<"$row"
  environment=(env -u XDG_DATA_HOME HOME="${home:-$scratch/unused home}")
  [[ $data_home == - ]] || environment+=(XDG_DATA_HOME="$data_home")
  (cd "$scratch" && exec "${environment[@]}" "$launcher") &
  pid=$!
  pids+=("$pid")
  window=$(wait_for_program_window "$pid")
  check_program_window "$window"
  [[ "$(readlink "/proc/$pid/cwd")" == "$folder" ]] ||
    fail "$name: the window works in '$(readlink "/proc/$pid/cwd")', not '$folder'"
  [[ "$(stat -c %a "$folder")" == 700 ]] || fail "$name: $folder is not private to the player"
  stop_program "$pid"
done
[[ ! -e "$scratch/relative" ]] || fail "a relative XDG_DATA_HOME was used"
echo "installed into a prefix with a space, \$, quotes, % and Korean; the window opened in all ${#cases[@]} folders"
