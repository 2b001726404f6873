# The parameters dialog from the keyboard:
# - it opens with the focus on the tab strip, and Tab goes from there through
#   the page to the buttons below and back to the strip (the layout's order);
# - Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up switch the
#   tabs, wrapping at either end; Cancel then closes the dialog.
# The code page plays no part here, and one language keeps the tier short.
# kv-langs: C
params=ファイルリストをパラメータを指定して開く
tabs=$(kv_id IDC_PAGECONTROL)

kv_start
kv_drv wait-main
kv_drv menu "$(kv_id IDM_P1)"
kv_drv wait-window "$params" >/dev/null

# The focus, asked until it is where a key put it (keys arrive through X).
focus_after() {  # what expected-id keys...
  local what=$1 want=$2
  shift 2
  kv_key "$@"
  kv_expect_soon "$what" "$want" kv_drv focus-id
}
kv_expect_soon "focus at the opening" "$tabs" kv_drv focus-id
order=""
for id in IDC_EDIT_FILELIST IDC_BUTTON_FILELIST IDC_BUTTON_GETINFO IDC_MEMO_FILEINFO IDC_BUTTON_SETDEFAULT IDOK \
          IDCANCEL; do
  case $id in IDOK) n=1 ;; IDCANCEL) n=2 ;; *) n=$(kv_id "$id") ;; esac
  focus_after "Tab to $id" "$n" Tab >/dev/null
  order="$order $id"
done
focus_after "Tab after キャンセル" "$tabs" Tab >/dev/null
focus_after "Shift+Tab back to キャンセル" 2 shift+Tab >/dev/null
echo "ok: Tab order: the tab strip$order, the tab strip"

tab_after() {  # what expected-index keys...
  local what=$1 want=$2
  shift 2
  kv_key "$@"
  kv_expect_soon "$what" "$want" kv_drv tab-index "$tabs"
}
tab_after "Ctrl+Tab" 1 ctrl+Tab
tab_after "Ctrl+Tab again" 2 ctrl+Tab
tab_after "Ctrl+Shift+Tab" 1 ctrl+shift+Tab
tab_after "Ctrl+Page Down" 2 ctrl+Next
tab_after "Ctrl+Page Down to the last" 3 ctrl+Next
tab_after "Ctrl+Page Down wraps" 0 ctrl+Next
tab_after "Ctrl+Page Up wraps" 3 ctrl+Prior
tab_after "Ctrl+Page Up" 2 ctrl+Prior
kv_drv press 2
kv_drv wait-no-window "$params"
kv_drv close
kv_expect_exit 0
