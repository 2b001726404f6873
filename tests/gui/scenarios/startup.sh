# kovira.exe with no arguments: the main window opens with the Japanese menu,
# nothing runs, and the Exit command ends the program with code 0.
kv_start
kv_drv wait-main
kv_expect "window state" "shown" "$(kv_drv main-state)"
kv_expect "menu" "ファイル(&F)
  $(kv_id IDM_M1) ファイルリスト作成...(&M)
  -
  $(kv_id IDM_O1) ファイルリストを開いて属性復元...(&O)
  $(kv_id IDM_P1) ファイルリストをパラメータ指定して開く...(&P)
  $(kv_id IDM_V1) ファイルリストと照合...(&V)
  -
  $(kv_id IDM_R1) 属性復元の再実行(&R)
  -
  $(kv_id IDM_N1) 終了(&X)
ヘルプ(&H)
  $(kv_id IDM_HELP2) HTMLヘルプ(&H)
  -
  $(kv_id IDM_ABOUT1) バージョン情報(&A)" "$(kv_menu_captions)"
kv_expect "result log" "" "$(kv_drv memo)"
kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
