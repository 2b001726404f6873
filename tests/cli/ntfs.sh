#!/usr/bin/env bash
# The Linux `kovira` on a real NTFS volume: an image made by mkntfs, mounted
# with ntfs-3g (tests/posix/lib-ntfs.sh). Attributes set through the driver
# are recorded, scrambled, restored; after unmounting, ntfsinfo reads every
# listed object's word straight from the image and it must be what the list
# says. What the driver will not do (C on or off a file, S without H on a
# one-byte file, which ntfs-3g would turn into a socket) ends as an NG row
# with exit code 1 and the reason on stderr; those objects already have what
# the list says, so ntfsinfo's check covers them too.
# Needs root, the ntfs-3g package and /dev/fuse; exits 77 (skipped) without.
#   ntfs.sh KOVIRA
set -uo pipefail
kovira=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/../posix/lib-ntfs.sh"

why=$(ntfs_unavailable) && cli_skip "no NTFS volume here: $why"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-ntfs.XXXXXX")
trap 'ntfs_umount "$work"; rm -rf "$work"' EXIT
ntfs_mount "$work" || { echo "FAIL could not mount an NTFS image"; exit 1; }
vol=$work/mnt

word() { setfattr -n system.ntfs_attrib_be -v "$2" "$vol/$1"; }

# ソ is 0x83 0x5C in code page 932: a trail byte that must not split the name.
mkdir "$vol/d" "$vol/packed" "$vol/empty"
printf aa >"$vol/a.txt"
printf p >"$vol/plain.txt"
printf hyou >"$vol/表.txt"
printf soft >"$vol/ソフト.txt"
printf cc >"$vol/d/c.txt"
word packed 0x00000830
# A file made in a compressed folder is compressed, and ntfs-3g cannot undo it.
printf qq >"$vol/packed/q.txt"
word a.txt 0x00000023
word plain.txt 0x00000080
word 表.txt 0x00000022
word ソフト.txt 0x00000024
word d 0x00000006
word d/c.txt 0x00000021

# An empty folder is listed like any other, and is no folder that could not be read.
cli_run record 0 cli_english "$kovira" record "$vol" -o "$work/list.csv"
cli_grep record-summary "$work/err.txt" '^kovira: 10 entries listed in '
# Workers reading the folders ahead give the same list, and say the same.
cli_run record-j1 0 cli_english "$kovira" record "$vol" -o "$work/jobs.csv" -j 1
cp "$work/jobs.csv" "$work/j1.csv" && cp "$work/err.txt" "$work/j1.err"
cli_run record-j8 0 cli_english "$kovira" record "$vol" -o "$work/jobs.csv" -j 8
cli_expect "record -j 8: the bytes of -j 1" "$(od -An -c "$work/j1.csv")" "$(od -An -c "$work/jobs.csv")"
cli_expect "record -j 8: the stderr of -j 1" "$(cat "$work/j1.err")" "$(cat "$work/err.txt")"
cli_run record 0 cli_english "$kovira" record "$vol" -o "$work/list.csv"
# The volume's root is hidden and system, as on Windows.
cli_expect "rows of the list" "$(LC_ALL=C sort <<'ROWS'
.|HSA
a.txt|RHA
d|HS
d\c.txt|RA
empty|A
packed|AC
packed\q.txt|AC
plain.txt|
ソフト.txt|SA
表.txt|HA
ROWS
)" "$(cli_rows "$work/list.csv")"

word a.txt 0x00000080
word plain.txt 0x00000027
word 表.txt 0x00000001
word ソフト.txt 0x00000002
word d 0x00000000
word d/c.txt 0x00000006
word packed 0x00000010
cli_run scrambled-verify 1 cli_english "$kovira" verify "$work/list.csv" -b "$vol"
cli_grep scrambled-count "$work/err.txt" '^kovira: 3 rows match, 7 differ, 0 not found'

cli_run restore 0 cli_english "$kovira" restore "$work/list.csv" -b "$vol"
cli_expect "restore: an OK line per row" 10 "$(grep -c '^OK : ' "$work/out.txt")"
cli_grep restore-summary "$work/err.txt" '^kovira: 10 rows restored, 0 failed'
cli_grep restore-marks "$work/out.txt" '^OK : RH_A__  .*/mnt/a\.txt$'
cli_grep restore-name-with-5c "$work/out.txt" '^OK : __SA__  .*/mnt/ソフト\.txt$'
cli_run verify 0 cli_english "$kovira" verify "$work/list.csv" -b "$vol"

# Rows the driver refuses; a.txt and 表.txt are asked for what they have.
cli_write_list "$work/refused.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,RHAC
"plain.txt","plain.txt",2024/01/02 03:04:05,S
"q.txt","packed\q.txt",2024/01/02 03:04:05,A
"表.txt","表.txt",2024/01/02 03:04:05,HA
LIST
cli_run refused 1 cli_english "$kovira" restore "$work/refused.csv" -b "$vol"
cli_grep refused-summary "$work/err.txt" '^kovira: 1 rows restored, 3 failed'
cli_grep refused-c-on "$work/out.txt" '^NG : .*/mnt/a\.txt$'
cli_grep refused-c-off "$work/out.txt" '^NG : .*/mnt/packed/q\.txt$'
cli_grep refused-interix "$work/out.txt" '^NG : .*/mnt/plain\.txt$'
cli_grep refused-ok-row "$work/out.txt" '^OK : _H_A__  .*/mnt/表\.txt$'
cli_grep refused-why-c-on "$work/err.txt" 'a\.txt.*the driver did not change the compression state'
cli_grep refused-why-c-off "$work/err.txt" 'q\.txt.*the driver did not change the compression state'
cli_grep refused-why-interix "$work/err.txt" 'plain\.txt.*into a pipe or a socket'

# ntfsinfo reads $STANDARD_INFORMATION from the image, without the driver.
ntfs_umount "$work" || { echo "FAIL the volume stays busy"; exit 1; }
expected="" found=""
while IFS='|' read -r path letters; do
  inside=/${path//\\//}
  [ "$inside" != /. ] || inside=/
  expected+="$inside $(cli_word "$letters")"$'\n'
  got=$(ntfs_attributes "$work" "$inside") || got=0x-1
  found+="$inside $(printf '0x%x' $((got & 0x827)))"$'\n'
done < <(cli_rows "$work/list.csv")
cli_expect "ntfsinfo shows the listed R H S A C" "$expected" "$found"

cli_end
