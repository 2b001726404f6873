#!/usr/bin/env bash
# Makes the help page's screenshots in manual/images from the real program:
# the main window after a restore run, the four tabs of the parameters dialog
# and the About box. Runs kovira.exe under Wine in Xvfb with a fresh prefix,
# on a small sample folder in C:\work. Expects `make build` to have run.
#   scripts/screenshots.sh [OUTDIR]     (default manual/images)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" = --inside ]; then
  out=$2
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  source "$repo/tests/gui/lib.sh"

  # The sample: a relative list of C:\work as Kovira writes it, and the
  # files without their attributes, so that the run has something to do.
  work=$WINEPREFIX/drive_c/work
  mkdir -p "$work/写真" "$work/設定"
  for f in 見積書.xlsx 議事録.docx 写真/旅行.jpg 写真/花火.jpg 設定/desktop.ini 設定/初期値.cfg readme.txt; do
    echo "$f" >"$work/$f"
  done
  kv_write_list "$work/属性リスト.csv" <<'LIST'
ファイル名,ファイル名（相対パス）,更新日時,属性
".",".",2026/03/02 09:15:00,
"見積書.xlsx","見積書.xlsx",2026/02/27 17:42:10,RA
"議事録.docx","議事録.docx",2026/03/01 10:05:33,A
"写真","写真",2026/02/14 20:31:02,
"旅行.jpg","写真\旅行.jpg",2026/02/11 08:12:45,RA
"花火.jpg","写真\花火.jpg",2026/02/14 20:30:58,A
"設定","設定",2026/01/20 13:00:00,H
"desktop.ini","設定\desktop.ini",2026/01/20 13:00:00,HSA
"初期値.cfg","設定\初期値.cfg",2026/01/20 13:02:17,RA
"readme.txt","readme.txt",2026/01/05 11:11:11,RA
LIST


  # shot NAME WINDOW: the window's rectangle of the screen, once two grabs in
  # a row agree (the window has finished painting), as a palette PNG.
  shot() {
    local name=$1 rect x y w h prev= cur i tmp=$KV_CWD/shot.png
    rect=$(kv_drv window-rect "$2")
    read -r x y w h <<<"$rect"
    for ((i = 0; i < 50; i++)); do
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$tmp"
      cur=$(md5sum <"$tmp")
      [ "$cur" = "$prev" ] && break
      prev=$cur
      sleep 0.2
    done
    convert "$tmp" -strip -dither None -colors 256 "PNG8:$out/$name.png"
    echo "screenshots: $out/$name.png (${w}x${h}, $(stat -c %s "$out/$name.png") bytes)"
  }

  params=ファイルリストをパラメータを指定して開く
  about=バージョン情報

  kv_start 'C:\work\属性リスト.csv'
  kv_drv wait-box >/dev/null  # the summary of the start-up run
  kv_drv press 1
  kv_drv wait-no-box
  kv_drv wait-main
  shot main main

  kv_drv menu "$(kv_id IDM_P1)"
  kv_drv wait-window "$params" >/dev/null
  kv_drv press "$(kv_id IDC_BUTTON_GETINFO)"  # the list's text in the preview
  kv_expect_soon "preview" "ファイル名,ファイル名（相対パス）,更新日時,属性" \
    eval 'p=$(kv_drv get-text "$(kv_id IDC_MEMO_FILEINFO)"); echo "${p%%$'"'"'\n'"'"'*}"'
  tab=0
  for name in params-filelist params-listtype params-listdetail params-attributes; do
    kv_drv tab "$(kv_id IDC_PAGECONTROL)" "$tab"
    shot "$name" "$params"
    tab=$((tab + 1))
  done
  kv_drv press 2
  kv_drv wait-no-window "$params"

  kv_drv menu "$(kv_id IDM_ABOUT1)"
  kv_drv wait-window "$about" >/dev/null
  shot about "$about"
  kv_drv press 1
  kv_drv wait-no-window "$about"

  kv_drv menu "$(kv_id IDM_N1)"
  kv_expect_exit 0
  exit 0
fi

out=$(realpath -m "${1:-$repo/manual/images}")
mkdir -p "$out"
export KV_EXE=$repo/build-win/kovira.exe KV_DRIVER=$repo/build-win/tools/kvdriver/KvDriver.exe
[ -f "$KV_EXE" ] && [ -f "$KV_DRIVER" ] || { echo "screenshots: run make build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kovira-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$repo/scripts/wine-prefix.sh" copy "$work/prefix"
bash "$repo/scripts/wine-prefix.sh" captions "$work/prefix"
export KV_CWD=$work/cwd KV_RESOURCE_H=$repo/src/resources/resource.h KV_NAME=screenshots KV_ARTIFACTS=$work
mkdir -p "$KV_CWD"
# A Japanese system: Wine's own texts and its ANSI code page follow LANG.
export LANG=ja_JP.UTF-8
unset LC_ALL LANGUAGE DISPLAY
bash "$repo/scripts/xvfb.sh" \
  bash "$repo/scripts/wine-prefix.sh" exec "$work/prefix" bash "$repo/scripts/screenshots.sh" --inside "$out"
