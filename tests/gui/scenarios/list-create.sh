# A folder dropped onto the main window becomes a list file: the drop is
# confirmed, the save dialog takes the name and the list kind (file type 1
# relative, 2 absolute), and the saved file holds the header and one row per
# entry, byte for byte: names with commas, a sub-folder's rows right after
# its own, local times (TZ=UTC here), attribute letters, code page 932, CR LF.
# The log then shows the same list.
caption=ドロップ内容の確認
export TZ=UTC

tree=$KV_CWD/tree
dos_tree=$(kv_dos "$tree")
mkdir -p "$tree/sub"
# Made in reverse: the rows must come in the folder's own order, not ours.
printf z >"$tree/z.txt"
printf i >"$tree/sub/in.txt"
printf a >"$tree/a,b.txt"
setfattr -n user.DOSATTRIB -v '"0x2"' "$tree/sub"
setfattr -n user.DOSATTRIB -v '"0x4"' "$tree/sub/in.txt"
touch -d '2002-02-03 04:56:24.75 UTC' "$tree/a,b.txt"
touch -d '2002-02-01 23:59:59 UTC' "$tree/sub/in.txt"
touch -d '2002-02-06 08:00:01 UTC' "$tree/z.txt"
japanese_row=
if [ "${KV_LANG:-C}" != C ]; then
  # Under LANG=C Wine cannot hold a Japanese file name at all.
  printf j >"$tree/日本語,メモ.txt"
  touch -d '2002-02-07 12:00:00 UTC' "$tree/日本語,メモ.txt"
  japanese_row=yes
fi
chmod a-w "$tree/a,b.txt"
touch -d '2002-02-02 10:00:00 UTC' "$tree/sub"
touch -d '2002-02-01 09:15:00 UTC' "$tree"

# The list as it must be saved, in UTF-8, one line a line; $1 is what comes
# before each path.
expected_list() {
  local kind=相対パス
  [ -z "$1" ] || kind=フルパス
  printf '%s\n' "ファイル名,ファイル名（$kind）,更新日時,属性" \
    "\".\",\"$1.\",2002/02/01 09:15:00," \
    "\"a,b.txt\",\"$1a,b.txt\",2002/02/03 04:56:24,RA" \
    "\"sub\",\"$1sub\",2002/02/02 10:00:00,H" \
    "\"in.txt\",\"$1sub\\in.txt\",2002/02/01 23:59:59,SA" \
    "\"z.txt\",\"$1z.txt\",2002/02/06 08:00:01,A"
  if [ -n "$japanese_row" ]; then
    printf '%s\n' "\"日本語,メモ.txt\",\"$1日本語,メモ.txt\",2002/02/07 12:00:00,A"
  fi
}

# Drops the tree, confirms, saves the list as $1 with file type $2.
make_list() {
  kv_drv drop "$tree"
  kv_expect "folder drop box" "$caption
ドロップされたフォルダ $dos_tree 内の全ファイルをリストにします" "$(kv_drv wait-box)"
  kv_drv press 1
  kv_drv wait-no-box
  kv_expect "file type $2" "$3" "$(kv_drv file-filter "$2")"
  kv_drv file-dialog "$1"
}

# A list file's text with its line ends made visible.
shown() {
  iconv -f CP932 -t UTF-8 "$1" | sed 's/\r$/<CR>/'
}

# The saved file against the expected text: the same bytes, or a diff.
expect_list_file() {  # what file prefix
  local want=$KV_CWD/expected.csv
  expected_list "$3" | kv_write_list "$want"
  kv_expect "$1: header bytes before CR LF" 47 "$(head -n1 "$2" | tr -d '\r\n' | wc -c)"
  if ! cmp -s "$want" "$2"; then
    kv_fail "$1 differs:
$(diff <(shown "$want") <(shown "$2") | sed 's/^/    /')"
  fi
  echo "ok: $1 byte for byte"
}

kv_start
kv_drv wait-main

make_list "$KV_CWD/relative.csv" 1 "リストファイル（相対パス）"
kv_expect_soon "log after the relative list" "$(expected_list "")" kv_drv memo
expect_list_file "relative list" "$KV_CWD/relative.csv" ""

# Select all from the log's own menu (Shift+F10, then its "すべて選択(&A)";
# Ctrl+A is the About shortcut) and copy with Ctrl+C, as a user would: the
# clipboard gets the whole log, which is the saved list's text, CR LF and all.
kv_drv clipboard-clear
kv_key shift+F10
sleep 1
kv_key a ctrl+c
kv_expect "the log copied out" "$(shown "$KV_CWD/relative.csv")" "$(kv_drv clipboard)"

make_list "$KV_CWD/absolute.csv" 2 "リストファイル（絶対パス）"
kv_expect_soon "log after the absolute list" "$(expected_list "$dos_tree\\")" kv_drv memo
expect_list_file "absolute list" "$KV_CWD/absolute.csv" "$dos_tree\\"

kv_expect "nothing else in the tree" "a,b.txt
sub
sub/in.txt
z.txt${japanese_row:+
日本語,メモ.txt}" "$(cd "$tree" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)"

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
