#!/usr/bin/env bash
# Makes what a user downloads from the programs in dist/ (make dist):
#   dist/kovira-VERSION-win64.zip  kovira.exe, kovira-cli.exe, the help page,
#                                  the license and a read-me in Japanese and English
#   dist/kovira_VERSION_amd64.deb  /usr/bin/kovira and its messages' catalogues,
#                                  its man page (made here from its --help by
#                                  help2man), bash completion, the README and
#                                  the copyright
# VERSION is the project's version (CMakeLists.txt); from a tree with
# uncommitted changes it is VERSION+dirty. The .deb is built by dpkg-deb
# and must pass lintian with no error.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
pkg=$repo/packaging
for f in dist/kovira/kovira.exe dist/kovira/kovira-cli.exe dist/kovira-linux/kovira dist/kovira-linux/locale \
         build/CMakeCache.txt; do
  [ -e "$f" ] || { echo "package: $f is missing (make dist)" >&2; exit 1; }
done
# No package of an older version or tree is left to be taken for this one.
rm -f dist/kovira-*-win64.zip dist/kovira_*_amd64.deb
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
[ -n "$version" ] || { echo "package: no project version in build/CMakeCache.txt" >&2; exit 1; }
# Dates and file times from the last commit, so that the same tree gives the
# same packages.
stamp=$(date +%s)
if git rev-parse --git-dir >/dev/null 2>&1; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] || version+=+dirty
  stamp=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH=$stamp
fill() {  # template: @VERSION@ @DATE@, and NAME=VALUE pairs for @NAME@
  local template=$1 text
  shift
  text=$(sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$(date -R -u -d "@$stamp")/g" "$template")
  for pair in "$@"; do text=${text//@${pair%%=*}@/${pair#*=}}; done
  printf '%s\n' "$text"
}
crlf() { sed 's/$/\r/'; }

# The zip: one folder named after the version, text files as Windows reads them.
zipdir=$work/zip/kovira-$version
mkdir -p "$zipdir"
cp dist/kovira/kovira.exe dist/kovira/kovira-cli.exe "$zipdir/"
# What a user downloads carries no debugging information.
x86_64-w64-mingw32-strip "$zipdir/kovira.exe" "$zipdir/kovira-cli.exe"
cp -r dist/kovira/manual "$zipdir/"
crlf <LICENSE >"$zipdir/LICENSE.txt"
{ printf '\xef\xbb\xbf'; fill "$pkg/zip-readme.txt" | crlf; } >"$zipdir/README.txt"
zip=$repo/dist/kovira-$version-win64.zip
rm -f "$zip"
find "$work/zip" -exec touch -h -d "@$stamp" {} +
(cd "$work/zip" && find "kovira-$version" | LC_ALL=C sort | zip -q -X -9 "$zip" -@)
echo "package: $zip"

# The .deb, laid out as Debian lays out a package.
root=$work/deb
doc=$root/usr/share/doc/kovira
install -D -m 0755 dist/kovira-linux/kovira "$root/usr/bin/kovira"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/kovira"
# The messages' catalogues, where the program looks from /usr/bin.
(cd dist/kovira-linux/locale && find . -name '*.mo') | while read -r mo; do
  install -D -m 0644 "dist/kovira-linux/locale/$mo" "$root/usr/share/locale/${mo#./}"
done
install -D -m 0644 "$pkg/kovira.bash-completion" "$root/usr/share/bash-completion/completions/kovira"
install -D -m 0644 README.md "$doc/README.md"
install -D -m 0644 "$pkg/copyright" "$doc/copyright"
fill "$pkg/changelog.in" | gzip -9n >"$doc/changelog.gz"

# The man page is the program's own help: help2man turns `kovira --help`
# into the page. A command whose own help (`kovira COMMAND --help`) names an
# option the overview does not gets a section of its own, as it prints it.
options() { grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,' | sort -u; }
overview=$("$root/usr/bin/kovira" --help)
commands=$(sed -nE 's/^(Usage:)? +kovira ([a-z]+).*/\2/p' <<<"$overview" | sort -u)
include=()
for command in $commands; do
  help=$("$root/usr/bin/kovira" "$command" --help 2>/dev/null) || continue
  [ -n "$(comm -13 <(options <<<"$overview") <(options <<<"$help"))" ] || continue
  {
    echo "[kovira $command]"
    echo ".nf"
    # Backslashes and leading dots or quotes would be read as roff.
    sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/" <<<"$help"
    echo ".fi"
  } >>"$work/commands.h2m"
  include=(--include="$work/commands.h2m")
done
# help2man takes the usage lines as "Usage: kovira ..." and "   or: kovira ...".
mkdir -p "$work/help" "$root/usr/share/man/man1"
cat >"$work/help/kovira" <<SH
#!/bin/sh
if [ "\$1" = --help ]; then
  "$root/usr/bin/kovira" --help | awk '
    NR == 1 && /^Usage: +kovira / { usage = 2; print; next }
    NR == 1 && /^Usage:\$/ { usage = 1; next }
    usage && /^ +kovira / {
      sub(/^ +/, ""); print (usage == 1 ? "Usage: " : "   or: ") \$0; usage = 2; next
    }
    { usage = 0; print }'
else
  exec "$root/usr/bin/kovira" "\$@"
fi
SH
chmod +x "$work/help/kovira"
help2man --no-info --section=1 --source="Kovira $version" \
  --name="record and restore the attributes of files and folders" \
  "${include[@]}" "$work/help/kovira" >"$work/kovira.1"
gzip -9n <"$work/kovira.1" >"$root/usr/share/man/man1/kovira.1.gz"
chmod 0644 "$root/usr/share/man/man1/kovira.1.gz"

# Depends as dpkg-shlibdeps works it out from the binary.
mkdir -p "$work/shlibs/debian"
printf 'Source: kovira\n\nPackage: kovira\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root/usr/bin/kovira" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
mkdir -p "$root/DEBIAN"
fill "$pkg/control.in" "SIZE=$(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)" \
  "DEPENDS=$depends" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -exec touch -h -d "@$stamp" {} +
deb=$repo/dist/kovira_${version}_amd64.deb
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package: $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
