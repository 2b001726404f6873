#!/usr/bin/env bash
# Starts dist/kovira/kovira.exe under Wine with these arguments.
# With an X display the program opens there and this waits until it ends.
# Without one it runs in Xvfb: once the main window is up, a screenshot goes
# to out/kovira-run.png (message boxes met on the way to out/kovira-run-boxN.png,
# then answered with OK), the result log is printed, and the program is closed.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=$repo/dist/kovira/kovira.exe
driver=$repo/build-win/tools/kvdriver/KvDriver.exe
[ -f "$exe" ] || { echo "run: $exe is missing (make dist)" >&2; exit 1; }
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}

# Paths that exist here are handed over as full Windows paths, since the
# program runs in its own folder (where it finds its help page).
args=()
for a in "$@"; do
  if [ -e "$a" ]; then
    a="Z:$(realpath "$a" | tr / '\\')"
  fi
  args+=("$a")
done

cache=${KOVIRA_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kovira}
prefix=$cache/run-prefix
[ -f "$prefix/system.reg" ] || bash "$repo/scripts/wine-prefix.sh" copy "$prefix"
[ -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ] || bash "$repo/scripts/wine-prefix.sh" captions "$prefix"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run: starting Kovira on $DISPLAY"
  rc=0
  (cd "$repo/dist/kovira" && bash "$repo/scripts/wine-prefix.sh" exec "$prefix" wine kovira.exe "${args[@]}") || rc=$?
  echo "run: Kovira ended with exit code $rc"
  exit "$rc"
fi

[ -f "$driver" ] || { echo "run: $driver is missing (make run builds it)" >&2; exit 1; }
out=$repo/out
mkdir -p "$out"
rm -f "$out"/kovira-run*.png
echo "run: no X display; running Kovira in Xvfb"
export KV_RUN_EXE=$exe KV_RUN_DRIVER=$driver KV_RUN_OUT=$out
export KV_RUN_EXIT_ID
KV_RUN_EXIT_ID=$(awk '$1 == "#define" && $2 == "IDM_N1" { print $3 }' "$repo/src/resources/resource.h")
bash "$repo/scripts/wine-prefix.sh" kill "$prefix"
bash "$repo/scripts/xvfb.sh" bash "$repo/scripts/wine-prefix.sh" exec "$prefix" bash -c '
  set -uo pipefail
  trap "wineserver -k 2>/dev/null || true" EXIT
  wineserver -p
  drv() { wine "$KV_RUN_DRIVER" "$@" 2>/dev/null | tr -d "\r"; }
  (cd "$(dirname "$KV_RUN_EXE")" && exec wine kovira.exe "$@") &
  pid=$!
  boxes=0 shown=0
  answer_box() {  # prints the box, presses OK
    boxes=$((boxes + 1))
    echo "run: message box \"$(head -n1 <<<"$1")\": $(tail -n +2 <<<"$1" | tr "\n" " ")"
    drv press 1 >/dev/null
    drv wait-no-box 5000 >/dev/null
  }
  for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || break
    if drv wait-main 500 >/dev/null; then shown=1; break; fi
    if box=$(drv wait-box 0) && [ -n "$box" ]; then
      import -window root "$KV_RUN_OUT/kovira-run-box$((boxes + 1)).png"
      echo "run: screenshot $KV_RUN_OUT/kovira-run-box$((boxes + 1)).png"
      answer_box "$box"
    fi
  done
  if [ "$shown" = 1 ]; then
    import -window root "$KV_RUN_OUT/kovira-run.png"
    echo "run: main window is up; screenshot $KV_RUN_OUT/kovira-run.png"
    for _ in $(seq 10); do
      box=$(drv wait-box 0) && [ -n "$box" ] || break
      answer_box "$box"
    done
    log=$(drv memo)
    [ -z "$log" ] || printf "run: result log:\n%s\n" "$log"
    drv menu "$KV_RUN_EXIT_ID" >/dev/null
  fi
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run: Kovira did not end; stopping it" >&2
    exit 1
  fi
  rc=0; wait "$pid" || rc=$?
  echo "run: Kovira ended with exit code $rc"
  [ "$shown" = 1 ] || [ "$boxes" -gt 0 ] || { echo "run: no window was seen" >&2; exit 1; }
' kovira-run "${args[@]}"
