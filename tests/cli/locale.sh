#!/usr/bin/env bash
# One language a run, chosen by the locale: the same errors under LANG=C and
# LANG=ja_JP.UTF-8, each wholly in its language and with the system's reason.
# Runs the Linux `kovira` natively (with its build folder, whose install is
# checked too), or kovira-cli.exe under Wine (the prefix comes from the
# caller's WINEPREFIX; its output is in the console's code page 932).
#   locale.sh PROGRAM [wine | BUILD-DIR]
set -uo pipefail
program=$(realpath "$1")
arg=${2:-}
runner=
build=
if [ "$arg" = wine ]; then runner=wine; else build=$arg; fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-locale.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' || cli_skip "the ja_JP.UTF-8 locale is not installed"

mkdir folder
echo x >file.txt

# stderr of a run under the locale $1, in UTF-8.
said() {
  local lang=$1 prog=$2
  shift 2
  if [ -n "$runner" ]; then
    LANG=$lang LC_ALL= LC_MESSAGES= "$runner" "$prog" "$@" 2>&1 >/dev/null | cli_wine_filter | tr -d '\r' |
      { if [ "$lang" = C ]; then cat; else iconv -f CP932 -t UTF-8; fi; }
  else
    LANG=$lang LC_ALL= LC_MESSAGES= LANGUAGE= "$prog" "$@" 2>&1 >/dev/null
  fi
}

# The system's own text for a missing file and a folder, as GNU cat says it.
reason() { LANG=$1 LC_ALL= LANGUAGE= cat "$2" 2>&1 >/dev/null | sed 's/.*: //'; }

# name | the object named | the words before it | args...
cases=$(cat <<'CASES'
missing-list|missing.csv|cannot open|verify missing.csv
folder-as-list|folder|cannot open|restore folder
record-a-file|file.txt|cannot list|record file.txt -o l.csv
record-missing|nowhere|cannot list|record nowhere -o l.csv
CASES
)

check_language() {  # name lang prog prefix-word
  local name=$1 lang=$2 prog=$3 object=$4 words=$5 command line rest
  shift 5
  command=$1
  line=$(said "$lang" "$prog" "$@")
  if [ "$lang" = C ]; then
    cli_grep "$name: English" <(printf '%s\n' "$line") "^kovira $command: $words $object: [[:print:]]+$"
    if [ -z "$runner" ] && [ "$name" != record-a-file ]; then
      cli_expect "$name: strerror's reason" "kovira $command: $words $object: $(reason C "$object")" "$line"
    fi
  else
    # Without the program's and command's names and the object, no Latin letter is left.
    rest=${line#"kovira $command: "}
    rest=${rest//"$object"/}
    if [ -n "$rest" ] && ! grep -q '[A-Za-z]' <<<"$rest" && [ "$rest" != "$line" ]; then
      echo "ok   $name: Japanese ($rest)"
    else
      cli_fail "$name: not wholly Japanese: $line"
    fi
    if [ -z "$runner" ] && [ "$name" != record-a-file ]; then
      grep -qF -- "$(reason ja_JP.UTF-8 "$object")" <<<"$line" ||
        cli_fail "$name: the reason is not strerror's ($(reason ja_JP.UTF-8 "$object")): $line"
    fi
  fi
}

while IFS='|' read -r name object words args; do
  # shellcheck disable=SC2086
  check_language "$name" C "$program" "$object" "$words" $args
  # shellcheck disable=SC2086
  check_language "$name" ja_JP.UTF-8 "$program" "$object" "$words" $args
done <<<"$cases"

# A row whose object is gone: its line on stderr in the run's language, with
# the system's reason (strerror's own natively).
mkdir rows && echo x >rows/here.txt && echo y >rows/gone.txt
kv_record() { if [ -n "$runner" ]; then "$runner" "$program" "$@"; else "$program" "$@"; fi; }
kv_record record rows -o rows.csv >/dev/null 2>&1 && rm rows/gone.txt
line=$(said C "$program" restore rows.csv -b rows | grep gone)
cli_grep "row refused, English" <(printf '%s\n' "$line") '^kovira: cannot read the attributes of .*gone\.txt: [[:print:]]+$'
[ -n "$runner" ] || cli_expect "row refused, strerror's reason" "${line##*: }" "$(reason C gone.txt)"
line=$(said ja_JP.UTF-8 "$program" restore rows.csv -b rows | grep gone)
rest=${line#kovira: }
rest=$(sed -E 's|^[^ ]*gone\.txt||' <<<"$rest")
if [ -n "$rest" ] && ! grep -q '[A-Za-z]' <<<"$rest"; then echo "ok   row refused, Japanese ($rest)"; else
  cli_fail "row refused, not wholly Japanese: [$rest] of $line"; fi
[ -n "$runner" ] || grep -qF -- "$(reason ja_JP.UTF-8 gone.txt)" <<<"$line" ||
  cli_fail "row refused: the reason is not strerror's: $line"

# diff's own refusals, its word on a path listed twice, and the undo list's
# own refusals (its name taken, the list itself), in each language.
kv_record record rows -o rel.csv >/dev/null 2>&1
kv_record record rows -o abs.csv --absolute >/dev/null 2>&1
: >empty.csv
: >taken.csv
{ cat rel.csv; tail -n +2 rel.csv; } >twice.csv
# name | the line's object (PATH in the lines) | args | in English | in Japanese
while IFS='|' read -r name object args english japanese; do
  for lang in C ja_JP.UTF-8; do
    if [ "$lang" = C ]; then wanted=$english; else wanted=$japanese; fi
    # shellcheck disable=SC2086
    line=$(said "$lang" "$program" $args | grep -F -- "${object:-kovira}" | head -n 1 |
      { if [ -n "$object" ]; then LC_ALL=C sed -E "s#[^ ]*$object#PATH#"; else cat; fi; })
    cli_expect "$name, $lang: wholly in its language" "$wanted" "$line"
  done
done <<'DIFF'
diff-kinds||diff rel.csv abs.csv|kovira diff: the lists are of different kinds (one relative, one absolute): their paths cannot be paired|kovira diff: リストの種類が違います (一方は相対パス、一方は絶対パス): パスを対にできません
diff-empty|empty.csv|diff empty.csv rel.csv|kovira diff: PATH: the list is empty|kovira diff: PATH: リストが空です
diff-twice|here.txt|diff twice.csv rel.csv|kovira: ! 2 rows in OLD  PATH|kovira: ! OLD に 2 行あります  PATH
undo-taken|taken.csv|restore rel.csv -b rows --undo=taken.csv|kovira restore: cannot create PATH: it exists already (or another run is writing it), and an undo list is never replaced; give a new name|kovira restore: PATH を作成できません: 既に存在するか、別の実行が書き込み中です。取り消しリストは置き換えません。別の名前を指定してください
undo-is-the-list|rel.csv|restore rel.csv -b rows --undo=rel.csv|kovira restore: cannot create PATH: it is the list being restored; give the undo list a name of its own|kovira restore: PATH を作成できません: 復元するリストそのものです。取り消しリストには別の名前を指定してください
DIFF

if [ -z "$runner" ]; then
  # Reasons of the file services' own, which no system error code carries:
  # a symbolic link and a named pipe take no attributes, and a value of
  # user.DOSATTRIB that Samba cannot read is left as it is. Each line is
  # wholly in the run's language: it is compared whole, its path aside.
  mkdir special && echo x >special/f.txt && ln -s f.txt special/link && mkfifo special/fifo
  "$program" record special -o special.csv >/dev/null 2>&1
  mkdir undecodable && echo x >undecodable/bad.txt
  mkfifo pipe.csv  # a list that changes under diff as it is read
  setfattr -n user.DOSATTRIB -v hidden undecodable/bad.txt 2>/dev/null || echo "skip dosattrib: no user.* attributes here"
  # name | the object's name | args | the line in English | in Japanese (PATH for the path)
  while IFS='|' read -r name object args english japanese; do
    [ "$name" != dosattrib ] || getfattr -n user.DOSATTRIB undecodable/bad.txt >/dev/null 2>&1 || continue
    for lang in C ja_JP.UTF-8; do
      if [ "$lang" = C ]; then wanted=$english; else wanted=$japanese; fi
      # The rest comes half a second after the first bytes, so that the
      # reader sees the pipe change after it began, whenever it looks.
      [ "$name" != diff-fifo ] ||
        { timeout 10 sh -c 'exec >pipe.csv; head -c 64 rel.csv; sleep 0.5; tail -c +65 rel.csv' & }
      # shellcheck disable=SC2086
      line=$(said "$lang" "$program" $args | grep -F -- "$object" | LC_ALL=C sed -E "s#[^ ]*$object#PATH#")
      cli_expect "$name, $lang: the reason in its language" "$wanted" "$line"
    done
  done <<'OWN'
link|link|restore special.csv -b special --set=H|kovira: cannot change the attributes: PATH: attributes are not written to a symbolic link|kovira: 属性を変更できません: PATH: シンボリックリンクには属性を書き込みません
fifo|fifo|restore special.csv -b special --set=H|kovira: cannot change the attributes: PATH: attributes are not written to a named pipe|kovira: 属性を変更できません: PATH: 名前付きパイプには属性を書き込みません
dosattrib|bad.txt|record undecodable -o undecodable.csv|kovira: left out, its attributes cannot be read: PATH: user.DOSATTRIB cannot be interpreted (a text that Samba cannot read as a hexadecimal number)|kovira: 属性を読み取れないので除きました: PATH: user.DOSATTRIB を解釈できません (Samba が 16 進数として読めない文字列です)
diff-fifo|pipe.csv|diff pipe.csv rel.csv|kovira diff: cannot read the file: PATH: it changed while it was read|kovira diff: ファイルを読み取れません: PATH: 読み込み中に変更されました
OWN
  # A language without a catalogue is English throughout, the reason too.
  cli_expect "no catalogue for fr: English" "kovira verify: cannot open missing.csv: No such file or directory" \
    "$(LANG=fr_FR.UTF-8 LANGUAGE=fr "$program" verify missing.csv 2>&1)"
  # LC_ALL over LANG, as everywhere.
  cli_grep "LC_ALL wins" <(LANG=C LC_ALL=ja_JP.UTF-8 "$program" verify missing.csv 2>&1) '^kovira verify: missing\.csv を開けません: '
  if [ -n "$build" ]; then
    # From an install: bin/kovira finds share/locale of its prefix.
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    cli_grep "installed: Japanese" <(said ja_JP.UTF-8 "$work/prefix/bin/kovira" verify missing.csv) \
      '^kovira verify: missing\.csv を開けません: '
  fi
fi
cli_end
