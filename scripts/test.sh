#!/usr/bin/env bash
# Runs every test tier of Kovira and ends with the line "N passed, M failed".
#   unit   native GoogleTest                         (build/)
#   posix  the Linux file services on real files: the local disk, and as
#          root an NTFS image mounted with ntfs-3g and a private smbd
#   win32  the Windows platform layer under Wine, once under LANG=C and once
#          under LANG=ja_JP.UTF-8: Wine's ANSI code page follows LANG
#   gui    the real kovira.exe under Wine and Xvfb (a prefix and display each)
#   fuzz   scripts/fuzz.sh, a bounded fuzzing run, when present
# Expects `make build` to have run. Exits non-zero when anything failed.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
logs=$repo/out/test-logs
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

total_pass=0
total_fail=0
report=()

tally() {  # tier passed failed
  total_pass=$((total_pass + $2))
  total_fail=$((total_fail + $3))
  report+=("$(printf '%-22s %s passed, %s failed' "$1:" "$2" "$3")")
}

# Counts from ctest's summary; a run that ended without one (a timeout, a
# crash of ctest itself) counts as one failure.
tally_ctest() {  # tier log rc
  local line total failed skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n1)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    tally "$1" $((total - failed)) "$failed"
    skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$2" || true)
    [ "$skipped" -eq 0 ] || report[-1]+=" ($skipped of them skipped)"
    # Name the failures here too: the summary is often all of a log one sees.
    local name
    while read -r name; do
      report+=("    failed: $name")
    done < <(sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$2" |
             sed -nE 's/^[[:space:]]*[0-9]+ - (.*)$/\1/p')
  elif grep -q 'No tests were found' "$2" && [ "$3" -eq 0 ]; then
    tally "$1" 0 0
  else
    echo "$1: no result from ctest (exit $3), see $2" >&2
    tally "$1" 0 1
  fi
}

banner() { printf '\n===== %s =====\n' "$1"; }

banner "unit"
rc=0
timeout --kill-after=30 900 ctest --test-dir build -L unit -j2 --timeout 300 --output-on-failure 2>&1 |
  tee "$logs/unit.log" || rc=$?
tally_ctest unit "$logs/unit.log" "$rc"

# One at a time: the cases mount volumes and start servers of their own.
banner "posix"
rc=0
timeout --kill-after=30 900 ctest --test-dir build -L posix -j1 --timeout 300 --output-on-failure 2>&1 |
  tee "$logs/posix.log" || rc=$?
tally_ctest posix "$logs/posix.log" "$rc"

# Runs ctest inside a fresh windowless Wine prefix. The Wine session is
# started first with its output going nowhere: services it starts from inside
# a test would keep ctest's output pipe open and stall it.
ctest_in_wine() {  # name lang log timeout ctest-args...
  local name=$1 lang=$2 log=$3 limit=$4 prefix=$work/$1 rc=0
  shift 4
  if bash scripts/wine-prefix.sh copy "$prefix" null; then
    LANG=$lang LC_ALL='' timeout --kill-after=30 "$limit" bash scripts/wine-prefix.sh exec "$prefix" bash -c '
      unset DISPLAY
      wineserver -p
      wine wineboot </dev/null >/dev/null 2>&1
      ctest "$@"; rc=$?
      wineserver -k
      exit $rc' ctest "$@" 2>&1 | tee "$log" || rc=$?
  else
    echo "no Wine prefix" >"$log"
    rc=1
  fi
  bash scripts/wine-prefix.sh kill "$prefix"
  return "$rc"
}

for lang in C ja_JP.UTF-8; do
  tier="win32 LANG=$lang"
  banner "$tier"
  rc=0
  ctest_in_wine "win32-$lang" "$lang" "$logs/win32-$lang.log" 1200 \
    --test-dir build-win -L win32 -j1 --timeout 300 --output-on-failure || rc=$?
  tally_ctest "$tier" "$logs/win32-$lang.log" "$rc"
done

# Every gui scenario makes its own prefix and display; the prefix here only
# serves ctest's listing of the Windows test executables.
banner "gui"
rc=0
ctest_in_wine gui C "$logs/gui.log" 2400 \
  --test-dir build-win -L gui -j1 --timeout 240 --output-on-failure || rc=$?
tally_ctest gui "$logs/gui.log" "$rc"

if [ -f scripts/fuzz.sh ]; then
  banner "fuzz"
  rc=0
  timeout --kill-after=30 1200 bash scripts/fuzz.sh 2>&1 | tee "$logs/fuzz.log" || rc=$?
  if [ "$rc" -eq 0 ]; then tally fuzz 1 0; else tally fuzz 0 1; fi
fi

banner "summary"
printf '%s\n' "${report[@]}"
echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
