#!/usr/bin/env bash
# Runs every benchmark program: those in build/bench natively, then those in
# build-win/bench under Wine, where present.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
shopt -s nullglob
ran=0
for b in build/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $b"
  "$b"
  ran=$((ran + 1))
done
wine_benches=(build-win/bench/*.exe)
if [ ${#wine_benches[@]} -gt 0 ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-bench.XXXXXX")
  trap 'bash scripts/wine-prefix.sh kill "$work/prefix"; rm -rf "$work"' EXIT
  bash scripts/wine-prefix.sh copy "$work/prefix" null
  for b in "${wine_benches[@]}"; do
    echo "== $b (Wine)"
    bash scripts/wine-prefix.sh exec "$work/prefix" wine "$b"
    ran=$((ran + 1))
  done
fi
[ "$ran" -gt 0 ] || echo "bench: no benchmark executables were built"
