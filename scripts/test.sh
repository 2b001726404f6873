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

# The names of the tests a ctest log says failed.
failed_names() {  # log
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$1" |
    sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \([^)]*\)$/\1/p'
}

# Counts from ctest's summary; a run that ended without one (a timeout, a
# crash of ctest itself) counts as one failure. With a second log, that of
# the failed tests run once more, a test counts as failed only when it
# failed there too; the summary names the tests that passed only then.
tally_ctest() {  # tier log rc [log-of-the-second-run]
  local line total failed skipped name again=${4:-}
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n1)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    local still=() flaky=()
    while read -r name; do
      [ -n "$name" ] || continue
      if [ -n "$again" ] && grep -qE '^[0-9]+% tests passed' "$again" &&
         ! failed_names "$again" | grep -qxF -- "$name"; then
        flaky+=("$name")
      else
        still+=("$name")
      fi
    done < <(failed_names "$2")
    failed=$((failed - ${#flaky[@]}))
    tally "$1" $((total - failed)) "$failed"
    skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$2" || true)
    [ "$skipped" -eq 0 ] || report[-1]+=" ($skipped of them skipped)"
    # Named here too: the summary is often all of a log one sees.
    for name in "${still[@]}"; do report+=("    failed: $name"); done
    for name in "${flaky[@]}"; do report+=("    failed, then passed when run again: $name"); done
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

# A Wine tier. Wine can fail a test now and then for reasons of its own (a
# service of its session starting late on a loaded machine): the tests that
# failed run once more, in a fresh prefix, and count as failed only when
# they fail again. The summary names every test that failed the first time.
wine_tier() {  # tier name lang limit ctest-args...
  local tier=$1 name=$2 lang=$3 limit=$4 rc=0 log=$logs/$2.log again=
  shift 4
  ctest_in_wine "$name" "$lang" "$log" "$limit" "$@" || rc=$?
  if [ -n "$(failed_names "$log")" ]; then
    printf '\n----- %s: the failed tests once more -----\n' "$tier"
    again=$logs/$name-again.log
    ctest_in_wine "$name-again" "$lang" "$again" "$limit" "$@" --rerun-failed || true
  fi
  tally_ctest "$tier" "$log" "$rc" "$again"
}

for lang in C ja_JP.UTF-8; do
  banner "win32 LANG=$lang"
  wine_tier "win32 LANG=$lang" "win32-$lang" "$lang" 1200 \
    --test-dir build-win -L win32 -j1 --timeout 300 --output-on-failure
done

# Every gui scenario makes its own prefix and display; the prefix here only
# serves ctest's listing of the Windows test executables.
banner "gui"
wine_tier gui gui C 2400 --test-dir build-win -L gui -j1 --timeout 240 --output-on-failure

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
