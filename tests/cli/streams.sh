#!/usr/bin/env bash
# The command line's contract, case by case: which stream each text goes to
# and each exit code. Runs the Linux `kovira` natively, or kovira-cli.exe
# under Wine (the prefix comes from the caller's WINEPREFIX).
#   streams.sh PROGRAM [wine]
set -uo pipefail
program=$1
runner=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-cli.XXXXXX")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
trap 'umount "$work/choice/mnt" 2>/dev/null; cli_nobody_umount; rm -rf "$work"' EXIT
cd "$work"

# The messages looked for are the English ones, whatever the caller's locale
# (the win32 tier runs under LANG=ja_JP.UTF-8 too); LANG, and with it Wine's
# code page, stays. Wine takes its UI language from LC_MESSAGES when that
# names a language.
kv() {
  if [ -n "$runner" ]; then env -u LC_ALL -u LANGUAGE LC_MESSAGES=en_US.UTF-8 "$runner" "$program" "$@"
  else env -u LC_ALL -u LANGUAGE LC_MESSAGES=en_US.UTF-8 "$program" "$@"; fi
}

mkdir -p tree/sub
echo a >tree/a.txt
echo b >tree/sub/b.txt
printf '%s\r\n' "$(printf 'ファイル名,ファイル名（相対パス）,更新日時,属性' | iconv -f UTF-8 -t CP932)" >empty-rows.csv
: >empty.csv

failures=0
# name | expected exit | stdout must match (grep -E, or "-" for empty) | stderr must match (or "-") | args...
check() {
  local name=$1 code=$2 out=$3 err=$4
  shift 4
  kv "$@" >out.txt 2>err.txt
  local rc=$?
  cli_wine_said err.txt
  local ok=1
  [ "$rc" -eq "$code" ] || { echo "FAIL $name: exit $rc, wanted $code"; ok=0; }
  if [ "$out" = "-" ]; then [ ! -s out.txt ] || { echo "FAIL $name: stdout not empty"; ok=0; }
  else grep -aqE -- "$out" out.txt || { echo "FAIL $name: stdout lacks /$out/"; ok=0; }; fi
  if [ "$err" = "-" ]; then [ ! -s err.txt ] || { echo "FAIL $name: stderr not empty"; ok=0; }
  else grep -aqE -- "$err" err.txt || { echo "FAIL $name: stderr lacks /$err/"; ok=0; }; fi
  if [ "$ok" -eq 1 ]; then echo "ok   $name"; else
    failures=$((failures + 1)); echo "  stdout:"; sed 's/^/    /' out.txt; echo "  stderr:"; sed 's/^/    /' err.txt; fi
}

# The program names itself as it is called: kovira, kovira-cli.exe.
me=kovira; [ -z "$runner" ] || me='kovira-cli\.exe'
check help              0 "^  $me record FOLDER"  -                       --help
check help-slash-q      0 "^  $me diff OLD NEW"   -                       '/?'
check help-of-restore   0 "^  $me restore LIST"   -                       restore --help
check help-of-verify    0 "^verify   works out"   -                       verify list.csv /?
check help-command      0 "^  $me diff OLD NEW"   -                       help diff
check hint-names-me     2 -  "see $me restore --help"                     restore
check version           0 '^kovira [0-9]+\.[0-9]+\.[0-9]+' -              --version
check no-command        2 -  'give a command'                            
check unknown-command   2 -  "unknown command 'frobnicate'"               frobnicate
check record            0 -  'kovira: 4 entries listed in'                record tree -o list.csv
# The same list with one more row, for an object that is not there.
{ cat list.csv; printf '"gone.txt","gone.txt",,A\r\n'; } >some-missing.csv
check record-no-output  2 -  'give the list file with -o'                 record tree
check record-no-folder  2 -  'cannot list missing: (No such file or directory|File not found)' record missing -o l2.csv
check record-file-folder 2 - 'cannot list tree/a.txt: it is a file, not a folder' record tree/a.txt -o l2.csv
check record-bad-option 2 -  "kovira record: unknown option '--bogus'"    record tree -o l3.csv --bogus
check record-no-value   2 -  "kovira record: option '-o' needs a value"   record tree -o
check restore           0 '^OK : ___[A_]__  .*sub.b\.txt' 'kovira: 4 rows restored, 0 failed' restore list.csv -b tree
check restore-switches  0 '^OK : _H_[A_]__  .*a\.txt' 'kovira: 4 rows restored' restore list.csv /b:tree /s:H
check restore-switch-q  0 -  -                                            restore list.csv /b:tree /q
check quiet-hides-ok    0 -  -                                            restore list.csv --base=tree --quiet
check restore-some-ng   1 '^NG :   .*gone\.txt' 'kovira: 4 rows restored, 1 failed' restore some-missing.csv -b tree
check restore-no-list   2 -  'missing\.csv'                               restore missing.csv
check restore-empty     2 -  'is empty'                                   restore empty.csv
check restore-header-only 0 - 'kovira: 0 rows restored, 0 failed'         restore empty-rows.csv
check restore-bad-option 2 - "kovira restore: unknown option '--bogus'"   restore list.csv --bogus
check verify-bad-cluster 2 - "kovira verify: unknown option '-z'"          verify list.csv -zzz
check restore-no-value  2 -  "option '--base' needs a value"              restore list.csv --base
check restore-bad-column 2 - "'x'"                                        restore list.csv --path-column=x
check restore-zero-column 2 - "column number .*'0'"                              restore list.csv -f 0
check restore-bad-type  2 -  'auto, absolute or relative'                 restore list.csv --list-type=sideways
check restore-bad-switch 2 - "unknown argument 'extra'"                   restore list.csv extra
check verify-match      0 '^OK : ' 'kovira: 4 rows match, 0 differ, 0 not found' verify list.csv -b tree
check verify-differs    1 '^NG : _H_[A_]__ -> ___[A_]__  .*a\.txt' 'rows match, 4 differ' verify list.csv -b tree --set=H
check verify-not-found  1 '^NG :   .*gone\.txt' '1 not found'  verify some-missing.csv -b tree
check verify-no-list    2 -  'missing\.csv'                               verify missing.csv
check verify-undo-refused 2 - 'an undo list belongs to restore'          verify list.csv --undo=u.csv
check restore-slash-v    1 '^NG : _H_'  'rows match, 4 differ'         restore list.csv /b:tree /s:H /v
check restore-undo      0 '_H_' 'changed objects listed in'               restore list.csv -b tree --set=H --undo=undo.csv
check verify-after      0 '^OK : _H_'  '4 rows match'                     verify list.csv -b tree --set=H
check undo-back         0 '^OK : ' 'rows restored, 0 failed'              restore undo.csv
check verify-undone     0 '^OK : ' '4 rows match'                         verify list.csv -b tree
check undo-into-folder  2 -  'tree'                                       restore list.csv -b tree --set=S --undo=tree
check undo-missing-dir  2 -  'nowhere'                                    restore list.csv -b tree --set=S --undo=nowhere/u.csv
# An undo list is never replaced and never left out silently: each refused before any row.
check undo-exists       2 -  'undo\.csv: it exists already.*never replaced'                                restore list.csv -b tree --set=S --undo=undo.csv
check undo-is-the-list  2 -  'list\.csv: it is the list being restored'                                restore list.csv -b tree --set=S --undo=list.csv
check undo-empty        2 -  .                                            restore list.csv -b tree --set=S --undo=
check undo-slash-u-empty 2 - .                                            restore list.csv /b:tree /s:S /u:
check verify-untouched  0 '^OK : ' '4 rows match'                         verify list.csv -b tree
# An option given twice: the last one counts, as GNU tools have it.
check option-twice-last-wins 0 '^OK : ' '4 rows match'                    verify list.csv -b nowhere -b tree
check policy-twice-last-wins 0 '^OK : ' '4 rows match'                    verify list.csv -b tree --set=H --as-listed=H
# Both streams into one file: every row's line, then the summary after them.
kv verify list.csv -b tree >both.txt 2>&1
cli_wine_said both.txt
if [ "$(grep -ac '^OK : ' both.txt)" -eq 4 ] && tail -n1 both.txt | grep -aq 'kovira: 4 rows match'; then
  echo "ok   one-file-order"
else
  echo "FAIL one-file-order: the rows and then the summary were wanted"; sed 's/^/    /' both.txt
  failures=$((failures + 1))
fi
# "-": stdout for record -o, stdin for restore and verify, so a list goes
# through a pipe; the bytes are the list's own (code page 932, CR LF).
kv record tree -o - >piped.csv 2>/dev/null
kv record tree -o filed.csv >/dev/null 2>&1
if cmp -s piped.csv filed.csv; then echo "ok   record-to-stdout"; else
  echo "FAIL record-to-stdout: the bytes differ from the list file's"; failures=$((failures + 1)); fi
kv record tree --output=- 2>/dev/null | kv verify - -b tree >out.txt 2>err.txt
rc=$?
cli_wine_said err.txt
if [ "$rc" -eq 0 ] && grep -aq 'rows match, 0 differ' err.txt && grep -aqE '^OK : .*b\.txt' out.txt; then
  echo "ok   pipe-record-verify"
else
  echo "FAIL pipe-record-verify: exit $rc"; sed 's/^/    /' out.txt err.txt; failures=$((failures + 1))
fi
(cd tree && kv verify - <../filed.csv >../out.txt 2>../err.txt)
if grep -aq '4 rows match' err.txt; then echo "ok   stdin-relative-from-here"; else
  echo "FAIL stdin-relative-from-here: a relative list on stdin starts from the current folder"
  sed 's/^/    /' err.txt; failures=$((failures + 1)); fi
check stdin-empty       2 -  '^kovira verify: - is empty'                 verify - </dev/null
kv record tree -o list2.csv >/dev/null 2>&1
kv record tree -o abs.csv --absolute >/dev/null 2>&1
check diff-same         0 -  '0 rows differ'                              diff list.csv list2.csv
check diff-kinds        2 -  'different kinds'                            diff list.csv abs.csv
check diff-empty        2 -  'empty'                                      diff list.csv empty.csv
check diff-no-list      2 -  'missing\.csv'                               diff list.csv missing.csv
check diff-one-arg      2 -  'give two lists'                             diff list.csv
echo x >tree/new.txt
kv record tree -o list3.csv >/dev/null 2>&1
check diff-added        1 '^\+ ___[A_]__  new\.txt' '1 rows differ'       diff list.csv list3.csv
if [ -z "$runner" ]; then
  echo z >tree/sub/z.txt
  kv record tree -o list4.csv >/dev/null 2>&1
  check diff-linux-path 1 '^\+ ___[A_]__  sub/z\.txt$' '1 rows differ' diff list3.csv list4.csv
fi
# A path listed twice with other attributes: said on stderr, and the list equals itself.
{ cat list.csv; printf '"a.txt","a.txt",,RHS\r\n'; } >twice.csv
check diff-duplicate-self 0 - '2 rows in OLD  a\.txt'                      diff twice.csv twice.csv

# What record leaves out by choice is said, and no failure.
mkdir -p choice/sub choice/keep && echo x >choice/a.txt && echo x >choice/b.log && echo x >choice/sub/c.txt && echo x >choice/keep/sub
check record-exclude    0 -  '2 entries left out by --exclude'           record choice -o choice.csv --exclude='*.txt' --exclude=sub/ --exclude=nothing
rows=$(cli_rows choice.csv 2>/dev/null | cut -d'|' -f1 | tr '\\' / | LC_ALL=C sort | tr '\n' ' ')
[ "$rows" = ". b.log keep keep/sub " ] || { echo "FAIL record-exclude: listed '$rows'"; failures=$((failures + 1)); }
check record-exclude-path 0 - '1 entries left out by --exclude'          record choice -o choice2.csv --exclude=sub/c.txt
check record-exclude-empty 2 - 'exclude is given as an empty text'       record choice -o choice3.csv --exclude=
[ ! -e choice3.csv ] || { echo "FAIL record-exclude-empty: a list was written"; failures=$((failures + 1)); }

if [ -z "$runner" ] && [ "$(id -u)" -eq 0 ] && mkdir -p choice/mnt && mount -t tmpfs kovira-x choice/mnt 2>/dev/null; then
  echo y >choice/mnt/far.txt
  check record-one-file-system 0 - '1 folders of other file systems listed but not entered' record choice -o choice4.csv -x
  grep -aq 'mnt.far' choice4.csv && { echo "FAIL record-one-file-system: the other file system was listed"; failures=$((failures + 1)); }
  grep -aq '"mnt"' choice4.csv || { echo "FAIL record-one-file-system: the mount point has no row"; failures=$((failures + 1)); }
  umount choice/mnt
elif [ -z "$runner" ]; then
  echo "(no tmpfs mount here: no -x case)"
fi

if [ -z "$runner" ]; then
  # Linux: a name code page 932 cannot hold is left out, said on stderr, and
  # the record ends with 1; the rest of the tree is listed.
  mkdir -p odd && echo x >odd/plain.txt && echo y >odd/café.txt
  check record-unholdable-name 1 - 'left out, the name has no code page 932 form: .*caf\\xC3\\xA9\.txt' record odd -o odd.csv
  grep -aq 'plain.txt' odd.csv || { echo "FAIL record-unholdable-name: plain.txt not listed"; failures=$((failures + 1)); }
  # Each name left out says its own reason: a double quote fits code page
  # 932 but no list row; U+301C, which Linux input methods type for 〜, has
  # no exact form there (it would come back as U+FF5E, another name).
  mkdir -p quoted && echo x >'quoted/say "hi".txt' && echo y >'quoted/〜wave.txt'
  check record-quote-reason 1 - 'left out, a list cannot hold a name with a double quote: .*say .hi.\.txt' record quoted -o quoted.csv
  grep -aq 'the name has no code page 932 form: .*wave\.txt' err.txt ||
    { echo "FAIL record-wave-dash-reason: $(cat err.txt)"; failures=$((failures + 1)); }
  check argument-wave-dash 2 - '〜work has no code page 932 form' record '〜work' -o w.csv

  # Linux paths in Linux's form: rows, progress and errors say /, a /b: or
  # --convert typed with / works, and the undo list holds "\" alone.
  check linux-rows-slash 0 "^OK : _H_[A_]__  $work/tree/sub/b\.txt\$" 'changed objects listed in '"$work"'/u-lin\.csv' \
    restore list.csv "/b:$work/tree" --set=H --undo=u-lin.csv
  if grep -aq / u-lin.csv || ! grep -aq 'tree\\sub\\b\.txt' u-lin.csv; then
    echo "FAIL linux-undo-separators: the undo list mixes separators"; sed 's/^/    /' u-lin.csv; failures=$((failures + 1))
  fi
  kv record tree -o abs-lin.csv --absolute >/dev/null 2>&1
  check linux-convert-slash 2 - "names an object that exists \\(the first is $work/copy/" \
    verify abs-lin.csv "--convert=$work/tree>$work/copy"
  kv restore u-lin.csv >/dev/null 2>&1
fi

# Workers: with -j 8 the folders are read ahead while the rows are made,
# with -j 1 the walk reads them alone; the list and all that stderr says
# (a folder that cannot be read, a name without a code page 932 form) are
# the same bytes. The unreadable folder needs a user other than root, so
# natively as root the runs are made as nobody; under Wine root reads it.
mkdir -p jobs jobs-out && chmod 777 jobs-out
for d in 1 2 3; do
  for e in 1 2 3 4; do mkdir -p jobs/d$d/e$e/f && echo x >jobs/d$d/e$e/f/x.txt && echo y >jobs/d$d/e$e/y$e.txt; done
done
echo z >jobs/d1/café.txt
mkdir -p jobs/d2/café-dir && echo q >jobs/d2/café-dir/in.txt
mkdir -p jobs/d3/locked && echo s >jobs/d3/locked/secret && chmod 000 jobs/d3/locked
as=()
here_jobs=$work
if [ -z "$runner" ] && [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  cli_nobody_mount "$work" && here_jobs=$cli_nobody_at
elif [ -z "$runner" ] && [ "$(id -u)" -eq 0 ]; then
  echo "(no setpriv here: root reads the locked folder, so -j is compared without it)"
fi
# setpriv starts the program itself: it may lie where nobody cannot reach.
jobs_said() { (cd "$here_jobs" && env -u LC_ALL -u LANGUAGE LC_MESSAGES=en_US.UTF-8 "${as[@]}" ${runner:+"$runner"} "$program" "$@"); }
for j in 1 8; do  # under one name, which stderr says
  jobs_said record jobs -o jobs-out/list.csv -j "$j" >"jobs-out/j$j.out" 2>"jobs-out/j$j.err"
  echo $? >"jobs-out/j$j.rc"
  cli_wine_said "jobs-out/j$j.err"
  mv jobs-out/list.csv "jobs-out/j$j.csv"
done
if cmp -s jobs-out/j1.csv jobs-out/j8.csv && cmp -s jobs-out/j1.err jobs-out/j8.err && cmp -s jobs-out/j1.rc jobs-out/j8.rc &&
   [ "$(grep -ac '^' jobs-out/j1.csv)" -ge 40 ]; then
  echo "ok   record-jobs-same-bytes (exit $(cat jobs-out/j1.rc))"
else
  echo "FAIL record-jobs-same-bytes: -j 1 and -j 8 differ"
  diff <(tr -d '\r' <jobs-out/j1.csv | iconv -f CP932 -t UTF-8) <(tr -d '\r' <jobs-out/j8.csv | iconv -f CP932 -t UTF-8) | head -20
  diff jobs-out/j1.err jobs-out/j8.err | head -20
  failures=$((failures + 1))
fi
if [ -z "$runner" ]; then
  # What the two runs had to say, so the comparison above covers it.
  grep -aq 'caf\\xC3\\xA9-dir' jobs-out/j1.err && grep -aq 'caf\\xC3\\xA9\.txt' jobs-out/j1.err ||
    { echo "FAIL record-jobs-names: $(cat jobs-out/j1.err)"; failures=$((failures + 1)); }
  if [ ${#as[@]} -gt 0 ]; then
    grep -aq 'cannot read folder .*locked/: Permission denied; nothing below' jobs-out/j1.err ||
      { echo "FAIL record-jobs-locked: $(cat jobs-out/j1.err)"; failures=$((failures + 1)); }
  fi
fi
chmod 755 jobs/d3/locked

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
