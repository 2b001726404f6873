#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, and for the Windows
# tests the Japanese glibc locale that Wine needs for a code page 932 run.
# Quiet and quick when everything is already there.
#   deps.sh PURPOSE...   run      build kovira.exe and start it under Wine
#                        dist     also the Linux command line
#                        test     every test tier
#                        bench    the benchmarks
#                        package  the zip and the .deb
set -euo pipefail

packages_for() {
  case $1 in
    run)
      # The cross compiler, Wine, and Xvfb with a screenshot for a machine
      # without a display; IPA fonts for the Japanese of the window.
      # Wine's preloader is only a suggestion of wine64's, but without it a
      # program now and then cannot map KUSER_SHARED_DATA at 0x7ffe0000
      # (the loader's heap, placed at random, is there) and exits 1 at once.
      echo cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
      echo wine64 wine64-preloader wine fonts-wine xvfb xauth x11-utils imagemagick fonts-ipafont-gothic ;;
    dist)
      # msgfmt for the command line's message catalogues, libsmbclient for
      # its smb:// paths.
      echo cmake make g++ gettext pkg-config libsmbclient-dev ;;
    test)
      packages_for run
      packages_for dist
      echo pkg-config googletest libgtest-dev libgmock-dev
      echo clang libclang-rt-14-dev
      echo xdotool locales libc-l10n attr tmux ntfs-3g samba smbclient
      # A private KDC and a ticket for the SMB tests' Kerberos login.
      echo krb5-kdc krb5-admin-server krb5-user
      packages_for package ;;
    bench)
      packages_for run
      packages_for dist
      echo libbenchmark-dev hyperfine time ;;
    package)
      packages_for dist
      echo dpkg-dev help2man lintian zip unzip man-db bash-completion ;;
    *)
      echo "deps: unknown purpose '$1' (run, dist, test, bench, package)" >&2
      exit 2 ;;
  esac
}

[ $# -gt 0 ] || set -- run
read -r -a PACKAGES <<<"$(for p in "$@"; do packages_for "$p"; done | tr '\n' ' ')"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A package whose triggers have yet to run (another apt-get at work) is there.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$2 == "installed" || $2 ~ /^triggers-/ { print $1 }' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
read -r -a missing <<<"$(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')"

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt-get (a test installing its package) is waited for.
  apt=(apt-get -o DPkg::Lock::Timeout=300)
  as_root "${apt[@]}" update -qq
  # A first `make run` goes without what its packages only recommend
  # (ImageMagick's alone are hundreds of megabytes); the test tiers take
  # Debian's defaults, as they were checked with.
  extra=()
  [ "$*" != run ] || extra=(--no-install-recommends)
  as_root "${apt[@]}" install -y -qq "${extra[@]}" "${missing[@]}" </dev/null
fi

# Wine takes its ANSI code page from LANG only when the locale really exists.
if [[ " $* " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "deps: generating the ja_JP.UTF-8 locale"
  as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
