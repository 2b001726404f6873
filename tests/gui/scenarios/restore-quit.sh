# kovira.exe list.csv /q: the run restores the list (a missing file among its
# rows) without ever showing the window or a box, and the program ends by
# itself with exit code 0. A box would hold the program open until answered.
cd "$KV_CWD"
printf h >h.txt
printf s >s.txt
printf r >r.txt
chmod a-w h.txt
setfattr -n user.DOSATTRIB -v '"0x2"' s.txt
kv_write_list list.csv <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"h.txt","h.txt",2024/01/02 03:04:05,HA
"s.txt","s.txt",2024/01/02 03:04:05,SA
"gone.txt","gone.txt",2024/01/02 03:04:05,R
"r.txt","r.txt",2024/01/02 03:04:05,RA
LIST
cd - >/dev/null

kv_start list.csv /q
# Until it has ended: no message box, and the main window never shown.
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

on_disk() {
  local f
  for f in h.txt s.txt r.txt; do
    printf '%s %s %s\n' "$f" "$(stat -c %A "$KV_CWD/$f" | cut -c2-3)" "$(kv_dosattrib "$KV_CWD/$f")"
  done
}
kv_expect "attributes on disk" "h.txt rw 0x2
s.txt rw 0x4
r.txt r- " "$(on_disk)"
[ ! -e "$KV_CWD/gone.txt" ] || kv_fail "the missing file was created"
