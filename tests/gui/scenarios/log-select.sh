# The log selects as an edit box does, with the real mouse and keyboard: a
# drag over part of a line of Japanese text copies exactly the characters
# dragged over, a double click a word, Shift+End from there to the line's
# end. The line is the header of a list just made, which the log shows.
tree=$KV_CWD/tree
mkdir -p "$tree"
printf a >"$tree/a.txt"

kv_start
kv_drv wait-main
kv_drv drop "$tree"
kv_drv wait-box >/dev/null
kv_drv press 1
kv_drv wait-no-box
kv_drv file-filter 1 >/dev/null
kv_drv file-dialog "$KV_CWD/list.csv"
header=ファイル名,ファイル名（相対パス）,更新日時,属性
kv_expect_soon "the log's first line" "$header" sh -c "wine '$KV_DRIVER' memo | tr -d '\r' | head -n1"

memo=$(kv_id IDC_MEMO_RESULT)
read -r _ line_height cell_width <<<"$(kv_drv font "$memo")"
read -r left top <<<"$(kv_drv client-origin "$memo")"
# The screen point in the left half of cell $1 of the first line: the text
# starts 2 pixels in.
x_of() { echo $((left + 2 + $1 * cell_width + cell_width / 4)); }
y=$((top + line_height / 2))

# 相対パス takes cells 23 to 30: "ファイル名," is 11 cells, "ファイル名（" 12.
kv_drv clipboard-clear
xdotool mousemove "$(x_of 23)" "$y" mousedown 1 mousemove "$(x_of 27)" "$y" mousemove "$(x_of 31)" "$y" mouseup 1
kv_key ctrl+c
kv_expect "a drag over 相対パス" "相対パス" "$(kv_drv clipboard)"

# 更新日時 takes cells 34 to 41.
kv_drv clipboard-clear
xdotool mousemove "$(x_of 36)" "$y" click --repeat 2 --delay 80 1
kv_key ctrl+c
kv_expect "a double click on 更新日時" "更新日時" "$(kv_drv clipboard)"
kv_drv clipboard-clear
kv_key shift+End ctrl+c
kv_expect "Shift+End from there" "更新日時,属性" "$(kv_drv clipboard)"

kv_drv close
kv_expect_exit 0
