# Shared by the command-line tests that meet real peers (ntfs.sh, samba.sh,
# interop.sh). Source it; `failures` counts what went wrong, and cli_end
# ends the script with it.
#
#   cli_skip WHY               says why the test cannot run here; exit 77
#                              (ctest's SKIP_RETURN_CODE)
#   cli_expect NAME WANT GOT   compares two texts
#   cli_run NAME CODE CMD...   runs CMD with stdout in $work/out.txt and
#                              stderr in $work/err.txt; the exit code must be CODE
#   cli_english CMD...         runs CMD with its messages in English
#   cli_grep NAME FILE REGEX   FILE must have a line matching REGEX (grep -E)
#   cli_write_list FILE        writes the UTF-8 lines on stdin as a list:
#                              code page 932, CR LF
#   cli_rows LIST              the rows of a list as "path|letters" lines, in
#                              UTF-8, sorted by path
#   cli_word LETTERS           the attribute word of R H S A C E letters, 0x%x
#   kv ARGS...                 runs $program with ARGS, under $runner (wine)
#                              when that is set, its messages in English;
#                              $work must exist
#   cli_wine_said FILE...      moves Wine's own messages out of FILE
#   cli_wine_filter            the same for a pipe
#   cli_work_folder NAME       makes the script's work folder
#   cli_nobody_mount FOLDER    mounts FOLDER (as root) on $cli_nobody_at, a
#                              folder below /tmp that user nobody reaches: the
#                              folders above a build tree (a clone in /root,
#                              say) may be shut to nobody
#   cli_nobody_umount          ends that mount; a script's EXIT trap calls it
#
# Wine's own messages (the err class that the tiers turn on in WINEDEBUG:
# "err:channel:function ...", after the thread's id once it has one) are no
# part of what a program says: they go from its stderr to the test's own
# output, so that a run that fails shows why Wine gave up on it (a program
# that exits 1 before its first line, say) and no comparison sees them.

failures=0
exec {cli_out}>&1
cli_wine_line='^([0-9a-f]{4}:)?(err|warn|fixme|trace):[A-Za-z0-9_]+:'

cli_wine_said() {
  local f
  for f in "$@"; do
    grep -aqE "$cli_wine_line" "$f" 2>/dev/null || continue
    grep -aE "$cli_wine_line" "$f" | sed 's/^/wine said: /' >&"$cli_out"
    grep -avE "$cli_wine_line" "$f" >"$f.not-wine"
    mv "$f.not-wine" "$f"
  done
}

cli_wine_filter() {
  local said
  said=$(mktemp "${TMPDIR:-/tmp}/kovira-said.XXXXXX")
  cat >"$said"
  cli_wine_said "$said"
  cat "$said"
  rm -f "$said"
}

# KOVIRA_TEST_TMP, where the test's definition sets it, names a folder on a
# disk that keeps user extended attributes. Not TMPDIR: Debian's Wine finds
# its server below TMPDIR, and a test with a TMPDIR of its own would start
# a Wine session of its own for every program, beside the tier's.
cli_work_folder() {
  mktemp -d "${KOVIRA_TEST_TMP:-${TMPDIR:-/tmp}}/kovira-$1.XXXXXX"
}

cli_nobody_at=
cli_nobody_mount() {
  cli_nobody_at=$(mktemp -d /tmp/kovira-nobody.XXXXXX) && chmod 755 "$cli_nobody_at" &&
    mount --bind "$1" "$cli_nobody_at"
}

cli_nobody_umount() {
  [ -n "$cli_nobody_at" ] || return 0
  umount "$cli_nobody_at" 2>/dev/null
  rmdir "$cli_nobody_at" && cli_nobody_at=
}

cli_skip() {
  echo "SKIP: $1"
  exit 77
}

cli_fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

cli_expect() {
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    cli_fail "$1"
    echo "  wanted:"; sed 's/^/    /' <<<"$2"
    echo "  got:"; sed 's/^/    /' <<<"$3"
  fi
}

cli_run() {
  local name=$1 code=$2 rc=0
  shift 2
  "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
  cli_wine_said "$work/err.txt"
  if [ "$rc" -eq "$code" ]; then
    echo "ok   $name (exit $rc)"
  else
    cli_fail "$name: exit $rc, wanted $code"
    echo "  stdout:"; sed 's/^/    /' "$work/out.txt"
    echo "  stderr:"; sed 's/^/    /' "$work/err.txt"
  fi
}

# The messages the scripts look for are the English ones, whatever the
# caller's locale (the win32 tier runs under LANG=ja_JP.UTF-8 too); LANG, and
# with it Wine's code page, stays. Wine takes its UI language from
# LC_MESSAGES when that names a language. (A subshell, since CMD may be a
# function; bash's word on a locale it lacks goes nowhere.)
cli_english() {
  (
    unset LC_ALL LANGUAGE
    export LC_MESSAGES=en_US.UTF-8 2>/dev/null
    "$@"
  )
}

cli_grep() {
  if grep -aqE -- "$3" "$2"; then
    echo "ok   $1"
  else
    cli_fail "$1: $(basename "$2") lacks /$3/"
    sed 's/^/    /' "$2"
  fi
}

cli_write_list() {
  sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$1"
}

cli_rows() {
  iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' |
    sed -n 's/^"[^"]*","\([^"]*\)",[^,]*,\([A-Z]*\)$/\1|\2/p' | LC_ALL=C sort
}

cli_word() {
  local word=0 i
  for ((i = 0; i < ${#1}; i++)); do
    case ${1:i:1} in
      R) word=$((word | 0x1)) ;;
      H) word=$((word | 0x2)) ;;
      S) word=$((word | 0x4)) ;;
      A) word=$((word | 0x20)) ;;
      C) word=$((word | 0x800)) ;;
      E) word=$((word | 0x4000)) ;;
    esac
  done
  printf '0x%x\n' "$word"
}

kv() {
  [ -n "${runner:-}" ] || { cli_english "$program" "$@"; return; }
  local rc=0
  cli_english "$runner" "$program" "$@" 2>"$work/.kv-err" || rc=$?
  cli_wine_said "$work/.kv-err"
  cat "$work/.kv-err" >&2
  return "$rc"
}

cli_end() {
  if [ "$failures" -eq 0 ]; then
    echo "all checks passed"
    exit 0
  fi
  echo "$failures check(s) failed"
  exit 1
}
