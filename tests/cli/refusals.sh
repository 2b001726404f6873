#!/usr/bin/env bash
# What the command line refuses, case by case: each row gives the arguments,
# the exit status and what each stream holds, and every row checks that no
# object changed: the attributes, mode bits, sizes and times of everything
# under the work folder are the same before and after. Runs the Linux
# `kovira` natively, or kovira-cli.exe under Wine (the prefix comes from the
# caller's WINEPREFIX).
#   refusals.sh PROGRAM [wine]
set -uo pipefail
program=$(realpath "$1")
runner=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
work=$(cli_work_folder refusals)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
io=$work/io   # the streams of each run, outside what is compared
mkdir -p "$io" "$work/t"
cd "$work/t"

# Everything under the work folder: path, mode, size, modification time, and
# every extended attribute (the DOS attributes of Samba, Wine and Kovira).
state() {
  (cd "$work/t" && find . -printf '%p %m %s %T@\n' | LC_ALL=C sort &&
    getfattr -R -h -d -m - --absolute-names . 2>/dev/null)
}

# name | exit | stdout (grep -E, or "-" for empty) | stderr (or "-") | args...
refuse() {
  local name=$1 code=$2 out=$3 err=$4 before after rc=0 ok=1
  shift 4
  before=$(state)
  # A row that failed before may have changed the tree: each starts from the fixture.
  if [ "$before" != "$fixture" ]; then scramble; before=$(state); fi
  kv "$@" >"$io/out.txt" 2>"$io/err.txt" || rc=$?
  after=$(state)
  [ "$rc" -eq "$code" ] || { echo "FAIL $name: exit $rc, wanted $code"; ok=0; }
  if [ "$out" = "-" ]; then [ ! -s "$io/out.txt" ] || { echo "FAIL $name: stdout not empty"; ok=0; }
  else grep -aqE -- "$out" "$io/out.txt" || { echo "FAIL $name: stdout lacks /$out/"; ok=0; }; fi
  if [ "$err" = "-" ]; then [ ! -s "$io/err.txt" ] || { echo "FAIL $name: stderr not empty"; ok=0; }
  else grep -aqE -- "$err" "$io/err.txt" || { echo "FAIL $name: stderr lacks /$err/"; ok=0; }; fi
  # One message, not a line per row.
  [ "$code" -ne 2 ] || [ "$(wc -l <"$io/err.txt")" -le 1 ] || { echo "FAIL $name: more than one line on stderr"; ok=0; }
  [ "$before" = "$after" ] || { echo "FAIL $name: the tree changed"; diff <(echo "$before") <(echo "$after") | sed 's/^/    /'; ok=0; }
  if [ "$ok" -eq 1 ]; then echo "ok   $name (exit $rc)"; else
    failures=$((failures + 1))
    echo "  stdout:"; sed 's/^/    /' "$io/out.txt"; echo "  stderr:"; sed 's/^/    /' "$io/err.txt"
  fi
}

# share.csv, beside the tree, lists H on every entry; the entries have S
# instead, so that any row a refused run would still carry out leaves a mark.
mkdir -p share/sub
echo a >share/a.txt
echo b >share/sub/b.txt
kv record share -o share.csv >/dev/null 2>&1
kv restore share.csv -b share --set=H >/dev/null 2>&1
kv record share -o share.csv >/dev/null 2>&1
kv restore share.csv -b share --set=S --clear=H >/dev/null 2>&1
grep -aq 'sub.b.txt' share.csv || { echo "FAIL setup: no list of share"; exit 1; }
# In the tree too, for a user who runs from inside it.
cp share.csv share/sub/inside.csv
# The same list as UTF-8 (as an editor may save it), and bytes that are none.
iconv -f CP932 -t UTF-8 share.csv >utf8.csv
# Garbage made the same way each run: 64 lines of 63 bytes from a fixed
# linear congruential sequence. Each line starts with 0xFF, which is no byte
# of code page 932, and no line holds a separator ('\', '/', ':'), a quote
# or NUL, so no row can name an existing object (a lone '\' would name the
# root, and the run would then go ahead on it).
garbage() {
  local seed=17 line col byte hex out=
  for ((line = 0; line < 64; line++)); do
    out+='\xff'
    for ((col = 0; col < 62; col++)); do
      seed=$(((seed * 1103515245 + 12345) % 2147483648))
      byte=$(((seed >> 16) % 255 + 1))
      case $byte in 10 | 13 | 34 | 47 | 58 | 92) byte=255 ;; esac
      printf -v hex '\\x%02x' "$byte"
      out+=$hex
    done
    out+='\n'
  done
  printf "$out"
}
garbage >random.bin
mkdir folder.csv
echo x >plain.txt
mkdir -p out-folder
kv record share -o abs.csv --absolute >/dev/null 2>&1
# Every object's attributes as they are now, the work folder's own
# included, to put back what a failed row changed.
kv record "$work/t" -o "$io/fixture.csv" >/dev/null 2>&1
scramble() { kv restore "$io/fixture.csv" -b "$work/t" >/dev/null 2>&1; }
fixture=$(state)

# The long policy options take the six letters, nothing else.
refuse set-a-word            2 - "kovira restore: --set takes the attribute letters R H S A C E .*'hidden'" restore share.csv -b share --set=hidden
refuse set-unknown-letter    2 - "--set takes the attribute letters .*'Q'"      restore share.csv -b share --set=Q
refuse keep-empty            2 - "--keep takes the attribute letters"           restore share.csv -b share --keep=
refuse clear-with-comma      2 - "--clear takes the attribute letters .*'R,H'"  restore share.csv -b share --clear=R,H
refuse as-listed-word        2 - "--as-listed takes"                             restore share.csv -b share --as-listed=all
refuse verify-set-word       2 - "kovira verify: --set takes"                    verify share.csv -b share --set=hidden
# After LIST only the exact forms of the Windows switches.
cd share
refuse linux-path-after-list 2 - "unknown argument '/home/alice/docs'.*-b" restore ../share.csv /home/alice/docs
cd ..
refuse var-path-is-no-verify 2 - "unknown argument '/var/tmp'"                 restore share.csv /var/tmp
refuse longer-flag           2 - "unknown argument '/quiet'"                    restore share.csv /b:share /quiet
refuse longer-list-type      2 - "unknown argument '/m:Abs'"                    restore share.csv /b:share /m:Abs
refuse switch-without-colon  2 - "unknown argument '/b'"                        restore share.csv /b
# Columns and conversions that cannot be used.
refuse column-zero           2 - "-f/--path-column takes a column number .*'0'" restore share.csv -b share -f 0
refuse column-word           2 - "'abc'"                                        restore share.csv -b share -f abc
refuse column-too-large      2 - "'99999999999'"                                restore share.csv -b share -f 99999999999
refuse column-switch-word    2 - "/f: takes a column number .*'abc'"           restore share.csv /b:share /f:abc
refuse column-switch-empty   2 - "/a: takes a column number"                    restore share.csv /b:share /a:
refuse convert-no-separator  2 - "-c/--convert takes OLD>NEW or NEW<OLD"        restore share.csv --convert=share
refuse convert-last-separator 2 - "-c/--convert takes"                          restore share.csv --convert='share>'
refuse convert-switch-no-separator 2 - "/c: takes OLD>NEW"                      restore share.csv /c:share
refuse empty-base           2 - "-b/--base is given as an empty text"          restore share.csv -b ''
refuse empty-undo           2 - "-u/--undo is given as an empty text"           restore share.csv -b share --undo=
refuse empty-list-name      2 - "LIST is given as an empty text"                restore '' -b share
refuse empty-base-switch    2 - "/b: is given as an empty text"                 restore share.csv /b:
refuse empty-undo-switch    2 - "/u: is given as an empty text"                 restore share.csv /b:share /u:
# A number of workers: 1 to 256 in decimal digits, nothing else.
refuse jobs-zero            2 - "kovira restore: -j/--jobs takes a number of workers from 1 to 256, not '0'" restore share.csv -b share -j 0
refuse jobs-too-many        2 - "-j/--jobs takes .*'100000'"                    restore share.csv -b share -j 100000
refuse jobs-one-too-many    2 - "-j/--jobs takes .*'257'"                       verify share.csv -b share --jobs=257
refuse jobs-signed          2 - "-j/--jobs takes .*'[+]4'"                      restore share.csv -b share -j +4
refuse jobs-word            2 - "-j/--jobs takes .*'all'"                       verify share.csv -b share --jobs=all
refuse jobs-empty           2 - "-j/--jobs takes .*''"                          restore share.csv -b share --jobs=
refuse jobs-record-zero     2 - "kovira record: -j/--jobs takes .*'0'"          record share -o jobs.csv -j 0
# Runs that cannot mean anything: one message, nothing changed.
refuse no-base-own-row      2 - "no row of share.csv names anything under .*; give the folder the list was made from with -b" restore share.csv
refuse no-base-verify       2 - "kovira verify: no row of share.csv names anything under" verify share.csv
refuse base-missing         2 - "the base folder .*nonexistent does not exist"  restore share.csv -b /nonexistent
refuse list-as-utf8         2 - "utf8.csv does not read as a file list"         restore utf8.csv -b share
refuse list-random-bytes    2 - "random.bin does not read as a file list"       restore random.bin -b share
refuse list-a-program       2 - "/bin/ls does not read as a file list"          restore /bin/ls
refuse list-a-program-verify 2 - "does not read as a file list"                 verify /bin/ls
refuse headerless-garbage   2 - "no row of random.bin names an object that exists" restore random.bin -H
refuse list-a-folder        2 - "folder.csv"                                    restore folder.csv -b share
refuse list-missing         2 - "missing.csv"                                   restore missing.csv -b share
refuse column-without-type  2 - "with -f its header names no path column"      restore share.csv -b share -f 2
refuse column-beyond-row    2 - "no row of share.csv names anything under"      restore share.csv -b share -f 9 -m relative
refuse convert-unmatched    2 - "no row of abs.csv has '.nowhere' in its path"  restore abs.csv --convert='\nowhere>\x'
refuse convert-to-nothing   2 - "no row of abs.csv names an object that exists" restore abs.csv --convert='share>gone'
refuse convert-switch-unmatched 2 - "no row of share.csv has 'D:.old'"          restore share.csv /b:share '/c:D:\old>D:\new'
if [ "$(id -u)" -ne 0 ]; then
  cp share.csv unreadable.csv && chmod 000 unreadable.csv
  fixture=$(state)
  refuse list-unreadable    2 - "unreadable.csv"                                restore unreadable.csv -b share
else
  echo "(as root every file is readable: no unreadable-list row)"
fi
# record: what it is given must be a folder, and the list a file.
refuse record-empty-folder  2 - "FOLDER is given as an empty text"              record '' -o new.csv
refuse record-a-file        2 - "cannot list plain.txt: it is a file, not a folder" record plain.txt -o new.csv
refuse record-into-folder   2 - "cannot save the list as out-folder: it is a folder" record share -o out-folder
refuse record-missing-dir   2 - "cannot save the list as nowhere/new.csv: its folder does not exist" record share -o nowhere/new.csv

# A full disk under the rows: said on stderr, exit 2.
for args in "verify share.csv -b share" "--help"; do
  rc=0
  kv $args >/dev/full 2>"$io/err.txt" || rc=$?
  cli_expect "full disk, ${args%% *}: exit status" 2 "$rc"
  cli_grep "full disk, ${args%% *}: said" "$io/err.txt" "^kovira ${args%% *}: cannot write to stdout: "
done

cli_end
