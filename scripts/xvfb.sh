#!/usr/bin/env bash
# Runs CMD with DISPLAY set to an Xvfb of its own (1024x768, 24 bits), and
# stops that server after it.   Usage: xvfb.sh CMD...
# Xvfb picks a free display number itself (-displayfd), so jobs that start
# at the same moment never reach for the same one, as xvfb-run -a's guess
# of a free number can.
set -euo pipefail

dir=$(mktemp -d "${TMPDIR:-/tmp}/kovira-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT

# The number is written, with a newline, once the server takes clients.
for _ in $(seq 200); do
  [ "$(wc -l <"$dir/display")" -ge 1 ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n1 "$dir/display")
if [ -z "$number" ]; then
  echo "xvfb: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
rc=0
DISPLAY=:$number "$@" || rc=$?
exit "$rc"
