# A column switch that is not a whole number: the standard error box names the
# text, nothing is restored, and the window then opens normally.
kv_start list.csv /f:x
box=$(kv_drv wait-box)
kv_expect "box caption" "Kovira" "$(head -n1 <<<"$box")"
kv_expect "box text" "'x' は整数ではありません." "$(tail -n +2 <<<"$box")"
kv_drv press 1  # OK
kv_drv wait-no-box
kv_drv wait-main
kv_expect "window state" "shown" "$(kv_drv main-state)"
kv_expect "result log" "" "$(kv_drv memo)"
kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
