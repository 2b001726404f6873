#!/usr/bin/env bash
# A restore with an undo list, stopped in the middle: by a signal (kill, and
# Ctrl+C typed into a real terminal under tmux) and by a closed pipe; and a
# record stopped by a signal, which saves no list. The
# run must end after its current row with the undo list in its place and a
# summary that says it stopped (nothing for a closed pipe); restoring that
# undo list gives back the tree as it was before the run. Runs the Linux
# `kovira` natively (exit status 128 + the signal), or kovira-cli.exe under
# Wine, which turns SIGINT into the console's Ctrl+C (STATUS_CONTROL_C_EXIT,
# of which a Linux parent sees the low byte, 58; a closed pipe: 109).
#   stop.sh PROGRAM [wine]
set -uo pipefail
program=$(realpath "$1")
runner=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
work=$(cli_work_folder stop)
session=kovira-stop-$$
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

# The program as one command, for a background job whose pid is its own
# (env runs the program itself), its messages in English whatever the
# caller's locale (lib.sh's cli_english).
english=(env -u LC_ALL -u LANGUAGE LC_MESSAGES=en_US.UTF-8)
if [ -n "$runner" ]; then kovira=("${english[@]}" "$runner" "$program"); else kovira=("${english[@]}" "$program"); fi

# More rows than a pipe and the program's buffer hold (about 128 KB of row
# lines), so that a reader that stops reading holds the run in the middle.
mkdir tree
for i in $(seq 6000); do : >"tree/f$i"; done
# A on every entry first, so that each has its attribute value from the start.
# (Wine keeps no A on a folder: that row ends NG there.)
kv record tree -o list.csv 2>/dev/null || { echo "FAIL setup: record"; exit 1; }
kv restore list.csv -b tree --set=A --quiet
kv record tree -o list.csv 2>/dev/null || { echo "FAIL setup: record"; exit 1; }
rows=$(($(wc -l <list.csv) - 1))

state() { getfattr -R -h -d -m - --absolute-names tree 2>/dev/null; }
before=$(state)

# After a stopped run: the undo list under its own name, no temporary file
# beside it, some rows done and some not, and the undo list taking it back.
check_stopped() {  # name undo
  local name=$1 undo=$2 changed
  cli_expect "$name: no temporary file is left" "" "$(ls -a | grep '\.tmp$')"
  [ -f "$undo" ] || { cli_fail "$name: no undo list $undo"; return; }
  changed=$(($(wc -l <"$undo") - 1))
  if [ "$changed" -gt 0 ] && [ "$changed" -lt "$rows" ]; then
    echo "ok   $name: stopped in the middle ($changed of $rows objects changed)"
  else
    cli_fail "$name: $changed of $rows objects changed: not a run stopped in the middle"
  fi
  cli_run "$name: the undo list restores" 0 kv restore "$undo" --quiet
  local differ
  differ=$(diff <(echo "$before") <(echo "$(state)") | grep -c '^>')
  cli_expect "$name: the tree is as before the run (values that differ)" 0 "$differ"
  [ "$differ" -eq 0 ] || diff <(echo "$before") <(echo "$(state)") | head -n 6
}

# A run whose stdout is a fifo nobody reads yet: it fills the pipe and
# waits, in the middle of the list. `start` leaves the writer's pid in $pid.
stalled() {  # undo
  rm -f fifo && mkfifo fifo
  set -m  # a background job that is not made to ignore SIGINT
  "${kovira[@]}" restore list.csv -b tree --set=H --undo "$1" >fifo 2>err.txt &
  pid=$!
  set +m
  exec 3<fifo
  head -n 20 <&3 >/dev/null  # the run is going
}

if [ -n "$runner" ]; then signals=INT; else signals="INT TERM HUP"; fi
for signal in $signals; do
  stalled "undo-$signal.csv"
  kill -s "$signal" "$pid"
  cat <&3 >/dev/null  # the run goes on to the end of its current row
  exec 3<&-
  wait "$pid"
  rc=$?
  cli_wine_said err.txt
  if [ -n "$runner" ]; then want=58 cause='Ctrl\+C'; else want=$((128 + $(kill -l "$signal"))) cause=SIG$signal; fi
  cli_expect "SIG$signal: exit status" "$want" "$rc"
  cli_grep "SIG$signal: the summary says so" err.txt "^kovira restore: stopped by $cause after [0-9]+ of $rows rows: .*listed in .*undo-$signal\.csv"
  check_stopped "SIG$signal" "undo-$signal.csv"
done

# Ctrl+C typed into a terminal: the terminal sends SIGINT to its foreground job.
if [ -z "$runner" ] && command -v tmux >/dev/null; then
  rm -f fifo rc.txt && mkfifo fifo
  # bash as the pane's own process, its trap keeping it alive to tell the
  # job's status (a trapped signal is the default again in the job).
  tmux new-session -d -s "$session" -x 200 -y 50 bash -c \
    'trap true INT; "$0" restore list.csv -b tree --set=H --undo undo-tty.csv >fifo; echo $? >rc.txt; sleep 5' "$program"
  exec 3<fifo
  head -n 20 <&3 >/dev/null
  tmux send-keys -t "$session" C-c
  cat <&3 >/dev/null
  exec 3<&-
  for _ in $(seq 100); do [ -s rc.txt ] && break; sleep 0.1; done
  cli_expect "Ctrl+C: exit status" 130 "$(cat rc.txt 2>/dev/null)"
  tmux kill-session -t "$session" 2>/dev/null
  check_stopped "Ctrl+C" undo-tty.csv
else
  echo "(no terminal case: it needs tmux and the Linux kovira)"
fi

# A closed pipe: `| head -1` takes one line and goes.
kv restore list.csv -b tree --set=H --undo undo-pipe.csv 2>err.txt | head -n 1 >/dev/null
rc=${PIPESTATUS[0]}
cli_expect "closed pipe: exit status" "$([ -n "$runner" ] && echo 109 || echo 141)" "$rc"
cli_expect "closed pipe: nothing said" "" "$(cat err.txt)"
check_stopped "closed pipe" undo-pipe.csv

# A walk stopped by a signal saves no list: the list of the same name stays
# as it was. Names code page 932 cannot hold are each said on stderr, so a
# stderr that nobody reads holds the walk in the middle.
if [ -z "$runner" ]; then
  mkdir odd
  for i in $(seq 3000); do : >"odd/café$i"; done
  echo "an older list" >odd.csv
  rm -f fifo && mkfifo fifo
  set -m
  "${kovira[@]}" record odd -o odd.csv 2>fifo &
  pid=$!
  set +m
  exec 3<fifo
  head -n 20 <&3 >/dev/null
  kill -s INT "$pid"
  cat <&3 >err.txt
  exec 3<&-
  wait "$pid"
  cli_expect "record stopped: exit status" 130 "$?"
  cli_grep "record stopped: the summary says so" err.txt "^kovira record: stopped by SIGINT; no list was saved"
  said=$(($(grep -c 'left out' err.txt) + 20))
  if [ "$said" -lt 3000 ]; then echo "ok   record stopped: in the middle (not every name was said)"
  else cli_fail "record stopped: all $said names were said: the walk was not stopped in the middle"; fi
  cli_expect "record stopped: the older list is as it was" "an older list" "$(cat odd.csv)"
  cli_expect "record stopped: no temporary file is left" "" "$(ls -a | grep '\.tmp$')"
fi

cli_end
