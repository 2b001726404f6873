# Every shortcut of the main window, typed on the real keyboard: Ctrl+R does
# nothing before a run, Ctrl+M, Ctrl+O and Ctrl+P open their dialogs and
# cancelling them changes nothing, Ctrl+O runs a chosen list and Ctrl+R runs
# it again, F1 shows no error with or without a help page, Ctrl+A opens the
# About box, Alt+F4 ends the program.
about=バージョン情報
picker=指定ディレクトリ以下の全ファイルをリスト出力
params=ファイルリストをパラメータを指定して開く

mkdir -p "$KV_CWD/data"
echo a >"$KV_CWD/data/a.txt"
echo b >"$KV_CWD/data/b.txt"
kv_write_list "$KV_CWD/data/list.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,RA
"b.txt","b.txt",2024/01/02 03:04:05,HA
LIST
data=$(kv_dos "$KV_CWD/data")
log="OK : R__A__  $data\\a.txt
OK : _H_A__  $data\\b.txt"

# Keys are handled in order, and a modal box would keep Ctrl+A from the main
# window: once the About box shows, every key before it has been handled and
# left no box behind. Enter closes the About box again.
about_after_keys() {
  kv_key ctrl+a
  kv_drv wait-window "$about" >/dev/null
  kv_drv wait-no-box 0
  kv_key Return
  kv_drv wait-no-window "$about"
}

kv_start
kv_drv wait-main

kv_key ctrl+r
about_after_keys
kv_expect "log after Ctrl+R before any run" "" "$(kv_drv memo)"

kv_key ctrl+m
kv_drv wait-window "$picker" >/dev/null
kv_drv press 2  # Cancel
kv_drv wait-no-window "$picker"
about_after_keys  # no save dialog followed the cancelled picker
kv_expect "log after a cancelled Ctrl+M" "" "$(kv_drv memo)"

kv_key ctrl+o
kv_drv get-text 1148 >/dev/null  # the open dialog's file name field
open=$(kv_top_caption)
kv_drv press 2
kv_drv wait-no-window "$open"
about_after_keys
kv_expect "log after a cancelled Ctrl+O" "" "$(kv_drv memo)"

kv_key ctrl+p
kv_drv wait-window "$params" >/dev/null
kv_key Escape
kv_drv wait-no-window "$params"
about_after_keys
kv_expect "log after a cancelled Ctrl+P" "" "$(kv_drv memo)"

kv_key ctrl+o
kv_drv file-dialog "$KV_CWD/data/list.csv"
box=$(kv_drv wait-box)
kv_expect "summary after Ctrl+O" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: 2" "$box"
kv_drv press 1
kv_drv wait-no-box
kv_expect "log after Ctrl+O" "$log" "$(kv_drv memo)"
kv_expect "a.txt read-only" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
kv_expect "b.txt hidden" "0x2" "$(kv_dosattrib "$KV_CWD/data/b.txt")"

# Undo the restore on disk; Ctrl+R must do it again.
chmod u+w "$KV_CWD/data/a.txt"
setfattr -x user.DOSATTRIB "$KV_CWD/data/b.txt"
kv_key ctrl+r
box=$(kv_drv wait-box)
kv_expect "summary after Ctrl+R" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: 2" "$box"
kv_drv press 1
kv_drv wait-no-box
kv_expect "log after Ctrl+R" "$log" "$(kv_drv memo)"
kv_expect "a.txt read-only again" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
kv_expect "b.txt hidden again" "0x2" "$(kv_dosattrib "$KV_CWD/data/b.txt")"

# F1 without a help page, then with one: the shell may try a browser, but
# the program shows nothing and goes on taking keys.
kv_key F1
about_after_keys
mkdir -p "$KV_CWD/manual"
echo '<html><body>Kovira</body></html>' >"$KV_CWD/manual/kvhelp00.html"
kv_key F1
about_after_keys
kv_expect "log after F1" "$log" "$(kv_drv memo)"
kv_expect "window state after F1" "shown" "$(kv_drv main-state)"

kv_key alt+F4
kv_expect_exit 0
