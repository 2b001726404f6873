#!/usr/bin/env bash
# The Linux command line on a share of a private smbd (tests/posix/lib-samba.sh)
# through bench/delay_proxy.py, which holds every packet 1 ms each way, as a
# file server one switch away would: a tree of 20,000 entries in 200 folders
# of 99 files (a project share: many folders, as a folder's listing is one
# stream of requests), and with 16 workers against 1:
#   smb-record-20k-1ms    `kovira record`; beside it smbclient's recursive
#                         listing of the same share (one connection), which
#                         record with workers is to beat
#   smb-verify-20k-1ms    verify of every row, the tree as listed
#   smb-restore-20k-1ms   restore of every row, each scrambled first (H S)
# Goal: 16 workers at least 8 times as fast as one. One worker's verify and
# restore are timed on the first KOVIRA_BENCH_SMB_ROWS rows (default 2,000:
# a restore makes about 15 round trips a row, 20,000 rows would take ten
# minutes) and compared per row. Peak memory of the runs with 16 workers
# against 2 x the list + 30 MB: of the kovira process alone (its peak
# resident size) and of it with its helper processes (one for each worker,
# bench/tree_memory.py: the peak of the sum of their proportional set sizes,
# so that what they share is counted once). As root; says why and does
# nothing otherwise.
#   scripts/bench-smb.sh KOVIRA
set -uo pipefail
kovira=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$repo/tests/posix/lib-samba.sh"
if why=$(samba_unavailable); then
  echo "smb: skipped: $why"
  exit 0
fi
part=${KOVIRA_BENCH_SMB_ROWS:-2000}
work=$(mktemp -d "$repo/build/kovira-bench-smb.XXXXXX")
proxy=
trap '[ -z "$proxy" ] || kill "$proxy" 2>/dev/null; samba_stop "$work"; rm -rf "$work"' EXIT
share=$work/share
python3 - "$share" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):             # 200 folders of 99 files: 20,000 entries
    folder = os.path.join(root, f"d{d:03}")
    os.makedirs(folder)
    for f in range(99):
        open(os.path.join(folder, f"f{f:02}.txt"), "w").close()
PY
samba_start "$work" "$share" || { echo "smb: smbd did not start"; exit 1; }
for try in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  samba_listening "$port" || break
done
python3 "$repo/bench/delay_proxy.py" "$port" "$(cat "$work/port")" 0.001 >"$work/proxy.out" 2>&1 &
proxy=$!
for wait in $(seq 1 50); do samba_listening "$port" && break; sleep 0.1; done
url=smb://127.0.0.1:$port/share
# command...: "seconds peak_kb" of one run; a run that fails says so.
run() {
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>"$work/run.err"
  local rc=$?
  # 1: rows that differ, as a verify of a scrambled tree has.
  [ "$rc" -le 1 ] || { echo "smb: failed (exit $rc): $*" >&2; sed 's/^/    /' "$work/run.err" >&2; }
  tail -n1 "$work/time.txt"
}
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
# name rows1 seconds1 rows16 seconds16: the line of a case, per row
compare() {
  awk -v name="$1" -v n1="$2" -v s1="$3" -v n16="$4" -v s16="$5" 'BEGIN {
    r1 = n1 / s1; r16 = n16 / s16; x = r16 / r1
    printf "%s rows=%d j1_rows/s=%.0f j16_rows/s=%.0f j16_s=%.3f speedup=%.1f %s (goal >= 8)\n",
      name, n16, r1, r16, s16, x, (x >= 8 ? "holds" : "NOT MET") }'
}
# name what kb list: a peak (what: peak_rss_mb, tree_pss_mb) against
# 2 x the list + 30 MB
memory() {
  awk -v name="$1" -v what="$2" -v kb="$3" -v bytes="$(stat -c %s "$4")" 'BEGIN {
    goal = 2 * bytes + 30 * 1048576
    printf "%s %s=%.1f list_mb=%.1f goal_mb=%.1f %s\n", name, what, kb / 1024, bytes / 1048576, goal / 1048576,
      (kb * 1024 <= goal ? "holds" : "NOT MET") }'
}
# command...: "seconds peak_pss_kb processes" of the command and its helpers
tree_memory() {
  python3 "$repo/bench/tree_memory.py" "$@" 2>/dev/null | tail -n1
}

read -r record1 _ < <(run "$kovira" record "$url" -o "$work/all.csv" -j 1)
read -r record16 record16kb < <(run "$kovira" record "$url" -o "$work/all16.csv" -j 16)
read -r listing _ < <(run smbclient -N -p "$port" //127.0.0.1/share -s "$work/smb.conf" -c 'recurse ON; ls')
rows=$(($(wc -l <"$work/all.csv") - 1))
cmp -s "$work/all.csv" "$work/all16.csv" || echo "smb-record-20k-1ms: the list of 16 workers differs from one worker's: WRONG"
compare smb-record-20k-1ms "$rows" "$record1" "$rows" "$record16"
echo "smbclient-recursive-ls-20k-1ms seconds=$listing entries/s=$(rate "$rows" "$listing")"
echo "smb-record-j16-vs-smbclient-ls time_ratio=$(awk -v a="$record16" -v b="$listing" 'BEGIN { printf "%.2f %s", a / b, (a < b ? "holds" : "NOT MET") }') (goal: below 1)"
echo "smb-record-j1-vs-smbclient-ls time_ratio=$(awk -v a="$record1" -v b="$listing" 'BEGIN { printf "%.2f", a / b }')"
memory rss-smb-record-20k-j16 peak_rss_mb "$record16kb" "$work/all.csv"
read -r _ record16pss record16n < <(tree_memory "$kovira" record "$url" -o "$work/all16m.csv" -j 16)
memory "pss-smb-record-20k-j16 processes=$record16n" tree_pss_mb "$record16pss" "$work/all.csv"

# The first rows of the list, for the runs of one worker.
head -n $((part + 1)) "$work/all.csv" >"$work/part.csv"
read -r verify1 _ < <(run "$kovira" verify "$work/part.csv" -b "$url" -q -j 1)
read -r verify16 _ < <(run "$kovira" verify "$work/all.csv" -b "$url" -q -j 16)
compare smb-verify-20k-1ms "$part" "$verify1" "$rows" "$verify16"
run "$kovira" restore "$work/part.csv" -b "$url" --set=HS -q -j 16 >/dev/null
read -r restore1 _ < <(run "$kovira" restore "$work/part.csv" -b "$url" -q -j 1)
run "$kovira" restore "$work/all.csv" -b "$url" --set=HS -q -j 16 >/dev/null
read -r restore16 restore16kb < <(run "$kovira" restore "$work/all.csv" -b "$url" -q -j 16)
compare smb-restore-20k-1ms "$part" "$restore1" "$rows" "$restore16"
memory rss-smb-restore-20k-j16 peak_rss_mb "$restore16kb" "$work/all.csv"
run "$kovira" restore "$work/all.csv" -b "$url" --set=HS -q -j 16 >/dev/null
read -r _ restore16pss restore16n < <(tree_memory "$kovira" restore "$work/all.csv" -b "$url" -q -j 16)
memory "pss-smb-restore-20k-j16 processes=$restore16n" tree_pss_mb "$restore16pss" "$work/all.csv"
"$kovira" verify "$work/all.csv" -b "$url" -q -j 16 >/dev/null 2>&1 ||
  echo "smb-restore-20k-1ms: a verify after it finds rows that differ: WRONG"
