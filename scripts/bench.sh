#!/usr/bin/env bash
# Runs every benchmark program: those in build/bench natively, then those in
# build-win/bench under Wine in a fresh prefix of scripts/wine-prefix.sh.
# Beside the Wine walk, `wine attrib /s /d` lists the same large tree, timed
# with hyperfine; beside the Linux command line, `getfattr -R -d`. Each
# program prints one line per case; GNU time adds the program's peak
# resident size.
#   scripts/bench.sh [native|wine]   (default: both)
set -euo pipefail
only=${1:-}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
shopt -s nullglob
ran=0
peak() { /usr/bin/time -f "   (peak RSS of the program: %M KB)" "$@"; }

# The Linux command line beside other tools on its kept tree: getfattr's
# recursive dump timed with hyperfine against `kovira record`, and the peak
# resident size (GNU time -v) of a record and of a restore of every row
# against the list's size.
rss() {  # case list allowance_mb command...: peak resident size against 2 x the list + the allowance
  local name=$1 list=$2 allowance=$3 kb
  shift 3
  kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p')
  python3 - "$name" "$kb" "$(stat -c %s "$list")" "$allowance" <<'PY'
import sys
name, kb, list_bytes, allowance = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
goal = 2 * list_bytes + allowance * 1024 * 1024
verdict = "holds" if kb * 1024 <= goal else "NOT MET"
print(f"{name} peak_rss_mb={kb / 1024:.1f} list_mb={list_bytes / 1048576:.1f} goal_mb={goal / 1048576:.1f} {verdict}")
PY
}

linux_cli_beside() {  # tree list entries
  local tree=$1 list=$2 entries=$3 kovira=$repo/build/kovira dir
  dir=$(dirname "$list")
  hyperfine --runs 5 --warmup 1 --export-json "$dir/hyperfine.json" \
    -n getfattr "getfattr -R -d -m user.DOSATTRIB '$tree'" \
    -n kovira-record "'$kovira' record '$tree' -o '$dir/again.csv'" >/dev/null 2>&1 ||
    { echo "getfattr-100k: hyperfine failed"; return; }
  python3 - "$dir/hyperfine.json" "$entries" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
entries = int(sys.argv[2])
g, k = results["getfattr"], results["kovira-record"]
for name, r in (("getfattr-100k", g), ("record-linux-100k-hyperfine", k)):
    print(f"{name} entries/s={entries / r['mean']:.0f} mean_s={r['mean']:.3f} sd_s={r['stddev']:.3f} min_s={r['min']:.3f}")
print(f"record-vs-getfattr time_ratio={k['mean'] / g['mean']:.2f} (below 1: kovira is faster)")
PY
  rss rss-record-linux-100k "$list" 20 "$kovira" record "$tree" -o "$dir/again.csv" -j 1
  "$kovira" restore "$list" -b "$tree" --set=HS --quiet || echo "rss-restore-linux-100k: the tree was not changed first"
  rss rss-restore-linux-100k "$list" 20 "$kovira" restore "$list" -b "$tree" -j 1
  # With workers: 2, and the default (one per core).
  local jobs
  for jobs in 2 "$(nproc)"; do
    rss "rss-record-linux-100k-j$jobs" "$list" 30 "$kovira" record "$tree" -o "$dir/again.csv" -j "$jobs"
    "$kovira" restore "$list" -b "$tree" --set=HS --quiet || echo "rss-restore-linux-100k-j$jobs: the tree was not changed first"
    rss "rss-restore-linux-100k-j$jobs" "$list" 30 "$kovira" restore "$list" -b "$tree" -j "$jobs"
  done
}

# `kovira diff` of two lists of a million rows (1% of the rows changed, 0.5%
# removed and 0.5% added), and of a quarter and a half of them, so that the
# time per row shows whether it stays linear; beside it a verify of the old
# list (its objects are not there: every row read and looked up once). Peak
# resident size against 2 x the larger list + 30 MB.
diff_linux() {
  local kovira=$repo/build/kovira dir=$repo/build/bench-diff rows kb secs
  [ -x "$kovira" ] || return 0
  rm -rf "$dir" && mkdir -p "$dir"
  for rows in 250000 500000 1000000; do
    python3 - "$dir" "$rows" <<'PY'
import sys
folder, rows = sys.argv[1], int(sys.argv[2])
header = "ファイル名,ファイル名（フルパス）,更新日時,属性\r\n".encode("cp932")
def row(i, letters):
    return f'"file{i}.txt","\\data\\folder {i // 100}\\file{i}.txt",2024/01/02 03:04:05,{letters}\r\n'.encode("ascii")
with open(f"{folder}/old-{rows}.csv", "wb") as old, open(f"{folder}/new-{rows}.csv", "wb") as new:
    old.write(header)
    new.write(header)
    for i in range(rows):
        old.write(row(i, "RA"))
        if i % 200 == 1:
            continue  # removed
        new.write(row(i, "HA" if i % 100 == 0 else "RA"))
        if i % 200 == 2:
            new.write(row(rows + i, "A"))  # added
PY
    /usr/bin/time -o "$dir/time.txt" -f "%M %e" "$kovira" diff "$dir/old-$rows.csv" "$dir/new-$rows.csv" \
      >"$dir/out.txt" 2>/dev/null || true
    # (The last line: GNU time says first that the exit status was 1.)
    read -r kb secs < <(tail -n1 "$dir/time.txt")
    python3 - "$rows" "$kb" "$secs" "$(stat -c %s "$dir/old-$rows.csv")" "$(stat -c %s "$dir/new-$rows.csv")" \
      "$(wc -l <"$dir/out.txt")" <<'PY'
import sys
rows, kb, secs, old, new, lines = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
goal = 2 * max(old, new) + 30 * 1048576
want = rows // 100 + 2 * (rows // 200)
name = f"diff-{rows // 1000}k" if rows < 1000000 else "diff-1m"
print(f"{name} rows/s={rows / max(secs, 1e-9):.0f} seconds={secs:.2f} us_per_row={secs * 1e6 / rows:.2f} lines={lines}"
      f"{'' if lines == want else f' (wanted {want}: WRONG)'} peak_rss_mb={kb / 1024:.1f} list_mb={max(old, new) / 1048576:.1f}"
      f" goal_mb={goal / 1048576:.1f}" + (" holds" if kb * 1024 <= goal else " NOT MET"))
PY
  done
  /usr/bin/time -o "$dir/time.txt" -f "%M %e" "$kovira" verify "$dir/old-1000000.csv" >/dev/null 2>&1 || true
  read -r kb secs < <(tail -n1 "$dir/time.txt")
  echo "verify-beside-diff-1m seconds=$secs peak_rss_mb=$(python3 -c "print(f'{$kb / 1024:.1f}')") (every object missing)"
  rm -rf "$dir"
}

native_benches=(build/bench/*)
[ "$only" != wine ] || native_benches=()
for b in "${native_benches[@]}"; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $b"
  case "$b" in
    *linuxcli*)
      # On the disk of the build tree: /tmp may be a tmpfs.
      trees=$repo/build/bench-trees
      rm -rf "$trees" && mkdir -p "$trees"
      peak "$b" --keep "$trees" | tee "$trees/out.txt" | grep -v '^tree '
      while read -r _ tree list entries; do
        linux_cli_beside "$tree" "$list" "$entries"
      done < <(grep '^tree ' "$trees/out.txt")
      rm -rf "$trees"
      ;;
    *) peak "$b" ;;
  esac
  ran=$((ran + 1))
done
# The Linux command line on an SMB share behind a 1 ms proxy (as root).
if [ "$only" != wine ] && [ -x build/kovira ]; then
  echo "== scripts/bench-smb.sh"
  bash scripts/bench-smb.sh "$repo/build/kovira"
  ran=$((ran + 1))
fi
wine_benches=(build-win/bench/*.exe)
[ "$only" != native ] || wine_benches=()
if [ ${#wine_benches[@]} -gt 0 ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-bench.XXXXXX")
  trap 'bash scripts/wine-prefix.sh kill "$work/prefix"; rm -rf "$work"' EXIT
  bash scripts/wine-prefix.sh copy "$work/prefix" null
  wine_run() { bash scripts/wine-prefix.sh exec "$work/prefix" "$@"; }
  wine_run wineserver -p  # one server for every program below
  # Its process, whose CPU time the tree runs report beside their own.
  for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$work/prefix"; then
      export KOVIRA_WINESERVER_PID=$pid
      break
    fi
  done
  # The runs on large trees: cases that are compared run in one process,
  # their passes alternating; each process's peak resident size goes with
  # its lines. Then each case against its bare calls and goals.
  tree_runs() {
    local b=$1 entries set runs out
    for entries in 100000 200000; do
      out=$work/runs-$entries.txt
      : >"$out"
      if [ "$entries" = 100000 ]; then
        # With 2 workers against the one-thread bare calls, and beside them
        # the bare calls in two threads: what Wine lets two threads gain.
        # A worker for each core in a process of its own, before the set
        # whose bare walk the ratios take: its read-ahead is not in the
        # peak of walk-j2's process.
        sets=("bare-get+verify-null+verify 3" "restore+restore-undo 2" "bare-walk+walk-cores 2"
              "bare-walk+walk-j2+bare-walk-2t 2" "bare-restore+restore-j2+bare-restore-2t 1")
      else
        sets=("bare-walk+walk 2" "bare-restore+restore 1" "bare-restore+restore-right+bare-get 1")
      fi
      for set in "${sets[@]}"; do
        runs=${set#* }
        set=${set% *}
        /usr/bin/time -o "$work/time.txt" -f "%M" bash scripts/wine-prefix.sh exec "$work/prefix" \
          wine "$b" "$(wine_run winepath -w "$work/runs-$entries" 2>/dev/null)" "$entries" "$set" "$runs" \
          >"$work/case.txt" || { echo "$set-$entries: the case failed"; continue; }
        # (Its lines end in CR LF; the CR would end the line before peak_kb.)
        tr -d '\r' <"$work/case.txt" | sed "s/\$/ peak_kb=$(cat "$work/time.txt")/" | tee -a "$out"
      done
      python3 - "$out" "$entries" <<'PY'
import sys
cases = {}
for line in open(sys.argv[1]):
    name, *fields = line.split()
    cases[name] = dict(f.split("=", 1) for f in fields)
n = int(sys.argv[2]) // 1000
def ratio(a, b, goal=None, label=None):
    if a not in cases or b not in cases:
        return
    r = float(cases[a]["seconds"]) / float(cases[b]["seconds"])
    verdict = "" if goal is None else (" holds" if r <= goal else " NOT MET") + f" (goal <= {goal})"
    print(f"{label or a}-wine-{n}k ratio={r:.3f} against {b}{verdict}")
ratio("verify", "bare-get", 1.2)
ratio("restore-undo", "restore", 1.15)
ratio("restore", "bare-restore", 1.1)
ratio("restore-right", "bare-restore", 0.1)
ratio("restore-right", "bare-get", None, "restore-right-vs-get")
ratio("verify-null", "bare-get", None, "verify-null-vs-get")
ratio("walk", "bare-walk")
ratio("walk-j2", "bare-walk", 0.8)
ratio("restore-j2", "bare-restore", 0.8)
ratio("bare-walk-2t", "bare-walk", None, "bare-walk-two-threads")
ratio("walk-cores", "bare-walk", None, "walk-a-worker-a-core")
ratio("bare-restore-2t", "bare-restore", None, "bare-restore-two-threads")
if "walk" in cases:
    s = float(cases["walk"]["shown_s"])
    print(f"walk-shown-wine-{n}k seconds={s:.3f}" + (" holds" if s <= 0.5 else " NOT MET") + " (goal <= 0.5)")
for name in ("walk", "restore", "restore-right", "verify", "restore-undo", "walk-j2", "restore-j2"):
    if name not in cases:
        continue
    c = cases[name]
    if "peak_kb" not in c or "list_bytes" not in c:
        print(f"rss-{name}-wine-{n}k: no peak resident size in the line: {' '.join(f'{k}={v}' for k, v in c.items())}")
        continue
    kb, list_bytes = int(c["peak_kb"]), int(c["list_bytes"])
    goal = 2 * list_bytes + 30 * 1048576
    line = f"rss-{name}-wine-{n}k peak_rss_mb={kb / 1024:.1f} list_mb={list_bytes / 1048576:.1f} goal_mb={goal / 1048576:.1f}"
    if c.get("path_table") == "1":
        # Beside a bare case the process also holds its table of every path.
        print(line + " (not judged: the process also held the bare calls' table of paths)")
    else:
        print(line + (" holds" if kb * 1024 <= goal else " NOT MET") + " (the process's peak, Wine's own share included)")
PY
      exe_runs "$entries"
    done
  }
  # The real program on the same tree and list, a process per run: its peak
  # resident size (Wine's own share included) against the same goal, beside
  # that of the program on a one-row list, which is Wine's and the window's.
  exe_runs() {  # entries
    local entries=$1 folder exe=build-win/kovira.exe run name switch kb secs rc
    [ -f "$exe" ] || return 0
    folder=$(wine_run winepath -w "$work/runs-$entries" 2>/dev/null)
    if [ ! -f "$work/one/one.csv" ]; then
      mkdir -p "$work/one/tree" && echo x >"$work/one/tree/x.txt"
      wine_run wine build-win/kovira-cli.exe record "$(wine_run winepath -w "$work/one/tree" 2>/dev/null)" \
        -o "$(wine_run winepath -w "$work/one" 2>/dev/null)\\one.csv" >/dev/null 2>&1 || true
    fi
    # scramble: every row sets H (all of them change); restore: back as
    # listed (all change again); verify: all match. Then kovira-cli.exe,
    # which writes its log lines out instead of keeping them.
    for run in "one-row:" "scramble:/s:H" "restore:" "verify:/v" "cli-scramble:" "cli-restore:" "cli-verify:" \
               "cli-record:"; do
      name=${run%%:*}
      switch=${run#*:}
      rc=0
      if [ "$name" = one-row ]; then
        /usr/bin/time -o "$work/time.txt" -f "%M %e" bash scripts/wine-prefix.sh exec "$work/prefix" wine "$exe" \
          "$(wine_run winepath -w "$work/one" 2>/dev/null)\\one.csv" /q >/dev/null 2>&1 || rc=$?
      elif [[ $name == cli-* ]]; then
        case "$name" in
          cli-scramble) set -- restore "$folder\\list.csv" -b "$folder\\tree" --set=H ;;
          cli-restore) set -- restore "$folder\\list.csv" -b "$folder\\tree" ;;
          cli-verify) set -- verify "$folder\\list.csv" -b "$folder\\tree" ;;
          cli-record) set -- record "$folder\\tree" -o "$folder\\again.csv" ;;
        esac
        /usr/bin/time -o "$work/time.txt" -f "%M %e" bash scripts/wine-prefix.sh exec "$work/prefix" wine \
          build-win/kovira-cli.exe "$@" >/dev/null 2>&1 || rc=$?
      else
        /usr/bin/time -o "$work/time.txt" -f "%M %e" bash scripts/wine-prefix.sh exec "$work/prefix" wine "$exe" \
          "$folder\\list.csv" "/b:$folder\\tree" $switch /q >/dev/null 2>&1 || rc=$?
      fi
      read -r kb secs <"$work/time.txt" || { echo "exe-$name-wine-$((entries / 1000))k: no time"; continue; }
      python3 - "$name" "$entries" "$kb" "$secs" "$rc" "$(stat -c %s "$work/runs-$entries/list.csv")" <<'PY'
import sys
name, entries, kb, secs, rc, list_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5], int(sys.argv[6])
n = entries // 1000
if name == "one-row":
    print(f"exe-one-row-wine peak_rss_mb={kb / 1024:.1f} seconds={secs:.2f} exit={rc} (Wine, the window, the program)")
else:
    goal = 2 * list_bytes + 30 * 1048576
    program = "cli" if name.startswith("cli-") else "exe"
    name = name.removeprefix("cli-")
    print(f"{program}-{name}-wine-{n}k peak_rss_mb={kb / 1024:.1f} seconds={secs:.2f} exit={rc} list_mb={list_bytes / 1048576:.1f}"
          f" goal_mb={goal / 1048576:.1f}" + (" holds" if kb * 1024 <= goal else " NOT MET"))
PY
    done
  }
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
      *treeruns*) tree_runs "$b" ;;
      *) peak bash scripts/wine-prefix.sh exec "$work/prefix" wine "$b" ;;
    esac
    ran=$((ran + 1))
  done
fi
if [ "$only" != wine ]; then
  echo "== kovira diff"
  diff_linux
fi
[ "$ran" -gt 0 ] || echo "bench: no benchmark executables were built"
