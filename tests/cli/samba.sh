#!/usr/bin/env bash
# The Linux `kovira` on a folder that a real, private smbd shares with
# "store dos attributes = yes" (tests/posix/lib-samba.sh), both ways:
# - `kovira restore` on the server's folder; then smbclient's allinfo and ls
#   show exactly the listed R, H, S and A;
# - attributes set with smbclient's setmode are what `kovira record` lists.
# Each way covers files that already have Samba's version-5 user.DOSATTRIB
# and files that have none. A value Kovira cannot decode is left as it is,
# and its row is NG with the reason on stderr.
# Needs root, samba and smbclient; exits 77 (skipped) without them.
#   samba.sh KOVIRA
set -uo pipefail
kovira=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/../posix/lib-samba.sh"

why=$(samba_unavailable) && cli_skip "no Samba server here: $why"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-samba.XXXXXX")
trap 'cli_nobody_umount; samba_stop "$work"; rm -rf "$work"' EXIT
share=$work/share
mkdir -p "$share/dir"
for f in none.txt v5.txt 表.txt plain.txt fresh.txt dir/in.txt; do printf '%s' "$f" >"$share/$f"; done
samba_start "$work" "$share" || { echo "FAIL smbd did not start"; exit 1; }

client() { samba_client "$work" "$1" >/dev/null 2>&1 || cli_fail "smbclient: $1"; }
# The first four bytes of a user.DOSATTRIB value, in hex ("" when none).
dos_head() { getfattr --only-values -n user.DOSATTRIB "$share/$1" 2>/dev/null | head -c4 | od -An -tx1 | tr -d ' \n'; }
# What smbclient shows of NAME...: "name word letters" lines, the word from
# allinfo and the R H S A letters of ls, in the order of the names.
shown() {
  local words name letters out
  words=$(samba_attributes "$work" "$@") || return 1
  for name in "$@"; do
    out=$(samba_client "$work" "ls \"$name\"" 2>/dev/null)
    letters=$(awk -v n="$(basename "$name")" '$1 == n && $2 !~ /^[0-9]+$/ { print $2 }' <<<"$out" |
      grep -o '[RHSA]' | LC_ALL=C sort | tr -d '\n')
    echo "$name $(sed -n 1p <<<"$words") ${letters:--}"
    words=$(sed 1d <<<"$words")
  done
}
# What the list's letters should look like in shown(): the allinfo word
# (folders with D, nothing at all shows N) and the R H S A letters.
listed() {
  local name letters word
  while IFS='|' read -r name letters; do
    word=$(($(cli_word "$letters") & 0x27))
    [ -d "$share/${name//\\//}" ] && word=$((word | 0x10))
    [ "$word" -ne 0 ] || word=0x80
    letters=$(grep -o '[RHSA]' <<<"$letters" | LC_ALL=C sort | tr -d '\n')
    printf '%s 0x%x %s\n' "${name//\\//}" "$word" "${letters:--}"
  done
}

# Version 5 values, written by the server itself; the others have none.
client 'setmode v5.txt +s; setmode plain.txt +a; setmode dir/in.txt +h'
for f in v5.txt plain.txt dir/in.txt; do
  cli_expect "smbclient wrote a version-5 value on $f" 00000500 "$(dos_head "$f")"
done
cli_expect "none.txt and 表.txt start without a value" "" "$(dos_head none.txt)$(dos_head 表.txt)"

cli_write_list "$work/list.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"none.txt","none.txt",2024/01/02 03:04:05,RHA
"v5.txt","v5.txt",2024/01/02 03:04:05,HA
"表.txt","表.txt",2024/01/02 03:04:05,SA
"plain.txt","plain.txt",2024/01/02 03:04:05,
"dir","dir",2024/01/02 03:04:05,H
"in.txt","dir\in.txt",2024/01/02 03:04:05,RS
LIST
cli_run restore 0 cli_english "$kovira" restore "$work/list.csv" -b "$share"
cli_grep restore-summary "$work/err.txt" '^kovira: 6 rows restored, 0 failed'
names=(none.txt v5.txt 表.txt plain.txt dir dir/in.txt)
cli_expect "smbclient shows the listed attributes" \
  "$(cli_rows "$work/list.csv" | listed | LC_ALL=C sort)" "$(shown "${names[@]}" | LC_ALL=C sort)"
for f in v5.txt plain.txt dir/in.txt; do
  cli_expect "$f keeps its version-5 value" 00000500 "$(dos_head "$f")"
done
# A new value is level 3 (Samba, ksmbd and Wine all read it), its text for Wine.
cli_expect "none.txt gets a level-3 value with the text 0x23" "0x23 0300" \
  "$(getfattr --only-values -n user.DOSATTRIB "$share/none.txt" 2>/dev/null | head -c4) $(
    getfattr --only-values -n user.DOSATTRIB "$share/none.txt" 2>/dev/null | od -An -tx1 -j6 -N2 | tr -d ' \n')"

# The other way: smbclient sets, kovira records. fresh.txt has no value
# until setmode writes one; plain.txt is left alone.
cli_expect "fresh.txt has no value before setmode" "" "$(dos_head fresh.txt)"
client 'setmode none.txt -rh; setmode v5.txt +rs; setmode 表.txt +h; setmode dir -h; setmode dir +s; setmode dir/in.txt -rs; setmode dir/in.txt +a; setmode fresh.txt +rh'
cli_run record 0 cli_english "$kovira" record "$share" -o "$work/back.csv"
cli_expect "kovira lists what setmode set" "$(LC_ALL=C sort <<'ROWS'
.|
dir|S
dir\in.txt|A
fresh.txt|RH
none.txt|A
plain.txt|
v5.txt|RHSA
表.txt|HSA
ROWS
)" "$(cli_rows "$work/back.csv")"
names+=(fresh.txt)
cli_expect "and what smbclient shows" "$(shown "${names[@]}" | LC_ALL=C sort)" \
  "$(cli_rows "$work/back.csv" | grep -v '^\.|' | listed | LC_ALL=C sort)"

# A value of a version nobody knows: left as it is, the row is NG.
printf x >"$share/odd.txt"
setfattr -n user.DOSATTRIB -v 0x000007000700000011000000060000000000000000000000 "$share/odd.txt"
cli_write_list "$work/odd.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"odd.txt","odd.txt",2024/01/02 03:04:05,H
"none.txt","none.txt",2024/01/02 03:04:05,A
LIST
cli_run undecodable 1 cli_english "$kovira" restore "$work/odd.csv" -b "$share"
cli_grep undecodable-row "$work/out.txt" '^NG : .*/odd\.txt$'
cli_grep undecodable-why "$work/err.txt" 'odd\.txt.*user\.DOSATTRIB'
cli_expect "the undecodable value is left as it was" 0x000007000700000011000000060000000000000000000000 \
  "$(getfattr --absolute-names --only-values -n user.DOSATTRIB "$share/odd.txt" | od -An -tx1 | tr -d ' \n' | sed 's/^/0x/')"

# Recorded by a user who may not read some attributes (user.* needs read
# permission), restored as root: what could not be read is left out of the
# list and named on stderr, so the restore leaves it as Samba shows it.
#   name         mode  set with setmode   recorded as
locked_cases=$(cat <<'CASES'
secret.txt     600   +hsa               -
open.txt       644   +h                 H
sealed         700   +s                 -
shut.txt       600   -                  -
CASES
)
locked=$share/locked
mkdir "$locked" "$work/nobody"
chmod 755 "$work" "$share" "$locked"
chmod 777 "$work/nobody"
while read -r name mode set _; do
  case $name in *.txt) printf x >"$locked/$name" ;; *) mkdir "$locked/$name" ;; esac
  [ "$set" = - ] || client "setmode \"locked/$name\" $set"
  chmod "$mode" "$locked/$name"
done <<<"$locked_cases"
before=$(shown $(awk '{ print "locked/" $1 }' <<<"$locked_cases"))
cli_nobody_mount "$work" || cli_fail "no mount of $work for nobody"
reach=$cli_nobody_at
cli_run unprivileged-record 1 cli_english setpriv --reuid=65534 --regid=65534 --clear-groups \
  "$kovira" record "$reach/share/locked" -o "$reach/nobody/locked.csv"
cli_nobody_umount
cli_expect "what nobody may read is listed, the rest left out" "$(LC_ALL=C sort <<'ROWS'
.|
open.txt|H
ROWS
)" "$(cli_rows "$work/nobody/locked.csv")"
while read -r name _ _ recorded; do
  [ "$recorded" = - ] || continue
  cli_grep "unprivileged-left-out-$name" "$work/err.txt" \
    "^kovira: left out, its attributes cannot be read: .*/locked/$name: .*Permission denied"
done <<<"$locked_cases"
cli_grep unprivileged-sealed-folder "$work/err.txt" '^kovira: cannot read folder .*/locked/sealed/'
cli_grep unprivileged-summary "$work/err.txt" '^kovira: 3 entries left out: their attributes could not be read'
cli_run root-restore 0 cli_english "$kovira" restore "$work/nobody/locked.csv" -b "$locked"
cli_expect "Samba shows what it showed before" "$before" \
  "$(shown $(awk '{ print "locked/" $1 }' <<<"$locked_cases"))"
cli_expect "secret.txt keeps H S A" "locked/secret.txt 0x26 AHS" "$(shown locked/secret.txt)"

cli_end
