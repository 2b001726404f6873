# Every menu command chosen through the menu: the rerun command is disabled
# until a run has gone through a list, cancelling the picker, the open dialog
# or the parameters dialog changes nothing, the open command runs the chosen
# list, help shows no error, About opens its box, Exit ends the program.
about=バージョン情報
picker=指定ディレクトリ以下の全ファイルをリスト出力
params=ファイルリストをパラメータを指定して開く

mkdir -p "$KV_CWD/data"
echo a >"$KV_CWD/data/a.txt"
kv_write_list "$KV_CWD/data/list.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,RA
LIST
log="OK : R__A__  $(kv_dos "$KV_CWD/data")\\a.txt"

# The rerun item's line of the menu, with its state.
rerun_item() {
  local items
  items=$(kv_drv menu-items)
  grep -F "$(kv_id IDM_R1) " <<<"$items"
}

# The File menu sets the rerun item's state when it opens: the state a user
# sees, read while the menu is open (Alt+F), then closed again.
expect_rerun_item_when_opened() {
  kv_key alt+f
  kv_expect_soon "$1" "  $(kv_id IDM_R1) 属性復元の再実行(&R)\tCtrl+R$2" rerun_item
  kv_key Escape Escape
}

# The caption of the next message box.
box_caption() {
  local box
  box=$(kv_drv wait-box)
  printf '%s\n' "${box%%$'\n'*}"
}

# Menu commands are posted in order: once the About box of a later command
# shows, the earlier one has been handled; no box may have come with it.
about_after_commands() {
  kv_drv menu "$(kv_id IDM_ABOUT1)"
  kv_drv wait-window "$about" >/dev/null
  kv_drv wait-no-box 0
  kv_drv press 1
  kv_drv wait-no-window "$about"
}

kv_start
kv_drv wait-main
expect_rerun_item_when_opened "rerun item before any run" " [disabled]"

kv_drv menu "$(kv_id IDM_M1)"
kv_drv wait-window "$picker" >/dev/null
kv_drv press 2
kv_drv wait-no-window "$picker"
about_after_commands

kv_drv menu "$(kv_id IDM_O1)"
kv_drv get-text 1148 >/dev/null  # the open dialog's file name field
open=$(kv_top_caption)
kv_drv press 2
kv_drv wait-no-window "$open"
about_after_commands

kv_drv menu "$(kv_id IDM_P1)"
kv_drv wait-window "$params" >/dev/null
kv_drv press 2  # キャンセル(&L)
kv_drv wait-no-window "$params"
about_after_commands
kv_expect "log after the cancelled commands" "" "$(kv_drv memo)"
expect_rerun_item_when_opened "rerun item after the cancelled commands" " [disabled]"

kv_drv menu "$(kv_id IDM_HELP2)"
about_after_commands

kv_drv menu "$(kv_id IDM_O1)"
kv_drv file-dialog "$KV_CWD/data/list.csv"
kv_expect "summary box" "復元完了" "$(box_caption)"
kv_drv press 1
kv_drv wait-no-box
kv_expect "log after the open command" "$log" "$(kv_drv memo)"
expect_rerun_item_when_opened "rerun item after a run" ""

chmod u+w "$KV_CWD/data/a.txt"
kv_drv menu "$(kv_id IDM_R1)"
kv_expect "summary box of the rerun" "復元完了" "$(box_caption)"
kv_drv press 1
kv_drv wait-no-box
kv_expect "log after the rerun" "$log" "$(kv_drv memo)"
kv_expect "a.txt read-only again" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
