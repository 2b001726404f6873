# kovira.exe started from a batch file, as a user's script writes it:
#   kovira.exe list.csv /b:"<folder with a blank>\" /q
# The quotes group the folder and go; its final backslash stays a backslash
# and does not swallow the closing quote, so /q is a switch of its own: the
# run restores into that folder and the program ends without a box.
cd "$KV_CWD"
mkdir "My Folder"
printf h >"My Folder/h.txt"
kv_write_list list.csv <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"h.txt","h.txt",2024/01/02 03:04:05,HA
LIST
printf '"%s" list.csv /b:"%s\\" /q\r\n' "$(kv_dos "$KV_EXE")" "$(kv_dos "$KV_CWD/My Folder")" >run.bat
cd - >/dev/null

# cmd waits for the program it starts from a batch file.
(cd "$KV_CWD" && exec wine cmd /c run.bat) &
KV_PID=$!
deadline=$((SECONDS + 30))
while kill -0 "$KV_PID" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || kv_fail "the program still runs after 30 s"
  if box=$(wine "$KV_DRIVER" wait-box 0 2>/dev/null); then
    kv_fail "a box appeared: $(tr -d '\r' <<<"$box")"
  fi
  state=$(wine "$KV_DRIVER" main-state 2>/dev/null | tr -d '\r') || true
  [ "$state" != shown ] || kv_fail "the main window was shown"
  sleep 0.1
done
kv_expect_exit 0
kv_expect "hidden attribute in the base folder" "0x2" "$(kv_dosattrib "$KV_CWD/My Folder/h.txt")"
