# Verify and undo in the real program: the File menu's verify item reached
# by its access keys (Alt+F, V) compares a list with the disk and changes
# nothing; /v /q ends with exit code 0 when everything matches and 1 when
# not; /u: writes an undo list whose restore brings the files back.
cd "$KV_CWD"
printf a >a.txt
printf b >b.txt
kv_write_list list.csv <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,HA
"b.txt","b.txt",2024/01/02 03:04:05,A
LIST
cd - >/dev/null
dosattrib_of() { kv_dosattrib "$KV_CWD/$1"; }

# Through the menu: a.txt lacks H, b.txt is as listed.
kv_start
kv_drv wait-main
kv_key alt+f
kv_key v
kv_drv file-dialog "$(kv_dos "$KV_CWD/list.csv")"
kv_expect "verify box" "照合完了
リストと一致しないファイルがありました。

一致ファイル数: 1
不一致ファイル数: 1" "$(kv_drv wait-box)"
dir=$(kv_dos "$KV_CWD")
kv_expect "verify log" "NG : _H_A__ -> ___A__  $dir\\a.txt
OK : ___A__  $dir\\b.txt" "$(kv_drv memo)"
kv_drv press 1
kv_drv wait-no-box
kv_expect "a.txt untouched" "" "$(dosattrib_of a.txt)"
kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0

# /v /q: no window, no box, the exit code tells.
kv_start list.csv /v /q
kv_expect_exit 1
kv_start list.csv /u:undo.csv /q
kv_expect_exit 0
kv_expect "a.txt hidden by the restore" "0x2" "$(dosattrib_of a.txt)"
[ -f "$KV_CWD/undo.csv" ] || kv_fail "no undo list was written"
kv_start list.csv /v /q
kv_expect_exit 0

# The undo list takes the restore back.
kv_start undo.csv /q
kv_expect_exit 0
case "$(dosattrib_of a.txt)" in
  "" | 0x0 | 0x20) echo "ok: a.txt not hidden after the undo" ;;
  *) kv_fail "a.txt still $(dosattrib_of a.txt) after the undo" ;;
esac
kv_start list.csv /v /q
kv_expect_exit 1
