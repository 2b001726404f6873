# Drops onto the main window: a folder and a list file each ask first, with
# the path in the question; Cancel does nothing. OK on the folder makes its
# list (the save dialog, then the list in the log and on disk); OK on the
# list file restores from it. Of several dropped items only the first counts.
about=バージョン情報
caption=ドロップ内容の確認

mkdir -p "$KV_CWD/data"
echo a >"$KV_CWD/data/a.txt"
echo b >"$KV_CWD/data/b.txt"
chmod a-w "$KV_CWD/data/a.txt"
setfattr -n user.DOSATTRIB -v '"0x2"' "$KV_CWD/data/b.txt"
data=$(kv_dos "$KV_CWD/data")
list=$KV_CWD/data/made.csv

# Drops are posted in order with the menu command: once the About box shows,
# the answered drop has been handled and left no dialog or box behind.
about_after_drop() {
  kv_drv menu "$(kv_id IDM_ABOUT1)"
  kv_drv wait-window "$about" >/dev/null
  kv_drv wait-no-box 0
  kv_drv press 1
  kv_drv wait-no-window "$about"
}

kv_start
kv_drv wait-main

kv_drv drop "$KV_CWD/data"
kv_expect "folder drop box" "$caption
ドロップされたフォルダ $data 内の全ファイルをリストにします" "$(kv_drv wait-box)"
kv_drv press 2  # Cancel
kv_drv wait-no-box
about_after_drop
kv_expect "log after a cancelled folder drop" "" "$(kv_drv memo)"

kv_drv drop "$KV_CWD/data"
kv_drv wait-box >/dev/null
kv_drv press 1
kv_drv file-dialog "$list"
first_log_line() {
  local log
  log=$(kv_drv memo)
  printf '%s\n' "${log%%$'\n'*}"
}
kv_expect_soon "first log line after the folder drop" "ファイル名,ファイル名（相対パス）,更新日時,属性" first_log_line
kv_expect "list file's rows" '"."
"a.txt" RA
"b.txt" HA' "$(iconv -f CP932 -t UTF-8 "$list" | tr -d '\r' | awk -F, 'NR > 1 { print $1 " " $4 }' | sed 's/ $//' | sort)"

# Undo the attributes, then restore them from the list just made.
chmod u+w "$KV_CWD/data/a.txt"
setfattr -x user.DOSATTRIB "$KV_CWD/data/b.txt"

kv_drv drop "$list"
kv_expect "list drop box" "$caption
ドロップされたファイル $data\\made.csv を元に属性を復元します" "$(kv_drv wait-box)"
kv_drv press 2
kv_drv wait-no-box
about_after_drop
kv_expect "a.txt after a cancelled list drop" "-rw-" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
kv_expect "b.txt after a cancelled list drop" "" "$(kv_dosattrib "$KV_CWD/data/b.txt")"

# The list first, the folder second: only the list is asked about and run.
kv_drv drop "$list" "$KV_CWD/data"
kv_expect "box of a drop of two" "$caption
ドロップされたファイル $data\\made.csv を元に属性を復元します" "$(kv_drv wait-box)"
kv_drv press 1
kv_expect "summary after the list drop" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: 3" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
# Rows come in the folder's enumeration order; the "." row is the folder.
kv_expect "log after the list drop" "$(printf '%s\n' "OK : ______  $data" "OK : R__A__  $data\\a.txt" \
  "OK : _H_A__  $data\\b.txt" | sort)" "$(kv_drv memo | sort)"
kv_expect "a.txt restored" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
kv_expect "b.txt restored" "0x2" "$(kv_dosattrib "$KV_CWD/data/b.txt")"

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
