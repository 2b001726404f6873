# The parameters dialog from the keyboard, and its preview of large lists:
# - it opens with the focus on the tab strip, and Tab goes from there through
#   the page to the buttons below and back to the strip (the layout's order);
# - Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up switch the
#   tabs, wrapping at either end;
# - "ファイル情報の取得" shows a 200,000-line list's first lines at once
#   (within a second; the lines are read in pieces while the dialog answers)
#   and then all of it; a list of one line of 50 MB shows too, and the dialog
#   answers while it is read; Cancel then closes the dialog.
# The code page plays no part here, and one language keeps the tier short.
# kv-langs: C
params=ファイルリストをパラメータを指定して開く
tabs=$(kv_id IDC_PAGECONTROL)
edit_list=$(kv_id IDC_EDIT_FILELIST)
memo=$(kv_id IDC_MEMO_FILEINFO)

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
kv_drv tab "$tabs" 0

# 200,000 rows: the first lines within a second, then every line.
awk 'BEGIN {
  print "ファイル名,ファイル名（相対パス）,更新日時,属性"
  for (i = 0; i < 200000; i++) printf "\"f%06d.txt\",\"d\\f%06d.txt\",2024/01/02 03:04:05,HA\n", i, i
}' | kv_write_list "$KV_CWD/big.csv"
kv_drv set-text "$edit_list" "$(kv_dos "$KV_CWD/big.csv")"
kv_drv press "$(kv_id IDC_BUTTON_GETINFO)"
ms=$(kv_drv wait-text-start "$memo" "ファイル名,ファイル名（相対パス）,更新日時,属性"$'\r\n''"f000000.txt"' 1000)
echo "ok: the first lines of 200,000 shown after $ms ms"
# Every line in UTF-16 units, with CR LF between them: the header's 25, and
# 52 for each row.
whole=$((25 + 200000 * (2 + 52)))
kv_expect_soon "the whole list in the preview (UTF-16 units)" "$whole" kv_drv text-length "$memo"

# One line of 50 MB: read while the dialog answers (its tab strip switches).
head -c 52428800 /dev/zero | tr '\0' x >"$KV_CWD/one-line.csv"
kv_drv set-text "$edit_list" "$(kv_dos "$KV_CWD/one-line.csv")"
kv_drv press "$(kv_id IDC_BUTTON_GETINFO)"
kv_drv tab "$tabs" 1
kv_drv tab "$tabs" 0
KV_SOON=60 kv_expect_soon "the 50 MB line in the preview" 52428800 kv_drv text-length "$memo"

kv_drv press 2
kv_drv wait-no-window "$params"
kv_drv close
kv_expect_exit 0
