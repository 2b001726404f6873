#!/bin/sh
# Builds the fuzz targets with clang in a build folder of its own and runs
# each for its share of a bounded total time from a seed corpus made here.
# An input that takes longer than 5 s fails like a crash.
#   scripts/fuzz.sh [seconds]      (default 60: half for the list reader,
#                                   the rest shared by switches, url.dat,
#                                   row paths and user.DOSATTRIB values,
#                                   which are small inputs)
# Environment: KOVIRA_FUZZ_BUILD (build folder, default build-fuzz).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVIRA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
list_seconds=$((seconds / 2))
other_seconds=$(((seconds - list_seconds) / 4))
[ "$list_seconds" -ge 1 ] || list_seconds=1
[ "$other_seconds" -ge 1 ] || other_seconds=1

targets="list switch url_dat row_path dosattrib"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVIRA_FUZZ=ON -DKOVIRA_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
for t in $targets; do
  cmake --build "$build" --target "kovira_${t}_fuzzer" -j2
done

artifacts=$build/fuzz-artifacts
rm -rf "$build/fuzz-corpus"
mkdir -p "$artifacts"
for t in $targets; do mkdir -p "$build/fuzz-corpus/$t"; done

# seed TARGET NAME BYTES TEXT(UTF-8): BYTES as printf writes them, then TEXT
# in code page 932 (printf %b escapes: \0 is a NUL, \\ a backslash).
seed() {
  { printf "$3"; printf '%b' "$4" | iconv -f UTF-8 -t CP932; } >"$build/fuzz-corpus/$1/$2"
}

# list: three setting bytes, then a list text.
# Setting byte 0: 1 header, 2/4 list type, 8/16 columns from bytes 1/2,
# 32 whole run on the in-memory files, 64 base folder, 128 two workers.
seed list relative '\041\001\003' 'ファイル名,ファイル名（相対パス）,更新日時,属性\r\n".",".",2024/01/02 03:04:05,\r\n"x","x",2024/01/02 03:04:05,RA\r\n'
seed list absolute '\041\001\003' 'ファイル名,ファイル名（フルパス）,更新日時,属性\r\n"a.txt","C:\\l\\x",2024/01/02 03:04:05,RHSACE\r\n'
seed list workers '\241\001\003' 'ファイル名,ファイル名（フルパス）,更新日時,属性\r\n"x","C:\\l\\x",,H\r\n"y","D:\\b\\y\\.",,S\r\n"x","c:\\L\\X",,R\r\n"y","D:\\b\\y",,\r\n'
seed list noheader '\040\001\003' 'C:\\l\\x,ra\nD:\\b\\y\\.,_H\n\nC:\\l\\x\r'
seed list quoting '\001\001\003' '"属性","ファイル名（相対パス）"\r\n"x,y.txt",R\r\n"a""b",R\r\n"abc,def\r\nx,"RA\r\n"表,"ソ"'
seed list columns '\073\001\003' 'a,b,c\r\nC:\\l\\x,,R,H\r\n,\r\n'

# switch: arguments separated by NUL bytes.
seed switch flags '' '/q\0/H\0/m:A\0/M:r\0x/q\0/quiet\0/z'
seed switch folders '' '/b:D:\\x y\\\0/b:\0/B:D:\\表\0x/b:D:\\base'
seed switch conversion '' '/c:C:\\old>D:\\new\0/c:D:\\new<C:\\old\0/c:A<B>C\0/c:C:\\old>\0/c:>D:\\new\0/c:表>ソ'
seed switch policies '' '/i:A\0/s:R,H\0/r:ce\0/s:xyz\0/S:rh'
seed switch columns '' '/f:3\0/a:$10\0/F:0\0/a: -0x7FFFFFFF\0/f:2147483648\0/a:abc'

# url_dat: a mode byte (0 the file as it is, 1|spoil*2 two values written
# with their check lines, 64 a folder), then the file or the two values.
{ printf '\000'; cat "$root/tools/testdata/url.dat.expected"; } >"$build/fuzz-corpus/url_dat/correct"
seed url_dat address-only '\000' 'http://anything.example/\r\n'
seed url_dat katakana '\000' 'ｻﾎﾟｰﾄ\r\n-624548\r\nメール@example\r\n0\r\nmore'
seed url_dat line-feeds '\000' 'http://a.example/\n1\nmail\n2\n'
seed url_dat written '\001' 'http://www.example.jp/サポート/\0support@example.jp'
seed url_dat spoilt-url '\003' 'http://a.example/\0m@example'
seed url_dat spoilt-mail '\005' 'http://a.example/\0m@example'
seed url_dat open-end '\007' 'http://a.example/\0m@example'
seed url_dat folder '\100' ''

# row_path: the list type (0-3), then base folder, list file, prefix,
# replacement and row field separated by NUL bytes.
seed row_path relative '\002' '\0C:\\lists\\a.csv\0\0\0sub\\x.txt'
seed row_path root-row '\002' 'D:\\r\0C:\\l\\a.csv\0\0\0.'
seed row_path drive-root '\001' '\0\0\0\0C:\\.'
seed row_path conversion '\001' '\0\0D:\\OLD\0E:\\new\0d:\\old\\x\\a.txt'
seed row_path full-width '\001' '\0\0D:\\ＯＬＤ\0E:\\n\0d:\\ｏｌｄ\\Ыы\\.'
seed row_path trail-byte '\002' 'D:\\表\0\0\\A.TXT\0Z\0表a.txt\\.'

# dosattrib: a byte (1: a regular file), the word a write asks for and a
# creation time (little-endian), then a user.DOSATTRIB value as found; the
# binary ones as hex digits.
hexseed() {
  perl -e 'print pack("H*", $ARGV[0])' "$2" >"$build/fuzz-corpus/$1/$3"
}
dos_head=01270000000807060504030201
seed dosattrib wine '\001\047\000\000\000\010\007\006\005\004\003\002\001' '0x2'
seed dosattrib text-nul '\000\006\000\000\000\010\007\006\005\004\003\002\001' '0x22\0'
seed dosattrib bare '\001\006\000\000\000\000\000\000\000\000\000\000\000' '22'
seed dosattrib line-feed '\001\041\000\000\000\000\000\000\000\000\000\000\000' ' 0x22\n'
hexseed dosattrib "${dos_head}0000050005000000110000000600000056ddaf69108ddd01" level5
hexseed dosattrib "${dos_head}0000040004000000110000000700000002000000000000000300000000000000" level4
hexseed dosattrib "${dos_head}30783200030003000100000012000000000000000000000000000000000000000000000001000000000000d00000000000000000" level3
hexseed dosattrib "${dos_head}30783100020002000000000001000000000000000000000000000000000000000000000009000000000000000000000000000000000000000000006e00" level2

status=0
for t in $targets; do
  if [ "$t" = list ]; then
    run_seconds=$list_seconds
    max_len=262144
  else
    run_seconds=$other_seconds
    max_len=4096
  fi
  echo "== kovira_${t}_fuzzer: ${run_seconds} s"
  "$build/tests/fuzz/kovira_${t}_fuzzer" -max_total_time="$run_seconds" -max_len="$max_len" -timeout=5 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$build/fuzz-corpus/$t" ||
    { echo "kovira_${t}_fuzzer failed: see $artifacts" >&2; status=1; }
done
exit "$status"
