#!/usr/bin/env bash
# Runs every benchmark program: those in build/bench natively, then those in
# build-win/bench under Wine in a fresh prefix of scripts/wine-prefix.sh.
# Beside the Wine walk, `wine attrib /s /d` lists the same large tree, timed
# with hyperfine. Each program prints one line per case; GNU time adds the
# program's peak resident size.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
shopt -s nullglob
ran=0
peak() { /usr/bin/time -f "   (peak RSS of the program: %M KB)" "$@"; }
for b in build/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $b"
  peak "$b"
  ran=$((ran + 1))
done
wine_benches=(build-win/bench/*.exe)
if [ ${#wine_benches[@]} -gt 0 ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-bench.XXXXXX")
  trap 'bash scripts/wine-prefix.sh kill "$work/prefix"; rm -rf "$work"' EXIT
  bash scripts/wine-prefix.sh copy "$work/prefix" null
  wine_run() { bash scripts/wine-prefix.sh exec "$work/prefix" "$@"; }
  wine_run wineserver -p  # one server for every program below
  for b in "${wine_benches[@]}"; do
    echo "== $b (Wine)"
    case "$b" in
      *walkwin32*)
        # The trees stay in $work/trees for attrib; the program says where.
        mkdir -p "$work/trees"
        peak bash scripts/wine-prefix.sh exec "$work/prefix" wine "$b" --keep "$(wine_run winepath -w "$work/trees" 2>/dev/null)" |
          tee "$work/walk.txt" | grep -v '^tree '
        while read -r _ name tree entries enum; do
          [ "$name" = walk-wine-100k ] || continue
          entries=${entries#entries=}
          enum=${enum#enum_seconds=}
          wine_run hyperfine --runs 3 --warmup 1 --export-json "$work/attrib.json" \
            "wine attrib /s /d '$tree\\*'" >/dev/null 2>&1 || { echo "walk-wine-attrib-100k: hyperfine failed"; continue; }
          python3 - "$work/attrib.json" "$entries" "$enum" <<'PY'
import json, sys
t = min(json.load(open(sys.argv[1]))["results"][0]["times"])
entries, enum = int(sys.argv[2]), float(sys.argv[3])
print(f"walk-wine-attrib-100k entries/s={entries / t:.0f} ratio={t / enum:.2f}")
PY
        done < <(grep '^tree ' "$work/walk.txt")
        ;;
      *) peak bash scripts/wine-prefix.sh exec "$work/prefix" wine "$b" ;;
    esac
    ran=$((ran + 1))
  done
fi
[ "$ran" -gt 0 ] || echo "bench: no benchmark executables were built"
