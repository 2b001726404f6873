# A list path that does not exist: the error box captioned "エラー" names the
# place and the file; after OK the window stays, the log is empty and the
# rerun command is still disabled. With /q the same box shows, and after OK
# the program ends by itself.
error_box() {
  printf '%s\n' "エラー" "エラー発生場所 : StrLoadFromFile" "エラーの種類 : ファイル $1 は開けません"
}

kv_start missing.csv
kv_expect "error box" "$(error_box missing.csv)" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
kv_drv wait-main
kv_expect "window state after OK" "shown" "$(kv_drv main-state)"
kv_expect "log" "" "$(kv_drv memo)"
rerun=$(kv_drv menu-items)
kv_expect "rerun item" "  $(kv_id IDM_R1) 属性復元の再実行(&R)\tCtrl+R [disabled]" \
  "$(grep -F "$(kv_id IDM_R1) " <<<"$rerun")"
kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0

missing=$KV_CWD/no/such/list.csv
kv_start "$(kv_dos "$missing")" /q
kv_expect "error box under /q" "$(error_box "$(kv_dos "$missing")")" "$(kv_drv wait-box)"
kv_drv press 1
kv_expect_exit 0
