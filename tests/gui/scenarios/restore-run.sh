# kovira.exe list.csv: a relative list in the current folder asks for hidden
# on one file, system on another, read-only on a third, and names a fourth
# that does not exist. The log has an "OK : " line with the marks and path for
# each file and an "NG : " line without marks for the missing one; the
# summary box counts both; on disk the attributes are those of the list (Wine
# keeps H and S in the xattr user.DOSATTRIB, R as the owner's write bit).
cd "$KV_CWD"
printf h >h.txt
printf s >s.txt
printf r >r.txt
# What the list must undo: a read-only h.txt and a hidden s.txt.
chmod a-w h.txt
setfattr -n user.DOSATTRIB -v '"0x2"' s.txt
kv_write_list list.csv <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"h.txt","h.txt",2024/01/02 03:04:05,HA
"s.txt","s.txt",2024/01/02 03:04:05,SA
"gone.txt","gone.txt",2024/01/02 03:04:05,R
"r.txt","r.txt",2024/01/02 03:04:05,RA
LIST
cd - >/dev/null

# The list is named without a folder: its rows resolve against the current
# folder, and the log shows them as the list names them.
log="OK : _H_A__  h.txt
OK : __SA__  s.txt
NG :   gone.txt
OK : R__A__  r.txt"

kv_start list.csv
kv_expect "summary box" "復元完了
リスト中にエラーがありました。

正常処理ファイル数: 3
エラーファイル数: 1" "$(kv_drv wait-box)"
kv_expect "log while the box is shown" "$log" "$(kv_drv memo)"
kv_drv press 1
kv_drv wait-no-box
kv_drv wait-main
kv_expect "window state after OK" "shown" "$(kv_drv main-state)"
kv_expect "log after OK" "$log" "$(kv_drv memo)"

# mode (owner's write bit) and DOSATTRIB of each file
on_disk() {
  local f
  for f in h.txt s.txt r.txt; do
    printf '%s %s %s\n' "$f" "$(stat -c %A "$KV_CWD/$f" | cut -c2-3)" "$(kv_dosattrib "$KV_CWD/$f")"
  done
}
kv_expect "attributes on disk" "h.txt rw 0x2
s.txt rw 0x4
r.txt r- " "$(on_disk)"
[ ! -e "$KV_CWD/gone.txt" ] || kv_fail "the missing file was created"

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
