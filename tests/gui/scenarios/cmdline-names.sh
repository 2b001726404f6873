# kv-langs: ja_JP.UTF-8
# A list file named on the command line that code page 932 cannot hold and
# that does not exist, so no short name can stand in: an error box names it
# as it was given, nothing runs - not "cafe-missing.csv", the list a best fit
# would have made of it - and /q does not end the program: the window opens.
# (Under LANG=C Wine itself cannot pass an accented argument on.)
cd "$KV_CWD"
printf a >a.txt
kv_write_list cafe-missing.csv <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2002/02/03 04:56:24,RA
LIST
cd - >/dev/null

kv_start café-missing.csv /q
kv_expect "box naming the argument" "Kovira
このパスは Shift_JIS で表せない文字を含むため使用できません。

café-missing.csv" "$(kv_drv wait-box)"
kv_drv press 1
kv_drv wait-no-box
kv_drv wait-main
kv_expect "window state" "shown" "$(kv_drv main-state)"
kv_expect "result log" "" "$(kv_drv memo)"
kv_expect "a.txt untouched" "-rw-" "$(stat -c %A "$KV_CWD/a.txt" | cut -c1-4)"
kv_drv menu "$(kv_id IDM_N1)"
kv_expect_exit 0
