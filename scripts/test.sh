#!/usr/bin/env bash
# Runs every test tier of Kovira and ends with the line "N passed, M failed";
# the line before it names the tests that passed only when run again.
#   unit   native GoogleTest                         (build/)
#   posix  the Linux file services on real files: the local disk, and as
#          root an NTFS image mounted with ntfs-3g and a private smbd
#   win32  the Windows platform layer under Wine, once under LANG=C and once
#          under LANG=ja_JP.UTF-8: Wine's ANSI code page follows LANG
#   gui    the real kovira.exe under Wine and Xvfb (a prefix and display each)
#   fuzz   scripts/fuzz.sh, a bounded fuzzing run, when present
# The native tiers, the win32 tiers and the gui tier run side by side, and
# the gui scenarios two or more at once; how many follows the processors
# (KOVIRA_TEST_JOBS overrides their count). Each tier's log is printed when
# the tier ends. Expects `make build` to have run. Exits non-zero when
# anything failed.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
logs=$repo/out/test-logs
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
results=$work/results
mkdir -p "$results"

cpus=${KOVIRA_TEST_JOBS:-$(nproc)}
[ "$cpus" -ge 1 ] 2>/dev/null || cpus=1
# Scenarios mostly wait for Wine and the window: two at once even on two
# processors, at most four.
gui_jobs=$((cpus / 2))
[ "$gui_jobs" -ge 2 ] || gui_jobs=2
[ "$gui_jobs" -le 4 ] || gui_jobs=4
unit_jobs=$((cpus > 4 ? 4 : cpus))

# A tier's result is a file of its own in $results, named by its place in
# the summary, since tiers run in subshells side by side:
#   line 1: passed failed; then the summary's lines. NAME.again holds the
#   tests that passed only when run again.
result=
report=()
tally() {  # tier passed failed
  echo "$2 $3" >"$result"
  report=("$(printf '%-22s %s passed, %s failed' "$1:" "$2" "$3")")
}
flush_report() { printf '%s\n' "${report[@]}" >>"$result"; }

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
    for name in "${flaky[@]}"; do
      report+=("    failed, then passed when run again: $name")
      echo "$name" >>"$result.again"
    done
  elif grep -q 'No tests were found' "$2" && [ "$3" -eq 0 ]; then
    tally "$1" 0 0
  else
    echo "$1: no result from ctest (exit $3), see $2" >&2
    tally "$1" 0 1
  fi
}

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

# A tier runs with its output in its log; the log is printed whole when the
# tier ends, one tier at a time, so that tiers running side by side do not
# mix their lines.
show_log() {  # title log
  {
    flock 9
    printf '\n===== %s =====\n' "$1"
    cat "$2"
  } 9>"$work/console.lock"
}

# A Wine tier. Wine can fail a test now and then for reasons of its own
# (what it said is in the test's output: WINEDEBUG keeps its err class): the
# tests that failed run once more, in a fresh prefix, and count as failed
# only when they fail again. The summary names every test that failed the first time,
# and its second-to-last line each that passed only the second time.
# The failed tests are named to ctest, not taken from --rerun-failed: that
# list lives in the build folder, which tiers running side by side share.
wine_tier() {  # tier name lang limit ctest-args...
  local tier=$1 name=$2 lang=$3 limit=$4 rc=0 log=$logs/$2.log again= failed
  shift 4
  ctest_in_wine "$name" "$lang" "$log" "$limit" "$@" >/dev/null || rc=$?
  failed=$(failed_names "$log" | sed 's#[][\.*^$(){}?+|]#\\&#g' | paste -sd'|')
  if [ -n "$failed" ]; then
    again=$logs/$name-again.log
    ctest_in_wine "$name-again" "$lang" "$again" "$limit" "$@" -R "^($failed)\$" >/dev/null || true
  fi
  tally_ctest "$tier" "$log" "$rc" "$again"
  flush_report
  if [ -n "$again" ]; then
    # Shown after the first run's log, counted from its own.
    printf '\n----- %s: the failed tests once more -----\n' "$tier" >>"$log"
    cat "$again" >>"$log"
  fi
  show_log "$tier" "$log"
}

native_tier() {  # tier log limit ctest-args...
  local tier=$1 log=$2 limit=$3 rc=0
  shift 3
  timeout --kill-after=30 "$limit" ctest --test-dir build "$@" --output-on-failure >"$log" 2>&1 || rc=$?
  tally_ctest "$tier" "$log" "$rc"
  flush_report
  show_log "$tier" "$log"
}

unit() {
  result=$results/1-unit native_tier unit "$logs/unit.log" 900 -L unit -j"$unit_jobs" --timeout 300
}

# One at a time: the cases mount volumes and start servers of their own.
posix() {
  result=$results/2-posix native_tier posix "$logs/posix.log" 900 -L posix -j1 --timeout 300
}

fuzz() {
  [ -f scripts/fuzz.sh ] || return 0
  local rc=0 log=$logs/fuzz.log
  result=$results/6-fuzz
  timeout --kill-after=30 1200 bash scripts/fuzz.sh >"$log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then tally fuzz 1 0; else tally fuzz 0 1; fi
  flush_report
  show_log fuzz "$log"
}

# The engine's tests under ThreadSanitizer, in a build of their own: a race
# between workers fails the tier.
tsan() {
  local rc=0 log=$logs/tsan.log
  result=$results/7-tsan
  timeout --kill-after=30 1200 bash scripts/tsan.sh >"$log" 2>&1 || rc=$?
  tally_ctest tsan "$log" "$rc"
  flush_report
  show_log tsan "$log"
}

# The Windows tests' listing is made under Wine the first time ctest reads
# the build folder (gtest_discover_tests PRE_TEST), and written there: made
# once here, before the Wine tiers read it side by side.
list_windows_tests() {
  ctest_in_wine listing C "$logs/win32-listing.log" 600 --test-dir build-win -N >/dev/null ||
    echo "test: listing the Windows tests failed, see $logs/win32-listing.log" >&2
}

win32() {
  local lang n=3
  for lang in C ja_JP.UTF-8; do
    result=$results/$n-win32-$lang wine_tier "win32 LANG=$lang" "win32-$lang" "$lang" 1200 \
      --test-dir build-win -L win32 -j1 --timeout 300 --output-on-failure
    n=$((n + 1))
  done
}

# Every gui scenario makes its own prefix and display; the prefix here only
# serves ctest's listing of the Windows test executables.
gui() {
  result=$results/5-gui wine_tier gui gui C 2400 --test-dir build-win -L gui -j"$gui_jobs" --timeout 240 \
    --output-on-failure
}

echo "test: $cpus processors; gui scenarios $gui_jobs at a time"
list_windows_tests
if [ "$cpus" -ge 4 ]; then
  { unit; posix; } &
  win32 &
  { fuzz; tsan; } &
  gui
else
  { unit; posix; win32; fuzz; tsan; } &
  gui
fi
wait

printf '\n===== %s =====\n' "summary"
total_pass=0 total_fail=0
for file in "$results"/*; do
  case $file in *.again) continue ;; esac
  read -r pass fail <"$file"
  total_pass=$((total_pass + pass))
  total_fail=$((total_fail + fail))
  tail -n +2 "$file"
done
again=()
for file in "$results"/*.again; do
  [ -f "$file" ] && mapfile -t -O "${#again[@]}" again <"$file"
done
if [ "${#again[@]}" -eq 0 ]; then
  echo "0 passed only when run again"
else
  echo "${#again[@]} passed only when run again: $(printf '%s\n' "${again[@]}" | paste -sd' ' | sed 's/ /, /g')"
fi
echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
