#!/usr/bin/env bash
# The zip as a Windows user meets it: it unpacks to one folder holding the
# two programs, the help page, the license and the read-me, and kovira.exe
# from it starts under Wine and runs a verify.
#   zip.sh VERSION DIST   (the project's version, the folder of make package)
# Runs under Wine with its prefix set (the win32 tier).
set -uo pipefail
version=$1 dist=$2
source "$(dirname "${BASH_SOURCE[0]}")/../cli/lib.sh"

zip=$(ls -t "$dist"/kovira-"$version"-win64.zip "$dist"/kovira-"$version"+dirty-win64.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || cli_skip "no $dist/kovira-$version-win64.zip (make package)"
zip=$(realpath "$zip")
work=$(cli_work_folder zip)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir unpacked
cli_run unzip 0 unzip -q -d unpacked "$zip"
[ "$failures" -eq 0 ] || cli_end
cli_expect "the zip holds one folder" "$(basename "$zip" -win64.zip)" "$(ls unpacked)"
folder=unpacked/$(basename "$zip" -win64.zip)
cli_expect "the files in it" "$(printf '%s\n' LICENSE.txt README.txt kovira-cli.exe kovira.exe manual/kvhelp00.html)" \
  "$(cd "$folder" && find . -type f ! -path './manual/images/*' | sed 's#^\./##' | LC_ALL=C sort)"
for image in $(grep -oE 'images/[^"]+\.png' "$folder/manual/kvhelp00.html" | sort -u); do
  [ -f "$folder/manual/$image" ] || cli_fail "the help page's $image is not in the zip"
done
# Text files as Notepad reads them: UTF-8 with a byte order mark, CR LF.
cli_expect "README.txt starts with a byte order mark" "efbbbf" "$(head -c3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')"
cli_grep "README.txt in Japanese" "$folder/README.txt" '日本語'
cli_grep "README.txt in English" "$folder/README.txt" 'English'
cli_grep "README.txt names the version" "$folder/README.txt" "^.*Kovira $(basename "$folder" | sed 's/^kovira-//; s/[.+]/\\&/g') "
[ "$(grep -c $'\r$' "$folder/LICENSE.txt")" = "$(wc -l <"$folder/LICENSE.txt")" ] || cli_fail "LICENSE.txt has lines without CR LF"
cli_grep "LICENSE.txt is the MIT license" "$folder/LICENSE.txt" '^Copyright \(c\) The Kovira authors'

# kovira.exe from the zip: a list made by kovira-cli.exe, verified with /v /q.
mkdir -p tree/sub
echo a >tree/a.txt
cli_run cli-version 0 wine "$folder/kovira-cli.exe" --version
cli_grep cli-version out.txt "^kovira $version"
cli_run cli-record 0 wine "$folder/kovira-cli.exe" record tree -o tree.csv
cli_run exe-verify 0 wine "$folder/kovira.exe" "$(winepath -w "$work/tree.csv" 2>/dev/null)" \
  "/b:$(winepath -w "$work/tree" 2>/dev/null)" /v /q
cli_end
