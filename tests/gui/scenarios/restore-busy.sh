# A long restore in the window (60,000 rows, tens of seconds under Wine)
# keeps the window answering while it refuses what would disturb the run:
# - the caption, asked of the window itself, shows "Kovira - done / total"
#   and moves on, and the log is repainted (two screenshots of it differ);
# - the open command (posted, and as Ctrl+O on the keyboard) and a dropped
#   list start nothing: no dialog, no box, the log is not cleared;
# - closing (WM_CLOSE, Alt+F4, the Exit command) asks whether to stop the
#   run; No leaves the window there and the run going.
# The run then ends with its summary box and one "OK : " line per row, and
# closing works again.
# The code page plays no part here, and one language keeps the tier short.
# kv-langs: C
# Enough rows that the run outlasts the checks below also when scenarios
# run side by side: with 25,000 the run ended under four at once before the
# closing tries were made.
rows=60000
about=バージョン情報

tree=$KV_CWD/tree
kv_make_run_tree "$tree" "$rows"
rows_moving() { kv_rows_moving "$rows" "$1"; }

# Raw pixels of the inside of the log: the main window without its caption,
# menu, frame and scroll bars, on the Wine desktop's place on the screen.
log_pixels() {
  local X Y WIDTH HEIGHT SCREEN WINDOW x y w h
  eval "$(xdotool search --name 'Wine desktop' getwindowgeometry --shell | head -n 6)"
  read -r x y w h <<<"$(kv_drv window-rect main)"
  import -window root -crop "$((w - 60))x$((h - 120))+$((X + x + 20))+$((Y + y + 70))" -depth 8 "rgb:$1" ||
    kv_fail "cannot take a screenshot"
}

kv_start "$(kv_dos "$tree/list.csv")"
# Until the caption shows the run (no window yet: no caption).
deadline=$((SECONDS + 60))
until caption=$(wine "$KV_DRIVER" caption 2>/dev/null | tr -d '\r') && [[ $caption == "Kovira - "* ]]; do
  [ "$SECONDS" -lt "$deadline" ] || kv_fail "no progress in the caption (last seen: '$caption')"
  sleep 0.2
done

# The log is repainted while the run goes: its pixels change (polled, as
# the log is painted less often than the caption changes).
log_pixels "$KV_CWD/before.rgb"
moved=$(rows_moving "progress")
deadline=$((SECONDS + 30))
until log_pixels "$KV_CWD/after.rgb" && ! cmp -s "$KV_CWD/before.rgb" "$KV_CWD/after.rgb"; do
  [ "$SECONDS" -lt "$deadline" ] || kv_fail "the log was not repainted during the run"
  sleep 0.5
done
moved="$moved $(rows_moving "repaint")"
echo "ok: rows done in the caption: $moved (of $rows); the log repainted meanwhile"

# Called after a try: the caption, asked after it, moves on. The program
# handles all it has read from its queue before it runs on, so the try has
# been handled; a dialog, a box or a second run that it started would hold
# the run where it is or begin again, and a closed window has no caption.
expect_run_goes_on() {  # what
  local moved
  moved=$(rows_moving "$1") || return 1
  echo "ok: $1: the run went on from row ${moved% *} to ${moved#* }"
}

# Keys as kv_key types them, then F12 held down until Wine shows it down:
# then the keys before it are in the program's queue.
key_queued() {
  kv_key "$@"
  xdotool keydown F12 || kv_fail "xdotool keydown F12 failed"
  kv_drv wait-key-down 0x7B
  xdotool keyup F12 || kv_fail "xdotool keyup F12 failed"
}

# One at a time, each command that would start a run: a dialog or box it
# opened would take the keys and commands that follow.
kv_drv menu "$(kv_id IDM_O1)"
expect_run_goes_on "open command"
key_queued ctrl+o
expect_run_goes_on "Ctrl+O"
kv_drv drop "$tree/list.csv"
expect_run_goes_on "dropped list"
# Closing in every way, one at a time: each asks whether to stop the run,
# and No lets it go on.
no_to_stopping() {  # what
  kv_expect "$1 asks" "中止の確認" "$(kv_drv wait-box 10000 | head -n 1)"
  kv_drv press 7
  kv_drv wait-no-box
}
kv_drv close
no_to_stopping "WM_CLOSE"
kv_key alt+F4
no_to_stopping "Alt+F4"
kv_drv menu "$(kv_id IDM_N1)"
no_to_stopping "Exit"
expect_run_goes_on "WM_CLOSE, Alt+F4 and Exit, each answered No"
kv_expect "window state while the run goes" "shown" "$(kv_drv main-state)"

kv_expect "summary box" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: $rows" "$(kv_drv wait-box 120000)"
# No dialog or box of a refused command beside the summary, and the caption
# is back.
kv_expect "windows at the end of the run" "復元完了
Kovira" "$(kv_drv windows | cut -f2)"

# One "OK : " line per row in list order: no second run cleared or added to it.
# The folder goes in through the environment: awk -v would read its
# backslashes as escapes.
dir=$(kv_dos "$tree") awk -v n="$rows" 'BEGIN {
  for (i = 0; i < n; i++) printf "OK : _H_A__  %s\\d%02d\\f%05d.txt\n", ENVIRON["dir"], int(i / 1000), i
}' >"$KV_CWD/log.expected"
kv_drv memo >"$KV_CWD/log.actual"
if ! cmp -s "$KV_CWD/log.expected" "$KV_CWD/log.actual"; then
  kv_fail "the log differs ($(wc -l <"$KV_CWD/log.actual") lines for $rows rows):
$(diff "$KV_CWD/log.expected" "$KV_CWD/log.actual" | head -n 20 | sed 's/^/    /')"
fi
echo "ok: the log has one OK line per row"

kv_drv press 1
kv_drv wait-no-box
# A command posted now is handled after anything still queued: the About box
# comes alone.
kv_drv menu "$(kv_id IDM_ABOUT1)"
kv_drv wait-window "$about" >/dev/null
kv_drv wait-no-box 0
kv_expect "windows after the run" "$about
Kovira" "$(kv_drv windows | cut -f2)"
kv_drv press 1
kv_drv wait-no-window "$about"

# Not busy any more: Alt+F4 ends the program.
kv_key alt+F4
kv_expect_exit 0
