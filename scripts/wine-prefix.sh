#!/usr/bin/env bash
# Wine prefixes for Kovira's tests and for `make run`.
#
#   wine-prefix.sh template            make the cached template once; print its path
#   wine-prefix.sh copy DEST [null]    fresh prefix at DEST copied from the template;
#                                      "null" selects Wine's windowless graphics driver
#   wine-prefix.sh exec PREFIX CMD...  run CMD with the prefix and our Wine settings
#   wine-prefix.sh kill PREFIX         stop the prefix's wineserver (and its programs)
#   wine-prefix.sh captions PREFIX     give PREFIX the font of the caption buttons
#
# A prefix is made once (wineboot takes ~15 s) and copied per job (~2 s): two jobs
# sharing one prefix see each other's windows. The template carries a virtual
# desktop (without it every dialog close costs ~2 s under Xvfb), Japanese font
# substitutes and no crash dialog, so a crash fails a test instead of hanging it.
set -euo pipefail

# Wine needs a home folder; CI may start us without HOME.
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
export HOME
cache=${KOVIRA_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kovira}

# Wine's errors alone: quiet as a rule, and saying why when it gives up on a
# program (the tests keep them apart from what the program says).
wine_env() {
  export WINEDEBUG=-all,err+all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
}

registry_text() {
  cat <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="IPAPGothic"
"MS Shell Dlg 2"="IPAPGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS Gothic"="IPAGothic"

; Under a Japanese locale Wine draws captions and menus in "MS UI Gothic",
; one substitution deep: a replacement makes that name a real font.
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="IPAPGothic"
REG
}

# The template is keyed on the Wine version and the settings above, so a change
# of either makes a new one.
template_path() {
  local key
  key=$( { wine64 --version 2>/dev/null || true; registry_text; } | md5sum | cut -c1-12)
  echo "$cache/wine-template-$key"
}

make_template() {
  local dest tmp reg
  dest=$(template_path)
  [ -f "$dest/.kovira-ready" ] && { echo "$dest"; return; }
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if [ ! -f "$dest/.kovira-ready" ]; then
    echo "wine-prefix: making the template prefix (once, ~20 s)" >&2
    tmp=$(mktemp -d "$cache/tmp.XXXXXX")
    wine_env
    (
      export WINEPREFIX="$tmp/prefix"
      unset DISPLAY WAYLAND_DISPLAY
      wineboot -i >/dev/null 2>&1 || true
      reg="$tmp/settings.reg"
      registry_text | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
      wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
      wineserver -w
      grep -q '"MS Shell Dlg 2"="IPAPGothic"' "$WINEPREFIX/system.reg" || { echo "wine-prefix: settings were not imported" >&2; exit 1; }
      grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" || { echo "wine-prefix: settings were not imported" >&2; exit 1; }
    )
    rm -rf "$dest"
    mv "$tmp/prefix" "$dest"
    rm -rf "$tmp"
    touch "$dest/.kovira-ready"
  fi
  flock -u 9
  echo "$dest"
}

copy_prefix() {
  local dest=$1 mode=${2:-}
  local tpl
  tpl=$(make_template)
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  cp -a "$tpl" "$dest"
  rm -f "$dest/.kovira-ready"
  if [ "$mode" = null ]; then
    # Windows, dialogs and message boxes then work with no X display at all.
    printf '\n[Software\\\\Wine\\\\Drivers] 0\n"Graphics"="null"\n' >>"$dest/user.reg"
  fi
}

# The caption buttons are glyphs of Wine's Marlett font, which this Wine
# does not find among its own fonts: without it they show as "0 1 r". In
# the prefix's font folder it is found.
give_captions() {
  local prefix=$1 marlett
  marlett=$(ls /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf 2>/dev/null | head -n1 || true)
  [ -n "$marlett" ] || { echo "wine-prefix: no marlett.ttf (package fonts-wine)" >&2; return 1; }
  cp "$marlett" "$prefix/drive_c/windows/Fonts/"
}

cmd=${1:-}
shift || true
case "$cmd" in
  template) make_template ;;
  copy) copy_prefix "$@" ;;
  exec)
    prefix=$1; shift
    wine_env
    export WINEPREFIX=$prefix
    exec "$@" ;;
  captions) give_captions "$1" ;;
  kill)
    wine_env
    WINEPREFIX=$1 wineserver -k 2>/dev/null || true
    WINEPREFIX=$1 wineserver -w 2>/dev/null || true ;;
  *) echo "usage: $0 template | copy DEST [null] | exec PREFIX CMD... | kill PREFIX | captions PREFIX" >&2; exit 2 ;;
esac
