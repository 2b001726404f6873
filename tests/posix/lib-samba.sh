# A private Samba server for tests: its own configuration, port, pid, lock,
# state and log under a folder DIR, serving one folder as //127.0.0.1/share
# with DOS attributes kept in user.DOSATTRIB. Source this file; functions
# return non-zero when they fail.
#
#   samba_unavailable          prints why no server can run here (not root,
#                              smbd or smbclient missing) and returns 0;
#                              returns 1 when one can
#   samba_start DIR FOLDER [GLOBAL [SHARES]]  starts smbd for FOLDER on a
#                              free port; GLOBAL: more lines for [global],
#                              SHARES: more shares after the two below
#   samba_client DIR COMMANDS  runs smbclient's commands (-c) on the share
#   samba_attributes DIR NAME...  the attribute word smbclient's allinfo
#                              shows for each NAME (a path inside the
#                              share), as 0x%x, one line each, in one session
#   samba_named_attributes DIR NAME...  the same as "NAME 0x%x" lines
#   samba_stop DIR             stops the server by its pid and waits for it
#   samba_add_user DIR NAME PASSWORD  lets the existing Unix user NAME log
#                              in with PASSWORD (the server's own passdb)
#   samba_clients DIR          prints how many connections the server serves
#                              now (a process each)
#   samba_drop_clients DIR     kills the processes that serve connections (not
#                              the server's helpers): every client's connection
#                              breaks, new ones are served; prints how many
#   samba_failed_logins DIR    prints how many logins the server has refused
#   samba_logins DIR           prints how many logins the server has taken
# Beside //127.0.0.1/share, //127.0.0.1/ro serves the same folder read-only.

source "$(dirname "${BASH_SOURCE[0]}")/lib-owner.sh"

samba_tool() {
  PATH=$PATH:/usr/sbin:/sbin command -v "$1"
}

samba_unavailable() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "a private smbd that forces user root needs root"
    return 0
  fi
  if ! samba_tool smbd >/dev/null; then
    echo "smbd is missing (Debian package samba)"
    return 0
  fi
  if ! samba_tool smbclient >/dev/null; then
    echo "smbclient is missing (Debian package smbclient)"
    return 0
  fi
  return 1
}

# True when something accepts connections on the port.
samba_listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

samba_write_conf() {
  local dir=$1 folder=$2 port=$3 global=${4:-} shares=${5:-} run=$1/run
  mkdir -p "$run"/{pid,lock,state,cache,private,ncalrpc,log} || return 1
  cat >"$dir/smb.conf" <<CONF
[global]
  smb ports = $port
  bind interfaces only = yes
  interfaces = lo
  disable netbios = yes
  server role = standalone server
  map to guest = Bad User
  store dos attributes = yes
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  pid directory = $run/pid
  lock directory = $run/lock
  state directory = $run/state
  cache directory = $run/cache
  private dir = $run/private
  ncalrpc dir = $run/ncalrpc
  log file = $run/log/smbd.log
  # Logins in the log (refused ones at level 2, the others at 3), for the
  # tests that count them or look at where they came from.
  log level = 1 auth_audit:3
$global
[share]
  path = $folder
  read only = no
  guest ok = yes
  force user = root
[ro]
  path = $folder
  read only = yes
  guest ok = yes
  force user = root
$shares
CONF
  echo "$port" >"$dir/port"
}

samba_start() {
  local dir=$1 folder=$2 attempt port wait
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    samba_listening "$port" && continue
    samba_write_conf "$dir" "$folder" "$port" "${3:-}" "${4:-}" || return 1
    "$(samba_tool smbd)" -D -s "$dir/smb.conf" </dev/null >/dev/null 2>&1 || continue
    for wait in $(seq 1 100); do
      if [ -s "$dir/run/pid/smbd.pid" ] && samba_listening "$port"; then
        # Only this smbd: the one whose command line names this smb.conf.
        owner_gone_then "$(printf 'grep -qaF -- %q /proc/%q/cmdline 2>/dev/null && kill %q' \
          "$dir/smb.conf" "$(cat "$dir/run/pid/smbd.pid")" "$(cat "$dir/run/pid/smbd.pid")")"
        return 0
      fi
      sleep 0.1
    done
    samba_stop "$dir"
  done
  echo "smbd did not start; its log: $dir/run/log/smbd.log" >&2
  return 1
}

samba_client() {
  local dir=$1
  "$(samba_tool smbclient)" -N -p "$(cat "$dir/port")" //127.0.0.1/share -s "$dir/smb.conf" -c "$2"
}

samba_add_user() {
  printf '%s\n%s\n' "$3" "$3" | "$(samba_tool smbpasswd)" -c "$1/smb.conf" -s -a "$2" >/dev/null
}

# The processes that serve one connection each: the server's children named
# smbd (its helpers are smbd-notifyd, smbd-cleanupd ...).
samba_client_pids() {
  local parent child
  parent=$(cat "$1/run/pid/smbd.pid") || return 1
  for child in $(pgrep -P "$parent"); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = smbd ] && echo "$child"
  done
  return 0
}

samba_clients() {
  local pids
  pids=$(samba_client_pids "$1") || return 1
  grep -c . <<<"$pids" || true
}

samba_drop_clients() {
  local child dropped=0 pids
  pids=$(samba_client_pids "$1") || return 1
  for child in $pids; do
    kill -9 "$child" 2>/dev/null && dropped=$((dropped + 1))
  done
  echo "$dropped"
}

samba_failed_logins() {
  grep -a 'Auth: ' "$1/run/log/smbd.log" 2>/dev/null | grep -vc 'status \[NT_STATUS_OK\]' || true
}

samba_logins() {
  grep -a 'Auth: ' "$1/run/log/smbd.log" 2>/dev/null | grep -c 'status \[NT_STATUS_OK\]' || true
}

samba_attributes() {
  local dir=$1 name commands="" out words
  shift
  for name in "$@"; do commands+="allinfo \"$name\"; "; done
  out=$(samba_client "$dir" "$commands" 2>&1) || { echo "$out" >&2; return 1; }
  words=$(sed -n 's/^attributes:.*(\([0-9A-Fa-f]*\))[[:space:]]*$/0x\1/p' <<<"$out")
  if [ "$(grep -c . <<<"$words")" -ne $# ]; then
    echo "allinfo did not show the attributes of all of $*: $out" >&2
    return 1
  fi
  echo "$words"
}

samba_named_attributes() {
  local dir=$1 words
  shift
  words=$(samba_attributes "$dir" "$@") || return 1
  paste -d' ' <(printf '%s\n' "$@") <(printf '%s\n' "$words")
}

# True while the process runs; an exited one that nobody has reaped yet (a
# container's init may never reap it) counts as gone.
samba_running() {
  local state
  state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

samba_stop() {
  local dir=$1 pid wait
  [ -s "$dir/run/pid/smbd.pid" ] || return 0
  pid=$(cat "$dir/run/pid/smbd.pid")
  kill "$pid" 2>/dev/null || return 0
  for wait in $(seq 1 100); do
    samba_running "$pid" || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  return 0
}
