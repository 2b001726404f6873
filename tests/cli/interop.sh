#!/usr/bin/env bash
# One list for both systems, on one tree on the local disk:
# - a list that kovira-cli.exe makes under Wine is restored by the Linux
#   `kovira`, and then kovira.exe and kovira-cli.exe see every row as listed
#   (H and S come to Wine through user.DOSATTRIB's hex text);
# - a list that the Linux `kovira` makes is restored by kovira.exe under
#   Wine, which keeps H and S in user.DOSATTRIB and R in the owner's write
#   bit, and never stores A.
# Wine sees /x/y as Z:\x\y: the relative lists need no conversion, and an
# absolute list is carried over with --convert.
# The prefix comes from the caller's WINEPREFIX; the folder of TMPDIR must
# keep user extended attributes. Exits 77 (skipped) when the Linux `kovira`
# has not been built.
#   interop.sh KOVIRA KOVIRA_EXE KOVIRA_CLI_EXE
set -uo pipefail
linux=$1
gui_exe=$2
cli_exe=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

[ -x "$linux" ] || cli_skip "no Linux kovira at $linux: build the native tree first (make native)"
work=$(cli_work_folder interop)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch xattr-probe && setfattr -n user.probe -v 1 xattr-probe 2>/dev/null ||
  cli_skip "$work keeps no user extended attributes"

# The Windows name of a Linux path, as Wine maps the root to Z:.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
dos() { setfattr -n user.DOSATTRIB -v "\"$2\"" "$1"; }
# The hex text a user.DOSATTRIB value starts with (the whole of a text
# value, the text before the NUL of a binary one: what Wine reads), as 0x%x.
dos_text() {
  local text
  text=$(getfattr --absolute-names --only-values -n user.DOSATTRIB "$1" 2>/dev/null | tr '\0' '\n' | head -n1)
  [ -n "$text" ] && printf '0x%x' "$((text))"
}
# "name text-of-user.DOSATTRIB owner-write-bit" lines of NAME... in $1.
stored() {
  local dir=$1 name text
  shift
  for name in "$@"; do
    text=$(dos_text "$dir/$name")
    echo "$name ${text:--} $(stat -c %A "$dir/$name" | cut -c3)"
  done
}

# Wine names Linux files through the locale's character set: only a UTF-8
# locale lets it see the Japanese names (under LANG=C it sees other names).
fixture() {
  if [ "$(locale charmap 2>/dev/null)" = UTF-8 ]; then cat; else LC_ALL=C grep -v '[^ -~]'; fi
}
# "path|letters" rows, as cli_rows gives them, of fixture lines "path letters ...".
rows_of() { { echo '.|'; awk '{ gsub("/", "\\", $1); print $1 "|" $2 }' <<<"$1"; } | LC_ALL=C sort; }

# --- A list made under Wine, restored on Linux.
# path, the listed letters, the value Wine keeps for H and S (R is the
# missing write bit), the value that scrambles it ("-": none).
one=$(fixture <<'TABLE'
a.txt A - 0x6
h.txt HA 0x2 -
s.txt SA 0x4 0x2
ro.txt RA - 0x4
表.txt HSA 0x6 -
ソフト.txt HA 0x2 -
sub H 0x2 -
sub/deep.txt SA 0x4 -
TABLE
)
count=$(($(wc -l <<<"$one") + 1))
mkdir -p one/sub
while read -r path letters value _; do
  [ "$path" = sub ] || printf '%s' "$path" >"one/$path"
  [ "$value" = - ] || dos "one/$path" "$value"
  [[ $letters != *R* ]] || chmod a-w "one/$path"
done <<<"$one"

cli_run wine-record 0 cli_english wine "$cli_exe" record one -o win.csv
cli_run wine-record-absolute 0 cli_english wine "$cli_exe" record one -o win-abs.csv --absolute
# Wine shows A on every file, never on a folder.
cli_expect "the list kovira-cli.exe made" "$(rows_of "$one")" "$(cli_rows win.csv)"

while read -r path _ _ scramble; do
  setfattr -x user.DOSATTRIB "one/$path" 2>/dev/null
  [ "$scramble" = - ] || dos "one/$path" "$scramble"
done <<<"$one"
cli_run wine-scrambled 1 cli_english wine "$cli_exe" verify win.csv -b one

cli_run linux-restore 0 cli_english "$linux" restore win.csv -b one
cli_grep linux-restore-summary err.txt "^kovira: $count rows restored, 0 failed"
cli_run wine-verify-cli 0 cli_english wine "$cli_exe" verify win.csv -b one
cli_grep wine-verify-cli-count err.txt "^kovira: $count rows match, 0 differ, 0 not found"
cli_run wine-verify-exe 0 wine "$gui_exe" win.csv "/b:$(winpath "$work/one")" /v /q
cli_run linux-verify 0 cli_english "$linux" verify win.csv -b one
# The absolute list names Z:\x\one; the Linux kovira names /x/one \x\one.
cli_run linux-verify-absolute 0 cli_english "$linux" verify win-abs.csv --convert="$(winpath "$work")>${work//\//\\}"
cli_grep linux-verify-absolute-count err.txt "^kovira: $count rows match, 0 differ, 0 not found"
# Every value now starts with the hex text of the listed word, which is what
# Wine reads (a new value is level 3, whose text comes first); R stayed in
# the write bit as well.
cli_expect "the text values Linux wrote for Wine" \
  "$(while read -r path letters _; do
       echo "$path $(cli_word "$letters") $([[ $letters == *R* ]] && echo - || echo w)"
     done <<<"$one")" \
  "$(stored one $(awk '{ print $1 }' <<<"$one"))"

# --- A list made on Linux, restored by kovira.exe under Wine.
# path, the listed letters, the value the Linux side keeps them in.
two=$(fixture <<'TABLE'
a.txt A 0x20
h.txt HA 0x22
hs.txt HSA 0x26
r.txt RA 0x21
表.txt SA 0x24
sub H 0x2
sub/x.txt A 0x20
TABLE
)
count=$(($(wc -l <<<"$two") + 1))
mkdir -p two/sub
while read -r path letters value; do
  [ "$path" = sub ] || printf '%s' "$path" >"two/$path"
  dos "two/$path" "$value"
done <<<"$two"
cli_run linux-record 0 cli_english "$linux" record two -o lin.csv
cli_expect "the list the Linux kovira made" "$(rows_of "$two")" "$(cli_rows lin.csv)"

while read -r path _; do setfattr -x user.DOSATTRIB "two/$path"; done <<<"$two"
cli_run wine-restore-exe 0 wine "$gui_exe" lin.csv "/b:$(winpath "$work/two")" /q
# Wine keeps H and S as text, R as the write bit, and no A at all.
cli_expect "what kovira.exe left on disk" \
  "$(while read -r path letters _; do
       word=$(($(cli_word "$letters") & 0x6))
       echo "$path $([ "$word" -eq 0 ] && echo - || printf '0x%x' "$word") $([[ $letters == *R* ]] && echo - || echo w)"
     done <<<"$two")" \
  "$(stored two $(awk '{ print $1 }' <<<"$two"))"
cli_run wine-verify-after-exe 0 wine "$gui_exe" lin.csv "/b:$(winpath "$work/two")" /v /q
# The Linux side reads R and A from the value, where Wine keeps neither:
# with those two left out, H and S are as listed.
cli_run linux-verify-h-s 0 cli_english "$linux" verify lin.csv -b two --keep=RA
cli_grep linux-verify-h-s-count err.txt "^kovira: $count rows match, 0 differ"
cli_run linux-verify-all 1 cli_english "$linux" verify lin.csv -b two
without_r_or_a=$(($(rows_of "$two" | grep -cv '|.*[RA]')))
cli_grep linux-sees-no-r-or-a err.txt "^kovira: $without_r_or_a rows match, $((count - without_r_or_a)) differ"

cli_end
