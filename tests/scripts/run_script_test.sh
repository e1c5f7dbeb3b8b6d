#!/usr/bin/env bash
# ./run on a copy of itself and of scripts/: without a display it must stop
# before installing or building anything; with one it asks the installer
# for its own list only, starts the window in the folder it was called from
# (the demo's working directory for --demo) and keeps the demo between
# calls; its standard output is the program's alone (the build's progress
# goes to standard error). Package queries, installs and builds go to
# stand-ins on PATH that log their calls; the "built" programs print where
# they were started.
#
#   tests/scripts/run_script_test.sh CHECKOUT
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # WHAT ACTUAL EXPECTED
  [[ "$2" == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

checkout=$scratch/checkout
caller=$scratch/caller
mkdir -p "$checkout/scripts" "$caller"
cp "$source_dir/run" "$checkout/"
cp "$source_dir/scripts/setup.sh" "$source_dir/scripts/make_demo.sh" "$checkout/scripts/"

bin=$scratch/bin
log=$scratch/calls.log
mkdir -p "$bin"
: >"$log"
# What a build leaves: a program that says who it is, where it runs and with
# which arguments.
cat >"$scratch/program" <<'PROGRAM'
#!/bin/sh
echo "$(basename "$0") in $(pwd):$*"
PROGRAM
chmod +x "$scratch/program"
cat >"$bin/cmake" <<STUB
#!/bin/sh
printf '%s\n' "cmake \$*" >>"$log"
if [ "\$1" = "--build" ]; then
  echo "[1/1] Linking CXX executable"
  mkdir -p "\$2/bin"
  cp "$scratch/program" "\$2/bin/ZavrinJSONAnalyzer"
  cp "$scratch/program" "\$2/bin/zavrin"
fi
STUB
# Every package asked about is installed, so nothing should be installed.
cat >"$bin/dpkg-query" <<STUB
#!/bin/sh
printf '%s\n' "dpkg-query \$*" >>"$log"
for word in "\$@"; do
  case \$word in -*) ;; *) echo "\$word ii " ;; esac
done
STUB
for tool in apt-get sudo; do
  printf '#!/bin/sh\nprintf "%%s\\n" "%s $*" >>"%s"\n' "$tool" "$log" >"$bin/$tool"
done
chmod +x "$bin"/*

# run_in DIR [VAR=VALUE...] -- ARGS...: ./run called from DIR with the
# stand-ins first on PATH; sets status, out and err.
run_in() {
  local dir=$1
  shift
  local -a env_args=()
  while [[ $1 != -- ]]; do
    env_args+=("$1")
    shift
  done
  shift
  status=0
  (cd "$dir" && env -u DISPLAY PATH="$bin:$PATH" "${env_args[@]}" "$checkout/run" "$@" \
    >"$scratch/out" 2>"$scratch/err") || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

# ---- without a display: the message, and nothing installed or built
run_in "$caller" -- 
expect_eq "no display: status" "$status" 1
expect_eq "no display: message" "$err" "run: no X display (DISPLAY is not set), so the window cannot open here.
run: zavrin, the command-line tool, does the same work without a display:
run:   ./run zavrin --help              builds it and lists its commands
run:   ./run zavrin analyze --report -  analyses the workspace of this folder"
expect_eq "no display: calls" "$(cat "$log")" ""
[[ ! -e $checkout/build ]] || fail "no display: something was built"
run_in "$caller" DISPLAY= -- --demo
expect_eq "empty DISPLAY: status" "$status" 1

# ---- wrong calls: nothing happens either
for args in "--fresh" "--bogus" "--demo --later"; do
  # shellcheck disable=SC2086
  run_in "$caller" DISPLAY=:0 -- $args
  expect_eq "'$args': status" "$status" 2
done
expect_eq "wrong calls: calls" "$(cat "$log")" ""

# ---- the window: its own packages only, started where ./run was called
run_in "$caller" DISPLAY=:0 --
expect_eq "window: status" "$status" 0
expect_eq "window: where it starts" "$out" "ZavrinJSONAnalyzer in $caller:"
query=$(grep '^dpkg-query' "$log" || true)
[[ $query == *" tk8.6-dev "* && $query == *" libicu-dev "* ]] || fail "window: its packages not asked for: $query"
for test_only in libgtest-dev xvfb clang-14 valgrind clang-format-14 libbenchmark-dev; do
  [[ $query != *" $test_only "* && $query != *" $test_only" ]] || fail "window: asks for $test_only"
done
grep -q '^apt-get\|^sudo' "$log" && fail "window: installed something although all was there"
grep -q '^cmake --build build/release' "$log" || fail "window: not built in build/release"
[[ ! -e $caller/paths_config.ini ]] || fail "window: wrote into the caller's folder itself"

# ---- the demo: made once, kept with its selections, made anew with --fresh
work=$checkout/build/demo/work
run_in "$caller" DISPLAY=:0 -- --demo
expect_eq "demo: where it starts" "$out" "ZavrinJSONAnalyzer in $work:"
[[ -f $work/paths_config.ini ]] || fail "demo: no paths file"
echo '{"kept": {}}' >"$work/merge_settings.json"
run_in "$caller" DISPLAY=:0 -- --demo
expect_eq "demo again: where it starts" "$out" "ZavrinJSONAnalyzer in $work:"
expect_eq "demo again: selections kept" "$(cat "$work/merge_settings.json" 2>/dev/null)" '{"kept": {}}'
run_in "$caller" DISPLAY=:0 -- --demo --fresh
expect_eq "fresh demo: status" "$status" 0
[[ ! -e $work/merge_settings.json && -f $work/paths_config.ini ]] || fail "fresh demo: not made anew"

# ---- zavrin: the command-line list only, no display needed, run where called
: >"$log"
run_in "$caller" -- zavrin diff a.json b.json
expect_eq "zavrin: status" "$status" 0
expect_eq "zavrin: where it runs" "$out" "zavrin in $caller:diff a.json b.json"
query=$(grep '^dpkg-query' "$log" || true)
[[ $query == *" libicu-dev "* || $query == *" libicu-dev" ]] || fail "zavrin: ICU not asked for: $query"
[[ $query != *tk8.6-dev* ]] || fail "zavrin: asks for Tk"
grep -q -- '-DZAVRIN_HEADLESS_ONLY=ON' "$log" || fail "zavrin: the build includes the window"

if [[ $failures -gt 0 ]]; then
  echo "$failures failed checks" >&2
  exit 1
fi
echo "all checks passed"
