#!/usr/bin/env bash
# The Linux `kovira` logging in to a share with a Kerberos ticket, against
# real peers on loopback: an MIT KDC of the test's own realm KOVIRA.TEST and
# a private smbd that takes Kerberos (a keytab of cifs/files.kovira.test).
# - with a ticket (kinit) and no -A, no password and nobody to ask, record,
#   restore with 16 workers, verify and undo through
#   smb://files.kovira.test:PORT/krb log in with the ticket: the server's
#   log shows the ticket's principal and no other login; allinfo shows what
#   the restore set;
# - a ticket that cannot log in (a server name the KDC has no key for, a
#   ticket that has expired) is one message naming the ticket, nothing is
#   changed, no guest login is tried;
# - with the ticket destroyed (kdestroy), one message saying that no
#   password and no ticket was there (in Japanese in a Japanese run), and
#   nothing is changed;
# - on a terminal, with a ticket nothing is asked; without one the password
#   is asked once, as smbclient asks it, and the typed one logs in;
# - with a ticket, -A still logs in with its password, a server given by
#   its address (no Kerberos there) and a run with KRB5CCNAME=MEMORY: as a
#   guest.
# The server's name resolves through a hosts file of the test's own, bound
# over /etc/hosts in a mount namespace of its own: the machine's files stay
# as they are. Its own krb5.conf (KRB5_CONFIG) and ticket cache
# (KRB5CCNAME).
# Needs root, samba, smbclient, krb5-kdc, krb5-admin-server, krb5-user and
# unshare; exits 77 (skipped) without them.
#   kerberos.sh KOVIRA
set -uo pipefail
kovira=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/../posix/lib-samba.sh"

why=$(samba_unavailable) && cli_skip "no Samba server here: $why"
for tool in krb5kdc:krb5-kdc kdb5_util:krb5-kdc kadmin.local:krb5-admin-server kinit:krb5-user \
  kdestroy:krb5-user unshare:util-linux; do
  samba_tool "${tool%%:*}" >/dev/null || cli_skip "${tool%%:*} is missing (Debian package ${tool#*:})"
done
id daemon >/dev/null 2>&1 || cli_skip "no Unix user daemon to log in as"
# Once, into a mount namespace of its own (the same process: no new pid).
if [ -z "${KOVIRA_PRIVATE_HOSTS:-}" ]; then
  unshare -m --propagation private true 2>/dev/null || cli_skip "unshare cannot make a mount namespace here"
  KOVIRA_PRIVATE_HOSTS=1 exec unshare -m --propagation private bash "${BASH_SOURCE[0]}" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-krb.XXXXXX")
kdc_stop() {
  [ -s "$work/kdc/pid" ] && kill "$(cat "$work/kdc/pid")" 2>/dev/null
}
trap 'samba_stop "$work"; kdc_stop; rm -rf "$work"' EXIT
share=$work/share
mkdir -p "$share/dir" "$work/kdc"
for f in a.txt 表.txt dir/in.txt; do printf '%s' "$f" >"$share/$f"; done
{ cat /etc/hosts; echo '127.0.0.1 files.kovira.test other.kovira.test'; echo '::1 files6.kovira.test'; } >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts || cli_skip "cannot bind a hosts file of the test's own over /etc/hosts"
# Names resolve through that file alone: a name that is not there is
# unknown at once, whatever DNS this machine reaches.
sed 's/^hosts:.*/hosts: files/' /etc/nsswitch.conf >"$work/nsswitch.conf"
mount --bind "$work/nsswitch.conf" /etc/nsswitch.conf || cli_skip "cannot bind an nsswitch.conf of the test's own"

# The KDC, on a free port of 127.0.0.1.
for attempt in 1 2 3 4 5; do
  kport=$((20000 + RANDOM % 40000))
  samba_listening "$kport" || break
done
cat >"$work/krb5.conf" <<CONF
[libdefaults]
  default_realm = KOVIRA.TEST
  dns_lookup_kdc = false
  dns_lookup_realm = false
  rdns = false
  dns_canonicalize_hostname = false
[realms]
  KOVIRA.TEST = {
    kdc = 127.0.0.1:$kport
  }
[domain_realm]
  .kovira.test = KOVIRA.TEST
CONF
cat >"$work/kdc.conf" <<CONF
[kdcdefaults]
  kdc_ports = $kport
  kdc_tcp_ports = $kport
[realms]
  KOVIRA.TEST = {
    database_name = $work/kdc/principal
    key_stash_file = $work/kdc/stash
    acl_file = $work/kdc/kadm5.acl
    kdc_listen = 127.0.0.1:$kport
    kdc_tcp_listen = 127.0.0.1:$kport
  }
[logging]
  kdc = FILE:$work/kdc/kdc.log
CONF
export KRB5_CONFIG=$work/krb5.conf KRB5_KDC_PROFILE=$work/kdc.conf KRB5CCNAME=FILE:$work/ccache
admin() { "$(samba_tool kadmin.local)" -q "$1" >>"$work/kdc/admin.log" 2>&1 || cli_fail "kadmin.local: $1"; }
"$(samba_tool kdb5_util)" create -s -r KOVIRA.TEST -P master-secret >"$work/kdc/admin.log" 2>&1 ||
  { echo "FAIL kdb5_util create"; cat "$work/kdc/admin.log"; exit 1; }
admin "addprinc -pw user-secret daemon"
# A standalone smbd takes no PAC, which MIT's KDC adds unless told not to.
for name in files files6; do
  admin "addprinc -randkey +no_auth_data_required cifs/$name.kovira.test"
  admin "ktadd -k $work/smb.keytab cifs/$name.kovira.test"
done
"$(samba_tool krb5kdc)" -P "$work/kdc/pid" </dev/null >/dev/null 2>&1 || { echo "FAIL krb5kdc did not start"; exit 1; }
owner_gone_then "$(printf 'grep -qaF -- %q /proc/%q/environ 2>/dev/null && kill %q' \
  "$work/kdc.conf" "$(cat "$work/kdc/pid")" "$(cat "$work/kdc/pid")")"
for wait in $(seq 1 50); do samba_listening "$kport" && break; sleep 0.1; done

# The file server: Kerberos through the keytab; [krb] takes no guest.
global="  realm = KOVIRA.TEST
  kerberos method = dedicated keytab
  dedicated keytab file = FILE:$work/smb.keytab
  # Which principal each Kerberos login was, and every other login.
  log level = 1 auth_audit:3 auth:3"
shares="[krb]
  path = $share
  read only = no
  guest ok = no
  force user = root"
samba_start "$work" "$share" "$global" "$shares" || { echo "FAIL smbd did not start"; exit 1; }
port=$(cat "$work/port")
url=smb://files.kovira.test:$port/krb
password='p%w@r:d 1'
samba_add_user "$work" daemon "$password" || { echo "FAIL smbpasswd"; exit 1; }
printf 'username = daemon\npassword = %s\n' "$password" >"$work/auth"
chmod 600 "$work/auth"
export USER=root
unset PASSWD
exec </dev/null

log=$work/run/log/smbd.log
kerberos_logins() { grep -ac 'Kerberos ticket principal name is \[daemon@KOVIRA\.TEST\]' "$log"; }
other_logins() { grep -ac 'Auth: ' "$log"; }
# Runs a kovira command as cli_run does and says which logins it made:
# "K O", Kerberos logins and others, in $work/logins.
counted() {
  local k o
  k=$(kerberos_logins) o=$(other_logins)
  cli_run "$@"
  echo "$(($(kerberos_logins) - k)) $(($(other_logins) - o))" >"$work/logins"
}
shown() { samba_named_attributes "$work" "$@"; }
names=(a.txt 表.txt dir dir/in.txt)
# Runs COMMAND on a terminal (script gives it one) as daemon, types SECRET
# once a password is asked (none when SECRET is empty), and prints its exit
# code, how often a password was asked, and the logins it made ("K O").
on_terminal() {  # SECRET COMMAND
  local secret=$1 k o code=0 running wait
  k=$(kerberos_logins) o=$(other_logins)
  rm -f "$work/tty.in"
  mkfifo "$work/tty.in"
  USER=daemon script -qec "$2" /dev/null <"$work/tty.in" >"$work/tty.txt" 2>&1 &
  running=$!
  exec 7>"$work/tty.in"
  if [ -n "$secret" ]; then
    for wait in $(seq 1 100); do grep -q 'Password for' "$work/tty.txt" && break; sleep 0.05; done
    printf '%s\n' "$secret" >&7
  fi
  for wait in $(seq 1 100); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  kill "$running" 2>/dev/null
  wait "$running" || code=$?
  exec 7>&-
  echo "$code $(grep -c 'Password for' "$work/tty.txt") $(($(kerberos_logins) - k)) $(($(other_logins) - o))"
}

printf '%s\n' user-secret | "$(samba_tool kinit)" daemon >/dev/null 2>&1 || cli_fail "kinit daemon"
cli_expect "kinit: a ticket of daemon@KOVIRA.TEST" yes \
  "$("$(samba_tool klist)" 2>/dev/null | grep -q 'Default principal: daemon@KOVIRA.TEST' && echo yes)"

# With the ticket: no -A, no password, nobody to ask.
samba_client "$work" 'setmode a.txt +h; setmode dir/in.txt +a' >/dev/null 2>&1
counted record-ticket 0 "$kovira" record "$url" -o "$work/krb.csv"
read -r k o <"$work/logins"
cli_expect "record: every login was the ticket's" "yes 0" "$([ "$k" -ge 1 ] && echo yes) $o"
"$kovira" record "$share" -o "$work/local.csv" >/dev/null 2>&1
cli_expect "record through the ticket is byte for byte the local record" "$(od -An -tx1 "$work/local.csv")" \
  "$(od -An -tx1 "$work/krb.csv")"

# A name that resolves to an IPv6 address alone: the same ticket's login.
counted record-ticket-ipv6 0 "$kovira" record "smb://files6.kovira.test:$port/krb" -o "$work/krb6.csv"
read -r k o <"$work/logins"
cli_expect "record by an IPv6-only name: every login was the ticket's" "yes 0" "$([ "$k" -ge 1 ] && echo yes) $o"
cli_expect "record by an IPv6-only name is byte for byte the local record" "$(od -An -tx1 "$work/local.csv")" \
  "$(od -An -tx1 "$work/krb6.csv")"
# (The server's log names no address for a Kerberos login: the name's own
# addresses show where the run could connect.)
cli_expect "files6.kovira.test has the IPv6 address alone" "::1" \
  "$(getent ahosts files6.kovira.test | awk '{ print $1 }' | sort -u)"

cli_write_list "$work/set.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
"a.txt","a.txt",2024/01/02 03:04:05,RS
"表.txt","表.txt",2024/01/02 03:04:05,HA
"dir","dir",2024/01/02 03:04:05,R
"in.txt","dir\in.txt",2024/01/02 03:04:05,SA
LIST
before=$(shown "${names[@]}")
counted restore-ticket 0 "$kovira" restore "$work/set.csv" -b "$url" -j 16 -u "$work/set.undo"
read -r k o <"$work/logins"
cli_expect "restore -j 16: every login was the ticket's" "yes 0" "$([ "$k" -ge 2 ] && echo yes) $o"
cli_grep restore-ticket-row "$work/out.txt" '^OK : R_S___  smb://files\.kovira\.test:[0-9]+/krb/a\.txt$'
cli_expect "restore through the ticket: allinfo shows the listed attributes" \
  "$(printf '%s\n' 'a.txt 0x5' '表.txt 0x22' 'dir 0x11' 'dir/in.txt 0x24')" "$(shown "${names[@]}")"
counted verify-ticket 0 "$kovira" verify "$work/set.csv" -b "$url"
counted undo-ticket 0 "$kovira" restore "$work/set.undo"
cli_expect "undo through the ticket: allinfo shows what was there before" "$before" "$(shown "${names[@]}")"
read -r k o <"$work/logins"
cli_expect "undo: logged in with the ticket alone" "yes 0" "$([ "$k" -ge 1 ] && echo yes) $o"

cli_expect "on a terminal with the ticket: nothing asked, the ticket's login alone (exit, asked, logins)" "0 0 yes 0" \
  "$(on_terminal "" "'$kovira' verify '$work/set.undo'" | awk '{ print $1, $2, ($3 >= 1 ? "yes" : $3), $4 }')"

# With a ticket, -A's password is the login; an address takes no Kerberos,
# so a run there is a guest, as without a ticket.
counted password-with-ticket 0 "$kovira" verify "$work/set.undo" -A "$work/auth"
read -r k o <"$work/logins"
cli_expect "-A with a ticket: the password's login, not the ticket" "0 yes" "$k $([ "$o" -ge 1 ] && echo yes)"
cli_run address-with-ticket 0 "$kovira" record "smb://127.0.0.1:$port/share" -o "$work/guest.csv"
# Run without the ticket (an empty cache of its own), a share named by name
# takes a guest, as the README tells.
counted guest-without-the-ticket 0 env KRB5CCNAME=MEMORY: "$kovira" record "smb://files.kovira.test:$port/share" \
  -o "$work/guest.csv"
read -r k o <"$work/logins"
cli_expect "KRB5CCNAME=MEMORY: with a ticket: a guest, no Kerberos login" "0 yes" "$k $([ "$o" -ge 1 ] && echo yes)"

# Refused: one message naming the reason, nothing changed, no other login.
before=$(shown "${names[@]}")
counted unknown-to-kdc 2 "$kovira" restore "$work/set.csv" -b "smb://other.kovira.test:$port/krb" -j 16
cli_expect "a ticket that cannot log in: one message naming it, no guest login tried" "1 1 0 0" \
  "$(grep -c . "$work/err.txt") \
$(grep -c '^kovira restore: cannot reach the base folder smb://other\.kovira\.test:[0-9]*/krb: the login with the Kerberos ticket of daemon@KOVIRA\.TEST failed (klist' "$work/err.txt") \
$(cat "$work/logins")"
# A server name that resolves nowhere is said so, with a ticket or without.
for cache in "" MEMORY:; do
  counted "unknown-name${cache:+-no-ticket}" 2 env ${cache:+KRB5CCNAME=$cache} "$kovira" record \
    "smb://nowhere.kovira.test:$port/krb" -o "$work/x.csv"
  cli_expect "an unknown server name${cache:+ without a ticket}: one message saying so, no login" "1 1 0 0" \
    "$(grep -c . "$work/err.txt") \
$(grep -c '^kovira record: cannot list smb://nowhere\.kovira\.test:[0-9]*/krb: no server named nowhere\.kovira\.test was found' "$work/err.txt") \
$(cat "$work/logins")"
done
# A ticket that has expired: the same one message, nothing else tried.
printf '%s\n' user-secret | "$(samba_tool kinit)" -l 2s daemon >/dev/null 2>&1 || cli_fail "kinit -l 2s daemon"
for wait in $(seq 1 50); do "$(samba_tool klist)" -s 2>/dev/null || break; sleep 0.1; done
counted expired 2 "$kovira" record "$url" -o "$work/x.csv"
cli_expect "an expired ticket: one message naming it, no guest login tried" "1 1 0 0" \
  "$(grep -c . "$work/err.txt") \
$(grep -c '^kovira record: cannot list smb://files\.kovira\.test:[0-9]*/krb: the login with the Kerberos ticket of daemon@KOVIRA\.TEST failed (klist' "$work/err.txt") \
$(cat "$work/logins")"
"$(samba_tool kdestroy)" >/dev/null 2>&1
for command in "restore $work/set.csv -b $url -j 16" "record $url -o $work/x.csv"; do
  # shellcheck disable=SC2086
  cli_run "no-ticket: ${command%% *}" 2 "$kovira" $command
  cli_expect "no-ticket: ${command%% *}: one message, saying there was no password and no ticket" "1 1" \
    "$(grep -c . "$work/err.txt") $(grep -c ': Permission denied (no password was given and no Kerberos ticket' "$work/err.txt")"
done
# Without a ticket, on a terminal the password is asked, as smbclient asks
# it, and the typed one logs in.
cli_expect "on a terminal without a ticket: asked once, the password's login (exit, asked, logins)" "0 1 0 yes" \
  "$(on_terminal "$password" "'$kovira' verify '$work/set.undo'" | awk '{ print $1, $2, $3, ($4 >= 1 ? "yes" : $4) }')"
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  cli_run no-ticket-ja 2 env LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= "$kovira" record "$url" -o "$work/x.csv"
  cli_grep no-ticket-ja-why "$work/err.txt" 'パスワードがなく Kerberos チケットも使えないため、ゲストとして接続しようとしました'
fi
cli_expect "the refused runs changed nothing" "$before" "$(shown "${names[@]}")"

cli_end
