#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's notes screenshot: six notes in the six colours beside the
# main window, with a small tray (trayer) so the tray icon shows.
#   SCHEME=0|2 scripts/screenshot-notes.sh [path/to/mirvel] [output.png]
set -eu
cd "$(dirname "$0")/.."
BIN=${1:-${MIRVEL_BIN:-build/mirvel}}
OUT=${2:-docs/notes.png}
need=""
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick trayer:trayer; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || need="$need ${tool#*:}"
done
if [ -n "$need" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-notes-shot.XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
while [ ! -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
mkdir -p "$tmp/app/notes" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
cp "$BIN" "$tmp/app/mirvel"
printf '[Editor]\nTheme=%s\n[Fenster]\nLeft=10\nTop=40\nWidth=620\nHeight=420\n' "${SCHEME:-0}" >"$tmp/app/Mirvel.ini"
texts="Shopping|milk, bread, coffee
Call the garage|about the winter tyres
Ideas|a small script that renames photos by date
Birthday|Anna, 14 March: book the table
Reading list|the editor's manual, chapter 3
Done today|tests green, screenshots taken"
i=0
printf '[Allgemein]\nLastColor=5\n' >"$tmp/app/notes/notes.ini"
echo "$texts" | while IFS='|' read -r title body; do
    name=$(printf 'note_2026-12-16_09-0%d-00.txt' "$i")
    printf '%s\r\n%s' "$title" "$body" >"$tmp/app/notes/$name"
    x=$((660 + (i % 3) * 205)); y=$((40 + (i / 3) * 215))
    printf '[%s]\nLeft=%d\nTop=%d\nWidth=195\nHeight=190\nOnTop=1\nOpen=1\nFontHeight=0\nColor=%d\n' \
        "$name" "$x" "$y" "$i" >>"$tmp/app/notes/notes.ini"
    i=$((i + 1))
done
trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
sleep 0.5
"$tmp/app/mirvel" >/dev/null 2>&1 &
timeout 20 xdotool search --sync --onlyvisible --name ' - Mirvel \[' >/dev/null
sleep 2
mkdir -p "$(dirname "$OUT")"
import -window root -strip "png:$OUT"
echo "wrote $OUT"
