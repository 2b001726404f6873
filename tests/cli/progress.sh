#!/usr/bin/env bash
# The progress line in a real terminal (tmux): one line, cut to the
# terminal's width, drawn again at the new width when the terminal is
# resized, never wrapping. A run whose stdout is a fifo nobody reads waits
# in the middle of its list, with its progress line showing.
#   progress.sh PROGRAM
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
command -v tmux >/dev/null || cli_skip "tmux is not installed"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-progress.XXXXXX")
session=kovira-progress-$$
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

# A folder name longer than any terminal here, in Japanese (two columns a
# character), so that only a cut line fits.
deep="tree/フォルダーの名前がとても長いので端末の幅には収まりません/x"
mkdir -p "$deep"
for i in $(seq 12000); do : >"$deep/f$i"; done
"$program" record tree -o list.csv 2>/dev/null || { echo "FAIL setup: record"; exit 1; }

# The lines the pane shows that are not empty.
shown() { tmux capture-pane -p -t "$session" | sed '/^ *$/d'; }

# The status line is the pane's one line, and fits in `columns - 1`.
check_line() {  # name columns
  local name=$1 columns=$2 lines width
  for _ in $(seq 50); do [ -n "$(shown)" ] && break; sleep 0.05; done
  lines=$(shown)
  cli_expect "$name: one line" 1 "$(grep -c . <<<"$lines")"
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$lines")
  if [ "$width" -lt "$columns" ] && grep -qE '^[0-9]+ / [0-9]+ rows' <<<"$lines"; then
    echo "ok   $name: $width of $columns columns: $lines"
  else
    cli_fail "$name: $width columns in a terminal of $columns: $lines"
  fi
}

rm -f fifo && mkfifo fifo
tmux new-session -d -s "$session" -x 60 -y 10 bash -c \
  '"$0" restore list.csv -b tree --set=H >fifo; sleep 5' "$program"
exec 3<fifo
# Each step lets the run go on (it draws again at once, its last line being
# long past) until the pipe is full again, then looks at the pane.
for columns in 60 60 44 100; do
  tmux resize-window -t "$session" -x "$columns"
  head -n 2000 <&3 >/dev/null
  sleep 0.3
  check_line "$columns columns" "$columns"
done
cat <&3 >/dev/null
exec 3<&-
cli_end
