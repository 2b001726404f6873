# Helpers for the gui scenarios (sourced). run-scenario.sh gives every
# scenario its own Wine prefix and X display and sets:
#   KV_EXE      kovira.exe (Unix path)
#   KV_DRIVER   KvDriver.exe (Unix path), our driver running in the same prefix
#   KV_CWD      an empty folder, the program's current folder
#   KV_NAME     the scenario's name, for messages and artifacts
#   KV_ARTIFACTS  where a failing scenario leaves a screenshot
#   KV_RESOURCE_H src/resources/resource.h, for kv_id
# A scenario starts the program with kv_start, drives and inspects it with
# kv_drv (see KvDriver.exe's usage for the commands) and checks with
# kv_expect; every wait has a timeout.

KV_PID=

# run-scenario.sh runs scenarios under "set -e": a plain command that fails
# ends the scenario, and this says which one (with a screenshot).
trap 'kv_fail "command failed (exit $?): $BASH_COMMAND"' ERR

kv_fail() {
  echo "FAIL [$KV_NAME]: $*" >&2
  if [ -n "${KV_ARTIFACTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$KV_ARTIFACTS"
    import -window root "$KV_ARTIFACTS/$KV_NAME.png" 2>/dev/null &&
      echo "screen at the failure: $KV_ARTIFACTS/$KV_NAME.png" >&2
    echo "windows shown:" >&2
    wine "$KV_DRIVER" windows >&2 2>/dev/null || true
  fi
  exit 1
}

# Starts kovira.exe in $KV_CWD with these arguments.
kv_start() {
  (cd "$KV_CWD" && exec wine "$KV_EXE" "$@") &
  KV_PID=$!
}

# Runs one driver command and prints its output. Arguments travel hex-encoded
# so that Japanese survives whatever LANG Wine runs under.
kv_drv() {
  local cmd=$1 out rc
  shift
  local args=() a
  for a in "$@"; do
    args+=("hex:$(printf '%s' "$a" | od -An -v -tx1 | tr -d ' \n')")
  done
  rc=0
  out=$(wine "$KV_DRIVER" "$cmd" "${args[@]}" | tr -d '\r') || rc=$?
  [ "$rc" -eq 0 ] || kv_fail "driver command '$cmd $*' failed ($rc)"
  [ -z "$out" ] || printf '%s\n' "$out"
}

# kv_expect WHAT EXPECTED ACTUAL
kv_expect() {
  if [ "$2" != "$3" ]; then
    kv_fail "$1 differs:
$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /')"
  fi
  echo "ok: $1"
}

# Waits (seconds, default 30) for the program to end and checks its exit code.
kv_expect_exit() {
  local want=$1 limit=${2:-30} rc=0 waited=0
  while kill -0 "$KV_PID" 2>/dev/null; do
    [ "$waited" -lt $((limit * 10)) ] || kv_fail "the program still runs after ${limit} s"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$KV_PID" || rc=$?
  KV_PID=
  kv_expect "exit code" "$want" "$rc"
}

# The main menu's captions, without shortcut texts or states.
kv_menu_captions() {
  kv_drv menu-items | sed -e 's/\\t.*//' -e 's/ \[disabled\]$//'
}

# The number of a resource id by its name in resource.h.
kv_id() {
  local v
  v=$(awk -v n="$1" '$1 == "#define" && $2 == n { print $3 }' "$KV_RESOURCE_H")
  [ -n "$v" ] || kv_fail "no id $1 in resource.h"
  echo "$v"
}

# kv_expect_soon WHAT EXPECTED COMMAND...: runs COMMAND until it prints
# EXPECTED, for up to KV_SOON seconds (default 20); for results that the
# program produces after a posted command.
kv_expect_soon() {
  local what=$1 want=$2 got deadline=$((SECONDS + ${KV_SOON:-20}))
  shift 2
  while :; do
    got=$("$@")
    if [ "$got" = "$want" ] || [ "$SECONDS" -ge "$deadline" ]; then break; fi
    sleep 0.2
  done
  kv_expect "$what" "$want" "$got"
}

# Real keystrokes (xdotool key names, e.g. ctrl+o, alt+F4): X focus goes to
# Wine's desktop window, which hands the keys to its active window.
kv_key() {
  local desk
  desk=$(xdotool search --name 'Wine desktop')
  desk=${desk%%$'\n'*}
  [ -n "$desk" ] || kv_fail "no Wine desktop window to type into"
  xdotool windowfocus --sync "$desk" || kv_fail "cannot focus the Wine desktop"
  xdotool key --delay 50 "$@" || kv_fail "xdotool key $* failed"
}

# The path as the program sees it: Wine maps Z: to the Unix root.
kv_dos() {
  local p=$1
  printf 'Z:%s\n' "${p//\//\\}"
}

# Writes stdin (UTF-8, one line a line) as a list file: code page 932, CR LF.
kv_write_list() {
  iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$1" || kv_fail "cannot write $1"
}

# Wine keeps H and S of a file in this extended attribute, R in the owner's
# write bit; prints the attribute's value, empty when it has none.
kv_dosattrib() {
  getfattr --only-values -n user.DOSATTRIB "$1" 2>/dev/null || true
}

# Caption of the topmost visible window.
kv_top_caption() {
  local all
  all=$(kv_drv windows)
  all=${all%%$'\n'*}
  printf '%s\n' "${all#*$'\t'}"
}

# A long run's tree: ROWS empty files in folders of 1,000 (d00/f00000.txt,
# ...) under TREE, and their relative list TREE/list.csv, which wants H and A
# on every file.
kv_make_run_tree() {  # tree rows
  local tree=$1 rows=$2
  mkdir -p "$tree"
  (
    cd "$tree"
    for d in $(seq 0 $(((rows - 1) / 1000))); do mkdir "$(printf d%02d "$d")"; done
    awk -v n="$rows" 'BEGIN { for (i = 0; i < n; i++) printf "d%02d/f%05d.txt\n", int(i / 1000), i }' | xargs touch
  )
  {
    echo 'ファイル名,ファイル名（相対パス）,更新日時,属性'
    awk -v n="$rows" 'BEGIN {
      for (i = 0; i < n; i++) printf "\"f%05d.txt\",\"d%02d\\f%05d.txt\",2024/01/02 03:04:05,HA\n", i, int(i / 1000), i
    }'
  } | kv_write_list "$tree/list.csv"
}

# The rows done in a caption "Kovira - done / ROWS" of a run; fails on any
# other caption, "Kovira" once the run has ended.
kv_rows_in() {  # caption rows what
  case $1 in
    "Kovira - "*" / $2") local rest=${1#Kovira - } && echo "${rest%% / *}" ;;
    Kovira) kv_fail "$3: the run ended while the test still needed it (on a faster machine: more rows)" ;;
    *) kv_fail "$3: unexpected caption: $1" ;;
  esac
}

# The caption asked of the window until it changes (WM_GETTEXT: a program
# that stopped reading its messages fails it); prints the rows done at the
# first answer and at the changed one, which must be more: the run went on.
kv_rows_moving() {  # rows what
  local out rc=0 a b
  out=$(wine "$KV_DRIVER" wait-caption-change 20000 | tr -d '\r') || rc=$?
  [ "$rc" -eq 0 ] || kv_fail "$2: the run stays where it is"
  a=$(kv_rows_in "${out%%$'\n'*}" "$1" "$2") || return 1
  b=$(kv_rows_in "${out#*$'\n'}" "$1" "$2") || return 1
  [ "$b" -gt "$a" ] || kv_fail "$2: the rows done went from $a back to $b"
  echo "$a $b"
}
