# Paths that code page 932 cannot hold, handed in through the window: an
# item dropped on the main window and on the parameters dialog, and a name
# typed into the save dialog. Nothing by those names exists, so no short name
# can stand in: an error box names the path as it is, and nothing else
# happens - no question, no list written, never "cafe.csv", which a best fit
# would have made of "café.csv". Under LANG=ja_JP.UTF-8 an existing accented
# list file is dropped as well: its short name stands in and the restore
# reads that very file.
refused="このパスは Shift_JIS で表せない文字を含むため使用できません。"
caption=ドロップ内容の確認
params=ファイルリストをパラメータを指定して開く
about=バージョン情報
edit_list=$(kv_id IDC_EDIT_FILELIST)

mkdir -p "$KV_CWD/data"
echo a >"$KV_CWD/data/a.txt"
printf keep >"$KV_CWD/data/cafe.csv"
data=$(kv_dos "$KV_CWD/data")

refused_box() {
  printf '%s\n' "Kovira" "$refused" "" "$1"
}

# Commands are handled in order: once the About box shows, whatever came
# before it has left no dialog or box behind.
nothing_follows() {
  kv_drv menu "$(kv_id IDM_ABOUT1)"
  kv_drv wait-window "$about" >/dev/null
  kv_drv wait-no-box 0
  kv_drv press 1
  kv_drv wait-no-window "$about"
}

kv_start
kv_drv wait-main

kv_drv drop "$KV_CWD/data/naïve.csv"
kv_expect "box of the dropped path" "$(refused_box "$data\\naïve.csv")" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
nothing_follows
kv_expect "log after the refused drop" "" "$(kv_drv memo)"

kv_drv menu "$(kv_id IDM_P1)"
kv_drv wait-window "$params" >/dev/null
kv_drv set-text "$edit_list" "before"
kv_drv drop-on "$params" "$KV_CWD/data/naïve.csv"
kv_expect "box of the path dropped on the dialog" "$(refused_box "$data\\naïve.csv")" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
kv_expect "list file edit after the refused drop" "before" "$(kv_drv get-text "$edit_list")"
# The same way, a path that can be used does reach the dialog.
kv_drv drop-on "$params" "$KV_CWD/data/a.txt"
kv_expect_soon "list file edit after a usable drop" "$data\\a.txt" kv_drv get-text "$edit_list"
kv_drv press 2
kv_drv wait-no-window "$params"

kv_drv drop "$KV_CWD/data"
kv_expect "folder drop box" "$caption
ドロップされたフォルダ $data 内の全ファイルをリストにします" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
kv_drv file-dialog "$KV_CWD/data/café.csv"
kv_expect "box of the name typed into the save dialog" "$(refused_box "$data\\café.csv")" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
nothing_follows
kv_expect "log after the refused name" "" "$(kv_drv memo)"
kv_expect "files after the refused name" "a.txt
cafe.csv" "$(ls "$KV_CWD/data" | LC_ALL=C sort)"
kv_expect "the best-fit twin" "keep" "$(cat "$KV_CWD/data/cafe.csv")"

if [ "${KV_LANG:-C}" != C ]; then
  # Under LANG=C Wine cannot hold an accented file name at all.
  kv_write_list "$KV_CWD/data/résumé.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2002/02/03 04:56:24,RA
LIST
  kv_drv drop "$KV_CWD/data/résumé.csv"
  box=$(kv_drv wait-box)
  # Wine makes up the short name; it is plain ASCII with a tilde, beside the list.
  name=${box#"$caption"$'\n'"ドロップされたファイル $data\\"}
  name=${name%" を元に属性を復元します"}
  [[ "$name" =~ ^[A-Z0-9_]+~[A-Z0-9]+\.CSV$ ]] ||
    kv_fail "the drop box names no short name of résumé.csv: $box"
  echo "ok: the drop box names the list by its short name $name"
  kv_drv press 1
  kv_expect "summary after the accented list" "復元完了
属性の復元が正常に終了しました。

正常処理ファイル数: 1" "$(kv_drv wait-box)"
  kv_drv press 1
  kv_drv wait-no-box
  kv_expect "log after the accented list" "OK : R__A__  $data\\a.txt" "$(kv_drv memo)"
  kv_expect "a.txt restored" "-r--" "$(stat -c %A "$KV_CWD/data/a.txt" | cut -c1-4)"
fi

kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
