# A long restore in the window (100,000 rows) goes on while the File menu is
# open and while the window is being moved, greys the commands that cannot
# run, and stops when the user says so:
# - during the run the commands that start work are greyed, Exit, help and
#   About are not;
# - with the File menu open, in the move mode of the window's system menu
#   and after a DPI change, the rows done in the caption move on;
# - Esc asks whether to stop ("中止の確認"); No lets the run go on;
# - the close box asks the same; Yes stops it after the current row: the
#   summary "復元中止" gives the rows done and those left, the log holds one
#   line per row done, the rows after it are untouched, and once the summary
#   is closed the window closes (the close was confirmed), exit code 3;
#   under /q the same close and Yes end the program with 3, no summary;
# - the undo list of the run (/u:) takes back exactly the rows done.
# The code page plays no part here, and one language keeps the tier short.
# kv-langs: C
rows=100000

tree=$KV_CWD/tree
kv_make_run_tree "$tree" "$rows"

expect_run_goes_on() {  # what
  local moved
  moved=$(kv_rows_moving "$rows" "$1") || return 1
  echo "ok: $1: the run went on from row ${moved% *} to ${moved#* }"
}

# Until the caption shows the run (no window yet: no caption).
wait_for_progress() {
  local deadline=$((SECONDS + 60)) caption=
  until caption=$(wine "$KV_DRIVER" caption 2>/dev/null | tr -d '\r') && [[ $caption == "Kovira - "* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || kv_fail "no progress in the caption (last seen: '$caption')"
    sleep 0.2
  done
}

kv_start "$(kv_dos "$tree/list.csv")" "/u:$(kv_dos "$KV_CWD/undo.csv")"
wait_for_progress

kv_expect "menu during the run" "ファイル(&F)
  40001 ファイルリスト作成...(&M)\tCtrl+M [disabled]
  -
  40002 ファイルリストを開いて属性復元...(&O)\tCtrl+O [disabled]
  40003 ファイルリストをパラメータ指定して開く...(&P)\tCtrl+P [disabled]
  40008 ファイルリストと照合...(&V)\tCtrl+V [disabled]
  -
  40004 属性復元の再実行(&R)\tCtrl+R [disabled]
  -
  40005 終了(&X)\tAlt+F4
ヘルプ(&H)
  40006 HTMLヘルプ(&H)\tF1
  -
  40007 バージョン情報(&A)\tCtrl+A" "$(kv_drv menu-items)"

# The File menu open (a modal loop of the system's): the run goes on. Alt
# ends the menu mode at once.
kv_key alt+f
sleep 0.5
expect_run_goes_on "File menu open"
kv_key alt
expect_run_goes_on "File menu closed"

# Until the main window stands elsewhere than at "$1" (x y width height).
wait_for_move_from() {
  local deadline=$((SECONDS + 20)) rect
  while rect=$(kv_drv window-rect main | tr -d '\r') && [ "$rect" = "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || kv_fail "the window stays at $rect"
    sleep 0.1
  done
  echo "$rect"
}

# The move mode of the system menu (Alt+Space, M): the run goes on while
# the window follows the pointer; Return ends the move. Each key waits for
# the mode the one before it brings. Wine's move loop puts the window under
# the pointer and, after it has warped the pointer (at its start, or for an
# arrow key), takes no key until the pointer moves: the pointer is moved,
# not the arrow keys pressed.
rect=$(kv_drv window-rect main | tr -d '\r')
kv_key alt+space
kv_drv wait-gui-state menu 20000
kv_key m
kv_drv wait-gui-state movesize 20000
rect=$(wait_for_move_from "$rect")
xdotool mousemove_relative 8 8 || kv_fail "cannot move the pointer"
wait_for_move_from "$rect" >/dev/null
expect_run_goes_on "window being moved"
kv_key Return
kv_drv wait-gui-state none 20000
expect_run_goes_on "move ended"

# A DPI change during the run (WM_DPICHANGED, as on a move to another
# screen): the log takes the font of the new DPI and the run goes on.
memo=$(kv_id IDC_MEMO_RESULT)
font_before=$(kv_drv font "$memo")
kv_drv dpi-changed 144
expect_run_goes_on "DPI changed"
[ "$(kv_drv font "$memo")" != "$font_before" ] || kv_fail "the log's font stays $font_before at 144 dpi"
kv_drv dpi-changed 96
expect_run_goes_on "DPI changed back"

# Esc asks; No lets the run go on.
kv_key Escape
kv_expect "stop question" "中止の確認
属性の復元を中止しますか？

処理中の行を終えたところで止めます。" "$(kv_drv wait-box 10000)"
kv_drv press 7
kv_drv wait-no-box
expect_run_goes_on "No to stopping"

# The close box asks too; Yes stops the run.
kv_drv close
kv_drv wait-box 10000 >/dev/null
kv_drv press 6
summary=$(kv_drv wait-box 30000)
done_rows=$(printf '%s\n' "$summary" | sed -n 's/^正常処理ファイル数: //p')
[ -n "$done_rows" ] && [ "$done_rows" -gt 0 ] && [ "$done_rows" -lt "$rows" ] ||
  kv_fail "no rows done in the summary: $summary"
kv_expect "summary of the stopped run" "復元中止
属性の復元を途中で中止しました。

正常処理ファイル数: $done_rows
エラーファイル数: 0
未処理の行数: $((rows - done_rows))" "$summary"

# The log keeps one line per row done, then where the undo list is.
dir=$(kv_dos "$tree") undo=$(kv_dos "$KV_CWD/undo.csv") awk -v n="$done_rows" 'BEGIN {
  for (i = 0; i < n; i++) printf "OK : _H_A__  %s\\d%02d\\f%05d.txt\n", ENVIRON["dir"], int(i / 1000), i
  printf "取り消しリスト: %s（%d 件）\n", ENVIRON["undo"], n
}' >"$KV_CWD/log.expected"
kv_drv memo >"$KV_CWD/log.actual"
cmp -s "$KV_CWD/log.expected" "$KV_CWD/log.actual" ||
  kv_fail "the log differs ($(wc -l <"$KV_CWD/log.actual") lines for $done_rows rows done)"
echo "ok: the log has one line per row done"

# The close was confirmed: once the summary is read, the window closes,
# and the start-up run's exit code says it was stopped.
kv_drv press 1
kv_expect_exit 3

# Hidden are the files of the rows done, and only those.
hidden_files() {
  getfattr -R -d -m user.DOSATTRIB --absolute-names "$tree" 2>/dev/null |
    awk -v root="$tree/" '/^# file: / { f = substr($0, 9) } /^user.DOSATTRIB="0x2"/ { sub(root, "", f); print f }' | sort
}
awk -v n="$done_rows" 'BEGIN { for (i = 0; i < n; i++) printf "d%02d/f%05d.txt\n", int(i / 1000), i }' |
  sort >"$KV_CWD/hidden.expected"
hidden_files >"$KV_CWD/hidden.actual"
cmp -s "$KV_CWD/hidden.expected" "$KV_CWD/hidden.actual" ||
  kv_fail "hidden files: $(wc -l <"$KV_CWD/hidden.actual") where the $done_rows rows done were due"
echo "ok: the rows done are hidden, the rows after them untouched"

# The undo list takes them back.
kv_expect "undo list rows" "$((done_rows + 1))" "$(wc -l <"$KV_CWD/undo.csv")"
kv_start "$(kv_dos "$KV_CWD/undo.csv")" /q
kv_expect_exit 0 120
kv_expect "hidden files after the undo list" "" "$(hidden_files)"

# Under /q (the window minimised, no summary box): a close asks the same,
# and Yes ends the program with the exit code of a stopped run, 3.
kv_start "$(kv_dos "$tree/list.csv")" /q
wait_for_progress
kv_drv close
kv_expect "/q: stop question" "中止の確認" "$(kv_drv wait-box 10000 | head -n 1)"
kv_drv press 6
kv_expect_exit 3
