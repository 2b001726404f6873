# The parameters dialog driven to a run: a list whose header names no column
# the program knows, read as a relative list through manual columns, with
# "全てON" for hidden. The run follows those settings; the dialog opens again
# showing them; a column that is not a number gets the standard error box and
# the dialog stays open with nothing stored.
params=ファイルリストをパラメータを指定して開く
tabs=$(kv_id IDC_PAGECONTROL)
edit_list=$(kv_id IDC_EDIT_FILELIST)
listtype=$(kv_id IDC_RADIOGROUP_LISTTYPE)  # items +1 自動, +2 相対パス, +3 絶対パス
basepath=$(kv_id IDC_CHECKBOX_BASEPATH)
convpath=$(kv_id IDC_CHECKBOX_CONVPATH)
filecol_box=$(kv_id IDC_CHECKBOX_FILECOLMANSET)
filecol=$(kv_id IDC_EDIT_FILECOLMANSET)
atbcol_box=$(kv_id IDC_CHECKBOX_ATBCOLMANSET)
atbcol=$(kv_id IDC_EDIT_ATBCOLMANSET)
group_r=$(kv_id IDC_RADIOGROUP_R)  # items +1 リスト通りに復元 .. +4 全てOFF
group_h=$(kv_id IDC_RADIOGROUP_H)

mkdir -p "$KV_CWD/data"
echo a >"$KV_CWD/data/a.txt"
echo b >"$KV_CWD/data/b.txt"
kv_write_list "$KV_CWD/data/hand.csv" <<'LIST'
メモ,場所,属性
"first","a.txt",RA
"second","b.txt",A
LIST
list=$(kv_dos "$KV_CWD/data/hand.csv")
data=$(kv_dos "$KV_CWD/data")
log="OK : RH_A__  $data\\a.txt
OK : _H_A__  $data\\b.txt"

open_params() {
  kv_drv menu "$(kv_id IDM_P1)"
  kv_drv wait-window "$params" >/dev/null
}

kv_start
kv_drv wait-main

open_params
kv_drv tab "$tabs" 0
kv_drv set-text "$edit_list" "$list"
kv_drv tab "$tabs" 1
kv_drv click $((listtype + 2))
kv_expect_soon "conversion box after 相対パス" "0" kv_drv enabled "$convpath"
kv_expect "base path box after 相対パス" "1" "$(kv_drv enabled "$basepath")"
kv_drv tab "$tabs" 2
kv_expect "file column edit before its box" "0" "$(kv_drv enabled "$filecol")"
kv_drv click "$filecol_box"
kv_expect_soon "file column edit after its box" "1" kv_drv enabled "$filecol"
kv_drv set-text "$filecol" 2
kv_drv click "$atbcol_box"
kv_expect_soon "attribute column edit after its box" "1" kv_drv enabled "$atbcol"
kv_drv set-text "$atbcol" 3
kv_drv tab "$tabs" 3
kv_drv click $((group_h + 3))  # 全てON
kv_expect_soon "隠し 全てON" "1" kv_drv checked $((group_h + 3))
kv_drv press 1  # 復元開始(&O)

kv_expect "summary" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: 2" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
kv_expect "log of the run" "$log" "$(kv_drv memo)"
kv_expect "a.txt read-only" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
kv_expect "a.txt hidden" "0x2" "$(kv_dosattrib "$KV_CWD/data/a.txt")"
kv_expect "b.txt writable" "-rw-" "$(stat -c %A "$KV_CWD/data/b.txt" | cut -c1-4)"
kv_expect "b.txt hidden" "0x2" "$(kv_dosattrib "$KV_CWD/data/b.txt")"

shows_stored_settings() {
  kv_expect "list path" "$list" "$(kv_drv get-text "$edit_list")"
  kv_expect "list type 自動 相対パス 絶対パス" "0 1 0" \
    "$(kv_drv checked $((listtype + 1))) $(kv_drv checked $((listtype + 2))) $(kv_drv checked $((listtype + 3)))"
  kv_expect "path boxes enabled: base, conversion" "1 0" "$(kv_drv enabled "$basepath") $(kv_drv enabled "$convpath")"
  kv_expect "path boxes checked: base, conversion" "0 0" "$(kv_drv checked "$basepath") $(kv_drv checked "$convpath")"
  kv_expect "file column: checked, enabled, number" "1 1 2" \
    "$(kv_drv checked "$filecol_box") $(kv_drv enabled "$filecol") $(kv_drv get-text "$filecol")"
  kv_expect "attribute column: checked, enabled, number" "1 1 3" \
    "$(kv_drv checked "$atbcol_box") $(kv_drv enabled "$atbcol") $(kv_drv get-text "$atbcol")"
  kv_expect "書込み禁止 items" "1 0 0 0" \
    "$(kv_drv checked $((group_r + 1))) $(kv_drv checked $((group_r + 2))) $(kv_drv checked $((group_r + 3))) $(kv_drv checked $((group_r + 4)))"
  kv_expect "隠し items" "0 0 1 0" \
    "$(kv_drv checked $((group_h + 1))) $(kv_drv checked $((group_h + 2))) $(kv_drv checked $((group_h + 3))) $(kv_drv checked $((group_h + 4)))"
}

# A column that is not a number: the standard error box, then the dialog is
# still there to correct it, and nothing has run.
open_params
kv_drv tab "$tabs" 2
kv_drv set-text "$filecol" x
kv_drv press 1
box=$(kv_drv wait-box)
kv_expect "error box" "Kovira
'x' は整数ではありません." "$box"
kv_drv press 1
kv_drv wait-no-box
kv_expect "dialog after the error" "$params" "$(kv_drv wait-window "$params" 2000)"
kv_expect "the refused text stays for correcting" "x" "$(kv_drv get-text "$filecol")"
kv_drv press 2  # キャンセル(&L)
kv_drv wait-no-window "$params"
kv_expect "log after the refused OK" "$log" "$(kv_drv memo)"

# Opened again, it shows what the first OK stored and the run kept, and
# nothing of the refused OK.
open_params
shows_stored_settings
kv_drv press 2
kv_drv wait-no-window "$params"

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
