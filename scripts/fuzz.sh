#!/bin/sh
# Builds the list fuzzer with clang in a build folder of its own and runs it
# for a bounded time from a seed corpus made here.
#   scripts/fuzz.sh [seconds]      (default 60)
# Environment: KOVIRA_FUZZ_BUILD (build folder, default build-fuzz).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVIRA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVIRA_FUZZ=ON -DKOVIRA_BENCH=OFF >/dev/null
cmake --build "$build" --target kovira_list_fuzzer -j2

corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"

# Seeds: three setting bytes, then a list text in code page 932.
# Setting byte 0: 1 header, 2/4 list type, 8/16 columns from bytes 1/2,
# 32 whole run on the in-memory files, 64 base folder.
seed() {  # name flags text(UTF-8)
  { printf "$2\001\003"; printf '%b' "$3" | iconv -f UTF-8 -t CP932; } >"$corpus/$1"
}
seed relative '\041' 'ファイル名,ファイル名（相対パス）,更新日時,属性\r\n".",".",2024/01/02 03:04:05,\r\n"x","x",2024/01/02 03:04:05,RA\r\n'
seed absolute '\041' 'ファイル名,ファイル名（フルパス）,更新日時,属性\r\n"a.txt","C:\\l\\x",2024/01/02 03:04:05,RHSACE\r\n'
seed noheader '\040' 'C:\\l\\x,ra\nD:\\b\\y\\.,_H\n\nC:\\l\\x\r'
seed quoting '\001' '"属性","ファイル名（相対パス）"\r\n"x,y.txt",R\r\n"a""b",R\r\n"abc,def\r\nx,"RA\r\n"表,"ソ"'
seed columns '\073' 'a,b,c\r\nC:\\l\\x,,R,H\r\n,\r\n'

exec "$build/tests/fuzz/kovira_list_fuzzer" -max_total_time="$seconds" -max_len=262144 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus"
