#!/usr/bin/env bash
# The Linux command line on a share of a private smbd (tests/posix/lib-samba.sh)
# through bench/delay_proxy.py, which adds 1 ms each way: `kovira record`
# of 20,000 entries beside smbclient's recursive listing of the same share
# over the same proxy (one connection each), then verify and a scrambled
# restore of 1,000 of them (five folders). As root; says why and does nothing otherwise.
#   scripts/bench-smb.sh KOVIRA
set -uo pipefail
kovira=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$repo/tests/posix/lib-samba.sh"
if why=$(samba_unavailable); then
  echo "smb: skipped: $why"
  exit 0
fi
work=$(mktemp -d "$repo/build/kovira-bench-smb.XXXXXX")
proxy=
trap '[ -z "$proxy" ] || kill "$proxy" 2>/dev/null; samba_stop "$work"; rm -rf "$work"' EXIT
share=$work/share
python3 - "$share" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):             # 100 folders of 199 files: 20,000 entries
    folder = os.path.join(root, f"d{d:03}")
    os.makedirs(folder)
    for f in range(199):
        open(os.path.join(folder, f"f{f:03}.txt"), "w").close()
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
seconds() {  # command...: wall seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || echo "smb: failed: $*" >&2
  end=$(date +%s.%N)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}
record=$(seconds "$kovira" record "$url" -o "$work/all.csv")
listing=$(seconds smbclient -N -p "$port" //127.0.0.1/share -s "$work/smb.conf" -c 'recurse ON; ls')
rows=$(($(wc -l <"$work/all.csv") - 1))
echo "smb-record-20k-1ms entries=$rows seconds=$record entries/s=$(awk -v n="$rows" -v s="$record" 'BEGIN { printf "%.0f", n / s }')"
echo "smbclient-recursive-ls-20k-1ms seconds=$listing"
echo "smb-record-vs-smbclient-ls time_ratio=$(awk -v a="$record" -v b="$listing" 'BEGIN { printf "%.2f", a / b }') (goal: below 1)"
# 1,000 rows of five folders, scrambled with --set=HS first.
head -1 "$work/all.csv" >"$work/part.csv"
grep -a '"d00[0-4]' "$work/all.csv" >>"$work/part.csv"
part=$(($(wc -l <"$work/part.csv") - 1))
verify=$(seconds "$kovira" verify "$work/part.csv" -b "$url" -q)
"$kovira" restore "$work/part.csv" -b "$url" --set=HS -q >/dev/null 2>&1
restore=$(seconds "$kovira" restore "$work/part.csv" -b "$url" -q)
echo "smb-verify-1k-1ms-1-connection rows=$part seconds=$verify rows/s=$(awk -v n="$part" -v s="$verify" 'BEGIN { printf "%.0f", n / s }')"
echo "smb-restore-scrambled-1k-1ms-1-connection rows=$part seconds=$restore rows/s=$(awk -v n="$part" -v s="$restore" 'BEGIN { printf "%.0f", n / s }')"
