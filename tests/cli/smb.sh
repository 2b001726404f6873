#!/usr/bin/env bash
# The Linux `kovira` on a share of a real, private smbd reached through
# libsmbclient (smb://127.0.0.1:PORT/share), without mounting it:
# - record over SMB is byte for byte the local record of the server's folder;
# - restore and verify through smb:// as a guest, with -A (a password with
#   % @ : and a blank), with the environment and by a conversion whose NEW
#   is smb://; smbclient's allinfo then shows exactly the listed R H S A,
#   and the undo list takes the restore back;
# - a list whose rows go to the server and to local folders;
# - the same through smb://[::1]:PORT (IPv6), and URLs whose server part
#   the library would misread (an unclosed [, a port that is no number
#   from 1 to 65535, an IPv6 address without brackets) refused as typed;
# - what is refused: a bad host, port, share or password, a URL with a
#   user in it, a read-only share, C, a stopped server; the password is in
#   no output and no file;
# - workers: -j 16 gives -j 1's lines, counts, record and objects (guest
#   and -A), with 16 connections open at once behind a slow proxy; a
#   password asked on the terminal is asked once and a wrong one tried
#   once; a dropped connection, a read-only share, a mixed list and a
#   stopped server end as with one worker;
# - the workers' helper processes: there while a run goes and gone after
#   it; one killed halfway costs no row; SIGTERM to the process group and
#   Ctrl+C on a terminal stop the run after its rows while they live on.
# Needs root, samba and smbclient; exits 77 (skipped) without them.
#   smb.sh KOVIRA
set -uo pipefail
kovira=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/../posix/lib-samba.sh"

why=$(samba_unavailable) && cli_skip "no Samba server here: $why"
id daemon >/dev/null 2>&1 || cli_skip "no Unix user daemon to log in as"
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-smb.XXXXXX")
session=kovira-smb-$$
trap 'tmux kill-session -t "$session" 2>/dev/null; samba_stop "$work"; rm -rf "$work"' EXIT
share=$work/share
mkdir -p "$share/dir" "$share/empty" "$work/local"
for f in a.txt 表.txt "100% b.txt" dir/in.txt; do printf '%s' "$f" >"$share/$f"; done
printf x >"$work/local/here.txt"
samba_start "$work" "$share" || { echo "FAIL smbd did not start"; exit 1; }
port=$(cat "$work/port")
url=smb://127.0.0.1:$port/share
password='p%w@r:d 1'
samba_add_user "$work" daemon "$password" || { echo "FAIL smbpasswd"; exit 1; }
printf 'username = daemon\npassword = %s\n' "$password" >"$work/auth"
printf 'username = daemon\npassword = wrong\n' >"$work/wrong"
chmod 600 "$work/auth" "$work/wrong"
# No password from the environment and nobody to ask: a guest.
export USER=root
unset PASSWD
exec </dev/null

client() { samba_client "$work" "$1" >/dev/null 2>&1 || cli_fail "smbclient: $1"; }
# "name word" lines, the word as smbclient's allinfo shows it.
shown() { samba_named_attributes "$work" "$@"; }
# What allinfo shows for the list's rows: the R H S A of the letters, D for
# a folder, nothing at all as 0x80.
listed() {
  local name letters word
  while IFS='|' read -r name letters; do
    word=$(($(cli_word "$letters") & 0x27))
    [ -d "$share/${name//\\//}" ] && word=$((word | 0x10))
    [ "$word" -ne 0 ] || word=0x80
    printf '%s 0x%x\n' "${name//\\//}" "$word"
  done
}
names=(a.txt 表.txt "100% b.txt" dir dir/in.txt empty)

# Record: the same bytes over SMB as on the server's disk.
client 'setmode a.txt +hs; setmode dir +r; setmode dir/in.txt +a'
cli_run record-smb 0 "$kovira" record "$url" -o "$work/smb.csv"
cli_run record-local 0 "$kovira" record "$share" -o "$work/local.csv"
cli_expect "record over SMB is byte for byte the local record" "$(od -An -tx1 "$work/local.csv")" \
  "$(od -An -tx1 "$work/smb.csv")"
cli_expect "and lists what setmode set" "$(printf '%s\n' '.|' '100% b.txt|' 'a.txt|HS' 'dir|R' 'dir\in.txt|A' \
  'empty|' '表.txt|' | LC_ALL=C sort)" "$(cli_rows "$work/smb.csv")"

# IPv6: the same server through smb://[::1]:PORT, where the loopback has
# it: record, restore with 16 workers, verify and undo as through
# 127.0.0.1, and the server's log says the runs came over IPv6.
if (exec 3<>"/dev/tcp/::1/$port") 2>/dev/null; then
  url6="smb://[::1]:$port/share"
  over6() { grep -ac 'remote host \[ipv6:::1:' "$work/run/log/smbd.log"; }
  served6=$(over6)
  cli_run record-ipv6 0 "$kovira" record "$url6" -o "$work/smb6.csv"
  cli_expect "record through [::1] is byte for byte the local record" "$(od -An -tx1 "$work/local.csv")" \
    "$(od -An -tx1 "$work/smb6.csv")"
  cli_write_list "$work/v6.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,RA
"dir","dir",2024/01/02 03:04:05,H
"in.txt","dir\in.txt",2024/01/02 03:04:05,S
LIST
  before=$(shown a.txt dir dir/in.txt)
  cli_run restore-ipv6 0 "$kovira" restore "$work/v6.csv" -b "$url6" -A "$work/auth" -j 16 -u "$work/v6.undo"
  cli_grep restore-ipv6-names-the-host "$work/out.txt" '^OK : R__A__  smb://\[::1\]:[0-9]+/share/a\.txt$'
  cli_expect "restore through [::1]: allinfo shows the listed attributes" \
    "$(printf '%s\n' 'a.txt 0x21' 'dir 0x12' 'dir/in.txt 0x4')" "$(shown a.txt dir dir/in.txt)"
  cli_run verify-ipv6 0 "$kovira" verify "$work/v6.csv" -b "$url6"
  cli_run undo-ipv6 0 "$kovira" restore "$work/v6.undo"
  cli_expect "undo through [::1]: allinfo shows what was there before" "$before" "$(shown a.txt dir dir/in.txt)"
  cli_expect "the server's log has logins from [::1]" yes "$([ "$(over6)" -gt "$served6" ] && echo yes)"
else
  echo "SKIP IPv6: smbd does not listen on [::1]:$port (no IPv6 loopback here)"
fi
# A URL whose server part the library would misread: one message saying
# why, exit 2, before anything is reached.
#   name            regex on the one line of stderr          URL
forms=$(cat <<CASES
v6-unclosed     no.closing.\]                            smb://[::1/share
v6-bad-port     port.must.be.a.number.from.1.to.65535    smb://[::1]:x/share
v6-no-port      port.must.be                             smb://[::1]:/share
v6-trailing     only.:PORT.can.follow                    smb://[::1]x/share
v6-not-address  \[::g\].is.not.an.IPv6.address          smb://[::g]:$port/share
v6-no-brackets  written.in.brackets                      smb://::1:$port/share
v4-bad-port     port.must.be                             smb://127.0.0.1:x/share
v4-port-65536   port.must.be                             smb://127.0.0.1:65536/share
v4-port-0       port.must.be                             smb://127.0.0.1:0/share
no-server       no.server.name                           smb://:$port/share
CASES
)
while read -r name regex form; do
  for command in "record $form -o $work/x.csv" "verify $work/local.csv -b $form" \
    "restore $work/local.csv -c ${share//\//\\}>$form"; do
    set -f
    # shellcheck disable=SC2086
    cli_run "url-$name: ${command%% *}" 2 "$kovira" $command
    set +f
    cli_expect "url-$name: ${command%% *}: one line on stderr, naming the URL and why" "1 1" \
      "$(grep -c . "$work/err.txt") $(grep -cE -- "^kovira: cannot use the URL ${form//[/\\[}: .*$regex" "$work/err.txt")"
  done
done <<<"$forms"

# Restore and verify through the URL in each way of logging in.
#   name      letters of a.txt 表.txt "100% b.txt" dir dir\in.txt empty   how
cases=$(cat <<'CASES'
guest     RHA SA - HS RS H       -b
file      - RHSA A R - S         -b -A auth
env       HS A RS - RHSA -       -b env
convert   A H R S H RA           -c
CASES
)
while read -r how la lt lp ld li le mode extra; do
  cli_write_list "$work/$how.csv" <<LIST
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,${la#-}
"表.txt","表.txt",2024/01/02 03:04:05,${lt#-}
"100% b.txt","100% b.txt",2024/01/02 03:04:05,${lp#-}
"dir","dir",2024/01/02 03:04:05,${ld#-}
"in.txt","dir\\in.txt",2024/01/02 03:04:05,${li#-}
"empty","empty",2024/01/02 03:04:05,${le#-}
LIST
  login=()
  [ "$extra" = "-A auth" ] && login=(-A "$work/auth")
  before=$(shown "${names[@]}")
  case $how in
    env) cli_run "restore-$how" 0 env USER=daemon PASSWD="$password" \
           "$kovira" restore "$work/$how.csv" -b "$url" -u "$work/$how.undo" ;;
    convert)
      # The same rows as an absolute list of the server's folder on its disk.
      iconv -f CP932 -t UTF-8 "$work/$how.csv" | tr -d '\r' | sed "1s/相対パス/フルパス/;2,\$s|^\"\\([^\"]*\\)\",\"|\"\\1\",\"${share//\//\\\\}\\\\|" |
        cli_write_list "$work/$how.abs"
      mv "$work/$how.abs" "$work/$how.csv"
      cli_run "restore-$how" 0 "$kovira" restore "$work/$how.csv" -c "${share//\//\\}>$url" -u "$work/$how.undo" ;;
    *) cli_run "restore-$how" 0 "$kovira" restore "$work/$how.csv" -b "$url" "${login[@]}" -u "$work/$how.undo" ;;
  esac
  cli_grep "restore-$how-summary" "$work/err.txt" '^kovira: 6 rows restored, 0 failed'
  cli_expect "restore-$how: allinfo shows the listed attributes" \
    "$(cli_rows "$work/$how.csv" | sed 's/^.*\\share\\//' | listed | LC_ALL=C sort)" \
    "$(shown "${names[@]}" | LC_ALL=C sort)"
  if [ "$how" = convert ]; then
    cli_run "verify-$how" 0 "$kovira" verify "$work/$how.csv" -c "${share//\//\\}>$url"
  else
    cli_run "verify-$how" 0 env USER=daemon PASSWD="$password" "$kovira" verify "$work/$how.csv" -b "$url"
  fi
  cli_run "undo-$how" 0 "$kovira" restore "$work/$how.undo"
  cli_expect "undo-$how: allinfo shows what was there before" "$before" "$(shown "${names[@]}")"
  cli_run "redo-$how" 0 "$kovira" restore "$work/$how.csv" "${login[@]}" \
    $([ "$how" = convert ] && echo -c "${share//\//\\}>$url" || echo -b "$url")
done <<<"$cases"

# One list, rows on the server and on the local disk.
cli_write_list "$work/mixed.csv" <<LIST
ファイル名,ファイル名（フルパス）,更新日時,属性
"a.txt","${share//\//\\}\\a.txt",2024/01/02 03:04:05,RS
"here.txt","${work//\//\\}\\local\\here.txt",2024/01/02 03:04:05,HA
LIST
cli_run mixed 0 "$kovira" restore "$work/mixed.csv" -c "${share//\//\\}>$url"
cli_grep mixed-smb-row "$work/out.txt" '^OK : R_S___  smb://127\.0\.0\.1:[0-9]+/share/a\.txt$'
cli_grep mixed-local-row "$work/out.txt" '^OK : _H_A__  /.*/local/here\.txt$'
cli_expect "mixed: the server's file" "a.txt 0x5" "$(shown a.txt)"
cli_expect "mixed: the local file" "0x22" "$(getfattr --only-values -n user.DOSATTRIB "$work/local/here.txt" 2>/dev/null | head -c4)"
cp "$work/out.txt" "$work/mixed-1.txt"
"$kovira" restore "$work/mixed.csv" -c "${share//\//\\}>$url" --set=HS -q >/dev/null 2>&1
cli_run mixed-j16 0 "$kovira" restore "$work/mixed.csv" -c "${share//\//\\}>$url" -j 16
cli_expect "mixed: -j 16 gives the lines of one worker" "$(cat "$work/mixed-1.txt")" "$(cat "$work/out.txt")"
cli_expect "mixed -j 16: both files as listed" "a.txt 0x5 0x22" \
  "$(shown a.txt) $(getfattr --only-values -n user.DOSATTRIB "$work/local/here.txt" 2>/dev/null | head -c4)"

# Asked on a terminal (script gives it one) when nothing else gives a
# password, and typed once the prompt is there: not echoed; a wrong one is
# refused, not made a guest.
# With 16 workers the password is asked once, and a wrong one tried once.
mkfifo "$work/tty.in"
for typed in right wrong right-j16 wrong-j16; do
  secret=$password
  [ "${typed%-j16}" = right ] || secret=wrong
  command="'$kovira' record '$url' -o '$work/tty.csv'"
  [ "$typed" = "${typed%-j16}" ] || command="'$kovira' restore '$work/file.csv' -b '$url' -j 16"
  refused=$(samba_failed_logins "$work")
  : >"$work/tty.txt"
  USER=daemon script -qec "$command" /dev/null <"$work/tty.in" >"$work/tty.txt" 2>&1 &
  asking=$!
  exec 7>"$work/tty.in"
  for wait in $(seq 1 100); do grep -q 'Password for' "$work/tty.txt" && break; sleep 0.05; done
  printf '%s\n' "$secret" >&7
  code=0; wait "$asking" || code=$?
  exec 7>&-
  want=0; tried=0
  [ "${typed%-j16}" = right ] || { want=2; tried=1; }
  cli_expect "prompt-$typed: asked once for daemon's password, exit $want, $tried refused login" "1 $want $tried" \
    "$(grep -c 'Password for daemon on //127.0.0.1' "$work/tty.txt") $code $(($(samba_failed_logins "$work") - refused))"
  cli_expect "prompt-$typed: the typed password is not echoed" "" "$(grep -aF -- "$secret" "$work/tty.txt")"
done

# A list read from the server: its relative rows start from its folder there.
cp "$work/guest.csv" "$share/list.csv"
cli_run list-on-server-local 1 "$kovira" verify "$work/guest.csv" -b "$url"
cp "$work/out.txt" "$work/verify-local.txt"
cli_run list-on-server 1 "$kovira" verify "$url/list.csv"
cli_expect "a list on the server verifies as the same list given locally" "$(cat "$work/verify-local.txt")" \
  "$(cat "$work/out.txt")"
rm "$share/list.csv"

# C cannot be set through libsmbclient: the row is NG with the reason.
cli_write_list "$work/c.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,C
LIST
cli_run compressed 1 cli_english "$kovira" restore "$work/c.csv" -b "$url"
cli_grep compressed-why "$work/err.txt" \
  '^kovira: cannot change the compression state: smb://127\.0\.0\.1:[0-9]+/share/a\.txt: libsmbclient has no call that changes compression$'
# The same reason in a Japanese run, in Japanese.
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  cli_run compressed-ja 1 env LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= "$kovira" restore "$work/c.csv" -b "$url"
  cli_grep compressed-why-ja "$work/err.txt" \
    '^kovira: 圧縮状態を変更できません: smb://127\.0\.0\.1:[0-9]+/share/a\.txt: libsmbclient には圧縮を変える呼び出しがありません$'
fi

# Refused before anything is changed, with the reason from the server.
before=$(shown "${names[@]}")
free=$((port + 1)); samba_listening "$free" && free=$((port + 2))
#   name        exit  regex on stderr                         command
refusals=$(cat <<CASES
bad-port      2  Connection.refused                           restore $work/guest.csv -b smb://127.0.0.1:$free/share
bad-host      2  (refused|resolve|No.such)                    restore $work/guest.csv -b smb://127.0.0.2:$port/share
bad-share     2  nosuch.does.not.exist                        restore $work/guest.csv -b smb://127.0.0.1:$port/nosuch
no-share      2  cannot.list.smb://127\.0\.0\.1:[0-9]+:         record smb://127.0.0.1:$port -o $work/x.csv
bad-password  2  (Permission.denied|Access.denied|Logon)      restore $work/guest.csv -b $url -A $work/wrong
no-auth-file  2  authentication.file                          restore $work/guest.csv -b $url -A $work/missing
user-in-url   2  no.user.name.or.password                     record smb://daemon:secret@127.0.0.1:$port/share -o $work/x.csv
list-on-smb   2  share.x\.csv                                record $url -o $url/x.csv
CASES
)
while read -r name code regex command; do
  # shellcheck disable=SC2086
  cli_run "$name" "$code" "$kovira" $command
  cli_grep "$name-why" "$work/err.txt" "$regex"
done <<<"$refusals"
cli_expect "refused runs changed nothing" "$before" "$(shown "${names[@]}")"
cli_expect "the user in the URL is not repeated" "" "$(grep -a secret "$work/err.txt" "$work/out.txt")"

# A read-only share: every row NG with the server's answer, nothing changed,
# with one worker and with 16.
for jobs in 1 16; do
  cli_run "read-only-j$jobs" 1 "$kovira" restore "$work/guest.csv" -b "smb://127.0.0.1:$port/ro" -j "$jobs"
  cli_expect "read-only -j $jobs: an NG line per row that differs" 6 "$(grep -c '^NG : ' "$work/out.txt")"
  cli_grep "read-only-j$jobs-why" "$work/err.txt" 'smb:.*/ro/.*(denied|read-only|Permission)'
  cli_expect "read-only -j $jobs: nothing changed" "$before" "$(shown "${names[@]}")"
  cp "$work/out.txt" "$work/ro-$jobs.out"
  cp "$work/err.txt" "$work/ro-$jobs.err"
done
cli_expect "read-only: -j 16 says what -j 1 says" "$(cat "$work/ro-1.out" "$work/ro-1.err")" \
  "$(cat "$work/ro-16.out" "$work/ro-16.err")"

# Workers. A tree of 12 folders of 25 files, and a list of it whose letters
# change from row to row, with a file listed twice (the later row wins):
# restored and verified with one worker and with 16, as a guest and with
# -A, from the same start. The lines, the summary, the exit code and what
# allinfo shows of every object are the same, and are what the list says.
tree=()
for d in $(seq -w 1 12); do
  mkdir -p "$share/tree/d$d"
  tree+=("tree/d$d")
  for f in $(seq -w 1 25); do : >"$share/tree/d$d/f$f.txt"; tree+=("tree/d$d/f$f.txt"); done
done
letters=(RHA S "" HS A RS H RHSA SA R)
{
  echo 'ファイル名,ファイル名（相対パス）,更新日時,属性'
  i=0
  for name in "${tree[@]#tree/}"; do
    echo "\"${name##*/}\",\"${name//\//\\}\",2024/01/02 03:04:05,${letters[i % ${#letters[@]}]}"
    i=$((i + 1))
  done
  echo '"f07.txt","d03\f07.txt",2024/01/02 03:04:05,RH'
} | cli_write_list "$work/tree.csv"
rows=$(($(wc -l <"$work/tree.csv") - 1))
want=$({ cli_rows "$work/tree.csv" | grep -avF 'd03\f07.txt|'; echo 'd03\f07.txt|RH'; } | sed 's/^/tree\\/' | listed |
  LC_ALL=C sort)
printf '%s\n' "$want" >"$work/tree-listed.state"
for login in guest auth; do
  extra=()
  [ "$login" = auth ] && extra=(-A "$work/auth")
  for jobs in 1 16; do
    "$kovira" restore "$work/tree.csv" -b "$url/tree" --set=HS -q "${extra[@]}" >/dev/null 2>&1
    cli_run "workers-$login-j$jobs" 0 "$kovira" restore "$work/tree.csv" -b "$url/tree" -j "$jobs" "${extra[@]}"
    cat "$work/out.txt" "$work/err.txt" >"$work/tree-$login-$jobs.said"
    shown "${tree[@]}" | LC_ALL=C sort >"$work/tree-$login-$jobs.state"
    # The earlier row of the file listed twice differs: the later one won.
    cli_run "workers-$login-j$jobs-verify" 1 "$kovira" verify "$work/tree.csv" -b "$url/tree" -j "$jobs" "${extra[@]}"
    cat "$work/out.txt" "$work/err.txt" >>"$work/tree-$login-$jobs.said"
  done
  cli_grep "workers-$login: the summary" "$work/tree-$login-16.said" "^kovira: $rows rows restored, 0 failed"
  cli_grep "workers-$login: the verify's" "$work/tree-$login-16.said" "^kovira: $((rows - 1)) rows match, 1 differ, 0 not found"
  cli_expect "workers-$login: -j 16 says what -j 1 says, line for line" "$(cat "$work/tree-$login-1.said")" \
    "$(cat "$work/tree-$login-16.said")"
  cli_expect "workers-$login -j 1: allinfo shows every object as listed" "$want" "$(cat "$work/tree-$login-1.state")"
  cli_expect "workers-$login -j 16: allinfo shows every object as listed" "$want" "$(cat "$work/tree-$login-16.state")"
done
# A record with 16 workers: the bytes of one worker's, and of the local one.
cli_run record-j1 0 "$kovira" record "$url/tree" -o "$work/tree-1.rec" -j 1
cli_run record-j16 0 "$kovira" record "$url/tree" -o "$work/tree-16.rec" -j 16
"$kovira" record "$share/tree" -o "$work/tree-local.rec" >/dev/null 2>&1
cli_expect "record -j 16: the bytes of -j 1 and of the local record" "$(od -An -tx1 "$work/tree-1.rec") same same" \
  "$(od -An -tx1 "$work/tree-16.rec") $(cmp -s "$work/tree-1.rec" "$work/tree-local.rec" && echo same) \
$(cmp -s "$work/tree-1.rec" "$work/tree-16.rec" && echo same)"
# 16 connections really are open at once: behind a proxy that holds each
# packet 2 ms, the server serves as many clients while the restore runs,
# and one with -j 1.
for slow in $(seq 1 5); do
  slow=$((20000 + RANDOM % 40000))
  samba_listening "$slow" || break
done
python3 "$here/../../bench/delay_proxy.py" "$slow" "$port" 0.002 >/dev/null 2>&1 &
proxy=$!
for wait in $(seq 1 50); do samba_listening "$slow" && break; sleep 0.1; done
for jobs in 1 16; do
  "$kovira" restore "$work/tree.csv" -b "$url/tree" --set=HS -q >/dev/null 2>&1
  "$kovira" restore "$work/tree.csv" -b "smb://127.0.0.1:$slow/share/tree" -j "$jobs" -q >/dev/null 2>&1 &
  running=$!
  most=0
  while kill -0 "$running" 2>/dev/null; do
    now=$(samba_clients "$work")
    [ "$now" -le "$most" ] || most=$now
    sleep 0.02
  done
  rc=0; wait "$running" || rc=$?
  want=$jobs; [ "$jobs" -eq 1 ] || want="16 or more"
  got=$most; [ "$jobs" -eq 1 ] || { [ "$most" -ge 16 ] && got="16 or more"; }
  cli_expect "connections: -j $jobs behind a slow proxy keeps $want open at once (exit 0)" "$want 0" "$got $rc"
done
# Logins side by side, each worker's in a process of its own: behind the
# slow proxy, records with 16 workers as a guest and with -A each give
# -j 1's list and say nothing else, and no login is refused; a record of
# one folder logs in once (the walk reads its top folder itself), not once
# a worker.
refused=$(samba_failed_logins "$work")
for login in guest auth; do
  extra=()
  [ "$login" = auth ] && extra=(-A "$work/auth")
  same=0 quiet=0
  for run in $(seq 1 10); do
    "$kovira" record "smb://127.0.0.1:$slow/share/tree" -o "$work/slow.rec" -j 16 "${extra[@]}" \
      >/dev/null 2>"$work/err.txt"
    cmp -s "$work/slow.rec" "$work/tree-1.rec" && same=$((same + 1))
    if grep -qv 'entries listed in' "$work/err.txt"; then cat "$work/err.txt" >>"$work/slow-said.txt"
    else quiet=$((quiet + 1)); fi
  done
  cli_expect "logins-$login: 10 records with 16 workers behind a slow proxy: -j 1's list, nothing more said" \
    "10 10" "$same $quiet"
done
[ ! -s "$work/slow-said.txt" ] || sed 's/^/    /' "$work/slow-said.txt"
cli_expect "logins: none refused" 0 $(($(samba_failed_logins "$work") - refused))
taken=$(samba_logins "$work")
cli_run logins-one-folder 0 "$kovira" record "smb://127.0.0.1:$slow/share/empty" -o "$work/empty.rec" -j 16
cli_expect "logins: a record of one folder with 16 workers logs in once" 1 $(($(samba_logins "$work") - taken))
# The workers' helper processes (kovira --serve-smb-workers: one that
# forks a process for each worker), told apart by a mark in their
# environment, behind the slow proxy with the tree's list (from H S on
# every object, so that each run changes every one):
# - there while a run with 16 workers goes (the forking one and 16), gone
#   the moment it ends; none for a run with -j 1;
# - a worker process killed halfway: its calls go on in the run's own
#   process, and every row ends as listed;
# - SIGTERM to the whole process group (a service manager's stop) and
#   Ctrl+C typed on a terminal (tmux) stop the run after its rows, as
#   without helpers: 128 + the signal, no NG row, the undo list takes it
#   back; the helpers do not die before the run.
helpers() {
  local pid
  for pid in $(pgrep -f -- --serve-smb-workers); do
    grep -qaF "KOVIRA_SMB_TEST_RUN=$1" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
# The tree as the runs below start from (H S added to the list's letters);
# what allinfo shows of it is kept in before.state.
scramble() {
  "$kovira" restore "$work/tree.csv" -b "$url/tree" --set=HS -q >/dev/null 2>&1
  shown "${tree[@]}" | LC_ALL=C sort >"$work/before.state"
}
# Until the run of MARK has all its helpers and a little longer, so that
# rows are under way (stdout is not a terminal: its lines come in blocks).
under_way() {
  for wait in $(seq 1 300); do
    [ "$(helpers "$1" | wc -l)" -ge 17 ] && break
    sleep 0.02
  done
  sleep 0.2
}
slow_restore() {  # MARK ARGS...: the tree restored behind the slow proxy
  local mark=$1
  shift
  scramble
  KOVIRA_SMB_TEST_RUN=$mark "$kovira" restore "$work/tree.csv" -b "smb://127.0.0.1:$slow/share/tree" -j 16 "$@"
}
slow_restore helpers >"$work/out.txt" 2>"$work/err.txt" &
running=$!
most=0
while kill -0 "$running" 2>/dev/null; do
  now=$(helpers helpers | wc -l)
  [ "$now" -le "$most" ] || most=$now
  sleep 0.05
done
rc=0; wait "$running" || rc=$?
cli_expect "helpers: a forking one and 16 workers while the run goes, none after it (exit 0)" "17 0 0" \
  "$most $(helpers helpers | wc -l) $rc"
# With -j 1 the run starts none.
KOVIRA_SMB_TEST_RUN=one "$kovira" record "smb://127.0.0.1:$slow/share/tree" -o "$work/one.rec" -j 1 \
  >/dev/null 2>&1 &
running=$!
most=0
while kill -0 "$running" 2>/dev/null; do
  now=$(helpers one | wc -l)
  [ "$now" -le "$most" ] || most=$now
  sleep 0.02
done
rc=0; wait "$running" || rc=$?
cli_expect "helpers: a record with -j 1 starts none (exit 0)" "0 0" "$most $rc"

slow_restore killed >"$work/out.txt" 2>"$work/err.txt" &
running=$!
under_way killed
killed=no
running_helpers=$(helpers killed)
for pid in $running_helpers; do
  # A worker: the child of the forking one.
  if grep -qx "$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null)" <<<"$running_helpers"; then
    kill -KILL "$pid" && killed=yes
    break
  fi
done
rc=0; wait "$running" || rc=$?
cli_expect "killed: a worker process killed halfway, the run goes to its end (exit 0, a line a row, no NG)" \
  "yes 0 $rows 0" "$killed $rc $(grep -c '^OK' "$work/out.txt") $(grep -c '^NG' "$work/out.txt")"
cli_expect "killed: allinfo shows every object as listed" "$(cat "$work/tree-listed.state")" \
  "$(shown "${tree[@]}" | LC_ALL=C sort)"

# stopped MARK SIGNAL-NAME STATUS: the helpers alive after the signal, as
# the run finishes its rows through them (ALIVE); the summary, no NG row,
# the undo list.
stopped() {
  cli_expect "$1: the helpers outlive the signal; exit $3, the summary says stopped by $2, no NG row, no helper left" \
    "17 $3 1 0 0" "$alive $4 $(grep -c "^kovira restore: stopped by $2 after [0-9]* of $rows rows" "$work/err.txt") \
$(grep -c '^NG' "$work/out.txt") $(helpers "$1" | wc -l)"
  "$kovira" restore "$work/undo-$1.csv" -q >/dev/null 2>&1
  cli_expect "$1: the undo list takes every object back" "$(cat "$work/before.state")" \
    "$(shown "${tree[@]}" | LC_ALL=C sort)"
}
scramble
# Its own process group, as a service manager starts it.
KOVIRA_SMB_TEST_RUN=group setsid "$kovira" restore "$work/tree.csv" -b "smb://127.0.0.1:$slow/share/tree" -j 16 \
  -u "$work/undo-group.csv" >"$work/out.txt" 2>"$work/err.txt" &
running=$!
under_way group
kill -TERM -- "-$running"
sleep 0.1
alive=$(helpers group | wc -l)
rc=0; wait "$running" || rc=$?
stopped group SIGTERM 143 "$rc"
if command -v tmux >/dev/null; then
  rm -f "$work/rc.txt"
  scramble
  # bash as the pane's own process, its trap keeping it alive to tell the
  # run's status. The password from -A: nothing is asked.
  tmux new-session -d -s "$session" -x 200 -y 50 bash -c 'trap true INT; KOVIRA_SMB_TEST_RUN=tty "$0" restore "$1" \
-b "$2" -j 16 -A "$3/auth" -u "$3/undo-tty.csv" >"$3/out.txt" 2>"$3/err.txt"; echo $? >"$3/rc.txt"; sleep 5' \
    "$kovira" "$work/tree.csv" "smb://127.0.0.1:$slow/share/tree" "$work"
  under_way tty
  tmux send-keys -t "$session" C-c
  sleep 0.1
  alive=$(helpers tty | wc -l)
  for wait in $(seq 100); do [ -s "$work/rc.txt" ] && break; sleep 0.1; done
  tmux kill-session -t "$session" 2>/dev/null
  stopped tty SIGINT 130 "$(cat "$work/rc.txt" 2>/dev/null)"
else
  echo "(no terminal case: it needs tmux)"
fi

kill "$proxy" 2>/dev/null
wait "$proxy" 2>/dev/null

# A server that drops the connections of 16 workers halfway: the calls that
# broke are made again on new ones, and every row ends as listed.
mkdir "$share/many"
for i in $(seq 1 3000); do : >"$share/many/f$i.txt"; done
{
  echo 'ファイル名,ファイル名（相対パス）,更新日時,属性'
  for i in $(seq 1 3000); do echo "\"f$i.txt\",\"many\\f$i.txt\",2024/01/02 03:04:05,HA"; done
} | cli_write_list "$work/many.csv"
"$kovira" restore "$work/many.csv" -b "$url" -j 16 >"$work/out.txt" 2>"$work/err.txt" &
running=$!
dropped=0
for wait in $(seq 1 500); do
  sleep 0.02
  kill -0 "$running" 2>/dev/null || break
  # Once every worker has connected and the rows are under way.
  [ "$(samba_clients "$work")" -ge 16 ] || continue
  getfattr -n user.DOSATTRIB "$share/many/f1.txt" >/dev/null 2>&1 || continue
  dropped=$(samba_drop_clients "$work")
  break
done
kill -0 "$running" 2>/dev/null && alive=yes || alive=no
rc=0; wait "$running" || rc=$?
[ "$dropped" -ge 16 ] && dropped="16 or more"
cli_expect "dropped: the connections of the 16 workers broke while the restore ran" "16 or more yes" "$dropped $alive"
cli_expect "dropped: the restore went on to the end (exit 0, an OK line a row, no NG row)" "0 3000 0" \
  "$rc $(grep -c '^OK : _H_A__  smb://.*/many/f[0-9]*\.txt$' "$work/out.txt") $(grep -c '^NG' "$work/out.txt")"
[ "$rc" -eq 0 ] || sed 's/^/    /' "$work/out.txt" "$work/err.txt"
cli_run dropped-verify 0 "$kovira" verify "$work/many.csv" -b "$url" -q
cli_expect "dropped: allinfo shows the first, the middle and the last as listed" \
  "$(printf 'many/%s 0x22\n' f1.txt f1500.txt f3000.txt)" "$(shown many/f1.txt many/f1500.txt many/f3000.txt)"

# A stopped server: a clear error, not a crash.
samba_stop "$work"
cli_run stopped 2 "$kovira" restore "$work/guest.csv" -b "$url"
cli_grep stopped-why "$work/err.txt" 'Connection refused'
cli_run stopped-record 2 "$kovira" record "$url" -o "$work/x.csv"
cli_grep stopped-record-why "$work/err.txt" 'Connection refused'
for command in "restore $work/tree.csv -b $url/tree" "record $url/tree -o $work/x.csv"; do
  # shellcheck disable=SC2086
  cli_run "stopped-j16: ${command%% *}" 2 "$kovira" $command -j 16
  cli_expect "stopped-j16: ${command%% *}: one message, saying why" "1 1" \
    "$(grep -c . "$work/err.txt") $(grep -c 'Connection refused' "$work/err.txt")"
done

cli_expect "the password is in no output and no file kovira wrote" "" \
  "$(grep -aF -l -- "$password" "$work"/out.txt "$work"/err.txt "$work"/*.csv "$work"/*.undo 2>/dev/null)"

cli_end
