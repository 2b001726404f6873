#!/usr/bin/env bash
# The .deb as an administrator meets it: it installs with apt-get, kovira
# is on the PATH with the build's version, `man kovira` shows every option
# of its help, bash completes its commands, options and files, and
# apt-get remove leaves nothing behind.
#   deb.sh VERSION DIST   (the project's version, the folder of make package)
# As root only, and only where no kovira is installed: the test installs
# and removes the package and leaves the system as it found it. Otherwise
# it exits 77 (skipped) and says why.
set -euo pipefail
version=$1 dist=$2

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
deb=$(ls -t "$dist"/kovira_"$version"_amd64.deb "$dist"/kovira_"$version"+dirty_amd64.deb 2>/dev/null | head -n1) ||
  true
[ -n "$deb" ] || skip "no $dist/kovira_${version}_amd64.deb (make package)"
status=$(dpkg-query -W -f='${db:Status-Status}' kovira 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || skip "a kovira package is installed here ($status)"
[ ! -e /usr/bin/kovira ] || skip "/usr/bin/kovira exists already"

work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-deb.XXXXXX")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" </dev/null; }
cleanup() {
  if dpkg-query -W -f='${db:Status-Status}' kovira 2>/dev/null | grep -qx installed; then
    dpkg --purge kovira >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

installed() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort; }
installed >"$work/before.txt"
echo "installing $deb"
apt install "$(realpath "$deb")" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; exit 1; }
# What apt-get brought besides kovira would stay after its removal.
others=$(installed | comm -13 "$work/before.txt" - | grep -vx kovira || true)
[ -z "$others" ] || fail "apt-get installed more than kovira: $others"

[ "$(command -v kovira)" = /usr/bin/kovira ] || fail "kovira is not /usr/bin/kovira on the PATH: $(command -v kovira)"
got=$(kovira --version | head -n1)
[ "$got" = "kovira $version" ] || fail "kovira --version says '$got', not 'kovira $version'"

# The man page: found, and showing every option the help names, of the
# program and of each command that has a help of its own.
page=$(man -w kovira 2>&1) || true
[ "$page" = /usr/share/man/man1/kovira.1.gz ] || fail "man -w kovira: $page"
MANWIDTH=200 man kovira 2>"$work/man.err" | col -b >"$work/man.txt" || true
[ ! -s "$work/man.err" ] || fail "man kovira complains: $(cat "$work/man.err")"
options() { grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,' | sort -u; }
helps=$(kovira --help)
commands=$(sed -nE 's/^(Usage:)? +kovira ([a-z]+).*/\2/p' <<<"$helps" | sort -u)
[ -n "$commands" ] || fail "no commands in the usage lines of kovira --help"
for command in $commands; do
  grep -qw -- "$command" "$work/man.txt" || fail "the man page does not name the command $command"
  helps+=$'\n'$(kovira "$command" --help 2>/dev/null || true)
done
count=0
for option in $(options <<<"$helps"); do
  count=$((count + 1))
  grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|\$)" "$work/man.txt" || fail "the man page lacks $option"
done
[ "$count" -ge 2 ] || fail "found only $count options in the help"

# Bash completion, as an interactive shell with bash-completion on loads it
# (the first Tab on kovira loads it from /usr/share/bash-completion).
mkdir -p "$work/home" "$work/files/folder"
touch "$work/files/list.csv"
cat >"$work/home/.bashrc" <<'RC'
. /usr/share/bash-completion/bash_completion
__load_completion kovira
RC
HOME=$work/home bash -ic 'complete -p kovira' >"$work/complete.txt" 2>/dev/null || true
grep -q ' kovira$' "$work/complete.txt" || fail "bash -ic 'complete -p kovira': $(cat "$work/complete.txt")"
complete_words() {  # words... : the candidates bash offers for the last word
  (cd "$work/files" && HOME=$work/home bash -ic '
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    func=$(complete -p kovira | sed -nE "s/.* -F ([^ ]+) .*/\1/p")
    "$func" kovira "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' complete "$@" 2>/dev/null | sort)
}
want() {  # description expected-line words...
  local what=$1 expected=$2
  shift 2
  complete_words "$@" | grep -qxF -- "$expected" || fail "completing '$*' offers no '$expected' ($what): $(complete_words "$@" | paste -sd' ')"
}
for command in $commands; do want "command" "$command" kovira ""; done
want "option" "--base=" kovira restore --ba
want "file" "list.csv" kovira restore li
want "folder" "folder" kovira restore --base ""
if complete_words kovira restore --base "" | grep -qxF list.csv; then
  fail "completing a FOLDER offers the file list.csv"
fi

# Removal: no file of the package left.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | grep -v '/$' >"$work/files.txt"
apt remove kovira >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
status=$(dpkg-query -W -f='${db:Status-Status}' kovira 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after apt-get remove dpkg says '$status'"
while read -r file; do
  [ ! -e "$file" ] || fail "apt-get remove left $file"
done <"$work/files.txt"
[ ! -e /usr/share/doc/kovira ] || fail "apt-get remove left /usr/share/doc/kovira"
installed | cmp -s "$work/before.txt" - || fail "the installed packages differ from before: $(installed | diff "$work/before.txt" - | grep '^[<>]' | paste -sd' ')"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "passed: the .deb installs, shows its man page and completion, and goes away"
