# kv-langs: C
# Text grows with the screen: the log's font is the message font's height at
# the window's DPI, 1.5 times as high at 144 dpi (LogPixels, read when the
# program starts) as at 96, and so are the About box's title and the arrow
# of the parameters dialog; a window told that its DPI changed
# (WM_DPICHANGED, as on a move to another screen) shows its log, and a
# dialog its own fonts, at the new DPI at once.
memo=$(kv_id IDC_MEMO_RESULT)

# lfHeight of control $1's font (negative: the characters' height).
font_height() {
  local f
  f=$(kv_drv font "$1")
  echo "${f%% *}"
}
log_font_height() { font_height "$memo"; }
# The About box's title and the parameters dialog's arrow, as "title arrow".
dialog_font_heights() {
  kv_drv menu "$(kv_id IDM_ABOUT1)"
  local title arrow
  title=$(font_height "$(kv_id IDC_PRODUCTNAME)")
  kv_drv press 1
  kv_drv wait-no-window バージョン情報
  kv_drv menu "$(kv_id IDM_P1)"
  arrow=$(font_height "$(kv_id IDC_LABEL3)")
  kv_drv press 2
  kv_drv wait-no-window ファイルリストをパラメータを指定して開く
  echo "$title $arrow"
}
# $2 is 1.5 times $1, to the nearest pixel.
expect_one_and_a_half() {
  local twice=$(( $2 * 2 - $1 * 3 ))
  [ "${twice#-}" -le 1 ] || kv_fail "$3: $2 is not 1.5 times $1"
  echo "ok: $3 ($1 -> $2)"
}

set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

set_dpi 96
kv_start
kv_drv wait-main
at96=$(log_font_height)
[ "$at96" -lt 0 ] || kv_fail "the log's font at 96 dpi is $at96 high"
read -r title96 arrow96 <<<"$(dialog_font_heights)"
kv_drv dpi-changed 144
expect_one_and_a_half "$at96" "$(log_font_height)" "the log's font after WM_DPICHANGED to 144 dpi"
# The About box told the same: its title's own font follows.
kv_drv menu "$(kv_id IDM_ABOUT1)"
kv_drv wait-window バージョン情報 >/dev/null
kv_drv dpi-changed 144 バージョン情報
expect_one_and_a_half "$title96" "$(font_height "$(kv_id IDC_PRODUCTNAME)")" \
  "the About box's title after WM_DPICHANGED to 144 dpi"
kv_drv press 1
kv_drv wait-no-window バージョン情報
kv_drv close
kv_expect_exit 0

set_dpi 144
kv_start
kv_drv wait-main
expect_one_and_a_half "$at96" "$(log_font_height)" "the log's font at 144 dpi"
read -r title144 arrow144 <<<"$(dialog_font_heights)"
expect_one_and_a_half "$title96" "$title144" "the About box's title at 144 dpi"
expect_one_and_a_half "$arrow96" "$arrow144" "the parameters dialog's arrow at 144 dpi"
kv_drv close
kv_expect_exit 0
set_dpi 96
