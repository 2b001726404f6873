#!/usr/bin/env bash
# Runs one gui scenario against the real kovira.exe: a fresh Wine prefix
# copied from the template and a display of its own, so that scenarios never
# see each other's windows.  Usage: run-scenario.sh SCENARIO.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ "${1:-}" = --inside ]; then
  scenario=$2
  # Whatever happens, nothing of this prefix outlives the scenario.
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wineserver -p
  # Wine's services started now keep no test output pipe open.
  wine wineboot </dev/null >/dev/null 2>&1
  source "$here/lib.sh"
  source "$scenario"
  if [ -n "$KV_PID" ] && kill -0 "$KV_PID" 2>/dev/null; then
    kv_fail "the scenario left the program running"
  fi
  echo "passed: $KV_NAME"
  exit 0
fi

scenario=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
: "${KV_EXE:?set KV_EXE to kovira.exe}" "${KV_DRIVER:?set KV_DRIVER to KvDriver.exe}"
export KV_EXE KV_DRIVER
export KV_NAME
KV_NAME=$(basename "$scenario" .sh).${KV_LANG:-C}
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-gui.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$repo/scripts/wine-prefix.sh" copy "$work/prefix"
export KV_CWD=$work/cwd KV_RESOURCE_H=$repo/src/resources/resource.h
mkdir -p "$KV_CWD"
export LANG=${KV_LANG:-C}
unset LC_ALL LANGUAGE DISPLAY
bash "$repo/scripts/xvfb.sh" \
  "$repo/scripts/wine-prefix.sh" exec "$work/prefix" bash "$here/run-scenario.sh" --inside "$scenario"
