#!/usr/bin/env bash
# Workers give the result of one: a restore and a verify with -j 1, -j 2 and
# -j 8 of the same scrambled tree print the same stdout and stderr, end with
# the same exit status, write the same undo rows (each in its own order) and
# leave every object with the same attributes. The tree holds folders with
# their contents; the list names objects twice (a hard link among them), a
# folder as "d" and "d\.",
# objects that are not there, and objects that refuse (a link, a pipe, a
# value of user.DOSATTRIB that cannot be read).
# On the local disk (user.DOSATTRIB), and as root on an NTFS volume mounted
# with ntfs-3g; with `wine`, kovira-cli.exe under Wine on the local disk
# (the prefix comes from the caller's WINEPREFIX).
#   workers.sh PROGRAM [wine]
set -uo pipefail
program=$(realpath "$1")
runner=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/../posix/lib-ntfs.sh"
work=$(cli_work_folder workers)
trap 'ntfs_umount "$work"; chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
cd "$work"
touch xattr-probe && setfattr -n user.probe -v 1 xattr-probe 2>/dev/null ||
  cli_skip "$work keeps no user extended attributes"

# The path the program is given for a Linux path.
arg() { if [ -n "$runner" ]; then local p=${1//\//\\}; echo "Z:$p"; else echo "$1"; fi; }

# store WORD PATH: the attribute word as the tree's volume keeps it.
store_dos() { setfattr -n user.DOSATTRIB -v "\"$(printf '0x%x' "$1")\"" "$2"; }
store_ntfs() { setfattr -n system.ntfs_attrib_be -v "$(printf '0x%08x' "$(($1 | 0x20))")" "$2"; }

# The same scrambled tree, made anew at $1 for each run: ten folders of
# twelve files, each with a word of its own, a link, a pipe (not on NTFS,
# where ntfs-3g keeps both as special files) and a file whose value cannot
# be read; and its list, relative, at $work/list.csv.
words=(0x0 0x1 0x2 0x4 0x3 0x6 0x7 0x20 0x21 0x26)
letters=(A RA HA SA RHA HSA RHSA "" R H RS)
make_tree() {
  local top=$1 store=$2 d f i=0
  rm -rf "$top"
  mkdir -p "$top"
  for d in $(seq 0 9); do
    mkdir "$top/d$d"
    for f in $(seq 0 11); do
      # Two bytes: ntfs-3g makes a file of one with S and not H a socket.
      printf xy >"$top/d$d/f$f.txt"
      "$store" "${words[$(((d * 7 + f * 3) % 10))]}" "$top/d$d/f$f.txt"
    done
    "$store" "${words[$((d % 7))]}" "$top/d$d"
  done
  ln "$top/d0/f0.txt" "$top/d9/hard.txt"  # one object by two names
  ln -s f0.txt "$top/d1/link"
  [ "$store" = store_ntfs ] || mkfifo "$top/d2/pipe"
  printf x >"$top/d3/bad.txt"
  [ "$store" = store_ntfs ] || setfattr -n user.DOSATTRIB -v 0x0000 "$top/d3/bad.txt"
}
{
  echo 'ファイル名,ファイル名（相対パス）,更新日時,属性'
  for d in $(seq 0 9); do
    echo "\"d$d\",\"d$d\",2024/01/02 03:04:05,${letters[$((d % 11))]}"
    for f in $(seq 0 11); do
      echo "\"f$f.txt\",\"d$d\\f$f.txt\",2024/01/02 03:04:05,${letters[$(((d * 5 + f) % 11))]}"
    done
    # d0\f0.txt again by its other name, while its own row may be in flight.
    [ "$d" -ne 0 ] || echo '"hard.txt","d9\hard.txt",2024/01/02 03:04:05,HSA'
  done
  echo '"f2.txt","d4\f2.txt",2024/01/02 03:04:05,RH'
  echo '"f2.txt","d4\f2.txt",2024/01/02 03:04:05,S'
  echo '"d5","d5\.",2024/01/02 03:04:05,H'
  echo '"link","d1\link",2024/01/02 03:04:05,HA'
  echo '"pipe","d2\pipe",2024/01/02 03:04:05,HA'
  echo '"bad.txt","d3\bad.txt",2024/01/02 03:04:05,HA'
  echo '"gone.txt","d6\gone.txt",2024/01/02 03:04:05,A'
  echo '"f7.txt","d7\f7.txt",2024/01/02 03:04:05,RHSA'
} | cli_write_list "$work/list.csv"

# One run of `command` with `jobs` workers on a fresh tree at `top`: its
# streams, its exit status, its undo rows sorted and the attributes the tree
# is left with (a record of it with one worker), in $work/run-JOBS.
run() {
  local command=$1 jobs=$2 top=$3 store=$4 out=$work/run-$command-$2 rc=0 undo=()
  mkdir -p "$out"
  make_tree "$top" "$store"
  rm -f "$work/undo.csv"
  [ "$command" = verify ] || undo=(--undo="$(arg "$work/undo.csv")")
  kv "$command" "$(arg "$work/list.csv")" -b "$(arg "$top")" -j "$jobs" "${undo[@]}" \
    >"$out/stdout" 2>"$out/stderr" || rc=$?
  echo "$rc" >"$out/status"
  if [ -f "$work/undo.csv" ]; then head -n1 "$work/undo.csv" && tail -n +2 "$work/undo.csv" | LC_ALL=C sort; fi >"$out/undo"
  kv record "$(arg "$top")" -o "$(arg "$work/state.csv")" -j 1 >/dev/null 2>&1
  cli_rows "$work/state.csv" >"$out/state"
}

compare() {  # what command top store
  local what=$1 command=$2 part jobs
  run "$command" 1 "$3" "$4"
  # With 8 workers a batch is one row; with 2, several, whose objects are
  # all identified before the first of them is done.
  for jobs in 2 8; do
    run "$command" "$jobs" "$3" "$4"
    for part in stdout stderr status undo state; do
      cli_expect "$what $command: -j $jobs $part as -j 1" "$(cat "$work/run-$command-1/$part")" \
        "$(cat "$work/run-$command-$jobs/$part")"
    done
  done
  # What is compared must be worth comparing: rows of every kind, and what
  # the objects that refuse said.
  cli_grep "$what $command: NG rows" "$work/run-$command-1/stdout" '^NG : '
  cli_grep "$what $command: OK rows" "$work/run-$command-1/stdout" '^OK : '
  # Linux refuses the link; Wine follows it, and refuses the pipe.
  local refused=link
  [ -z "$runner" ] || refused=pipe
  [ "$command" = verify ] || cli_grep "$what: a refusal's reason" "$work/run-$command-1/stderr" "$refused"
}

compare "local disk" restore "$work/t" store_dos
# The hard link's row comes after d0\f0.txt's: its word is the object's last.
cli_grep "local disk: a hard link's row last" "$work/run-restore-8/state" '^d0.f0.txt\|HSA$'
cli_grep "local disk: the undo rows" "$work/run-restore-1/undo" '^"f[0-9]+[.]txt",'
cli_grep "local disk: the pipe's reason" "$work/run-restore-1/stderr" 'pipe'
compare "local disk" verify "$work/t" store_dos

if [ -z "$runner" ]; then
  if why=$(ntfs_unavailable); then
    echo "skip NTFS: $why"
  elif ntfs_mount "$work"; then
    compare NTFS restore "$work/mnt/t" store_ntfs
    compare NTFS verify "$work/mnt/t" store_ntfs
  else
    cli_fail "could not mount an NTFS image"
  fi
fi
cli_end
