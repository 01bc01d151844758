#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshot: runs the real program on a private X server
# with a short sample file and saves a PNG of its window.
#
#   scripts/screenshot.sh [path/to/mirvel] [output.png]
#   SCHEME=2 SEARCH=the scripts/screenshot.sh ...   (Dark scheme, search pane open)
#   SAMPLE_FILE=docs/samples/notes.md scripts/screenshot.sh ...   (another file)
#
# Defaults: build/mirvel (or $MIRVEL_BIN) and docs/screenshot.png. No window
# manager runs, so the picture is the window without a frame.
set -eu
cd "$(dirname "$0")/.."
BIN=${1:-${MIRVEL_BIN:-build/mirvel}}
OUT=${2:-docs/screenshot.png}
WIDTH=880
HEIGHT=560

[ -x "$BIN" ] || { echo "no program at $BIN: build it first (make build)" >&2; exit 1; }

need=""
command -v Xvfb >/dev/null 2>&1 || need="$need xvfb"
command -v xdotool >/dev/null 2>&1 || need="$need xdotool"
command -v import >/dev/null 2>&1 || need="$need imagemagick"
if [ -n "$need" ]; then
    echo "Installing:$need"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $need
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-shot.XXXXXX")
# The status bar shows the file's full path: a short fixed folder reads
# better in the picture than a random temp name. Fall back to the temp
# folder when that name is taken.
demo=/tmp/mirvel-demo
if mkdir "$demo" 2>/dev/null; then
    own_demo=1
else
    own_demo=""
    demo="$tmp/doc"
fi
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$tmp"
    [ -n "$own_demo" ] && rm -rf "$demo"
    return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

: >"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
tries=150
until grep -q '^[0-9][0-9]*$' "$tmp/display"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb

# A private home and a copy of the program, so no settings file is left
# behind anywhere and the picture shows the defaults.
mkdir -p "$tmp/home/.config" "$tmp/run" "$tmp/app" "$demo"
chmod 700 "$tmp/run"
HOME="$tmp/home"
XDG_CONFIG_HOME="$tmp/home/.config"
XDG_RUNTIME_DIR="$tmp/run"
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
cp "$BIN" "$tmp/app/mirvel"
# SCHEME=0|1|2 picks the colour scheme (Light, Gray, Dark) through the
# settings file beside the copy.
if [ -n "${SCHEME:-}" ]; then
    printf '[Editor]\nTheme=%s\n' "$SCHEME" >"$tmp/app/Mirvel.ini"
fi

sample="$demo/notes.txt"
cat >"$sample" <<'TEXT'
Mirvel - quick notes
====================

Things to do this week:
  - tidy the shopping list and share it
  - book the train to Lyon (Friday, after 15:00)
  - water the plants on the balcony

Ideas:
  * a small script that renames holiday photos by date
  * try the bread recipe with less salt

Remember: the meeting moved to Thursday, room 2.14.
TEXT

# SAMPLE_FILE=path shows that file instead (copied beside the sample).
if [ -n "${SAMPLE_FILE:-}" ]; then
    sample="$demo/$(basename "$SAMPLE_FILE")"
    cp "$SAMPLE_FILE" "$sample"
fi

"$tmp/app/mirvel" "$sample" >"$tmp/mirvel.log" 2>&1 </dev/null &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name ' - Mirvel \[' 2>/dev/null | head -n 1) || true
if [ -z "$wid" ]; then
    echo "the Mirvel window did not appear within 20 s" >&2
    cat "$tmp/mirvel.log" >&2
    exit 1
fi

xdotool windowmove --sync "$wid" 0 0 >/dev/null 2>&1 || true
xdotool windowsize --sync "$wid" "$WIDTH" "$HEIGHT" >/dev/null 2>&1 || true
xdotool windowfocus --sync "$wid" >/dev/null 2>&1 || true
# SEARCH=term opens the search pane and searches for it.
if [ -n "${SEARCH:-}" ]; then
    sleep 0.3
    xdotool key --clearmodifiers ctrl+f
    sleep 0.2
    xdotool type --delay 20 "$SEARCH"
    xdotool key Return
    # Click the second entry of the list (the window sits at 0,0 with the
    # pane's list at its lower right), so the marked line shows too.
    sleep 0.3
    xdotool mousemove --sync $((WIDTH - 120)) 345 click 1 >/dev/null 2>&1 || true
fi
# Let the program repaint at its new size before the picture is taken.
sleep 1

mkdir -p "$(dirname "$OUT")"
# -strip leaves out dates and other metadata, so the same window gives the
# same file.
import -window "$wid" -strip "png:$OUT"
echo "wrote $OUT ($(identify -format '%wx%h' "$OUT" 2>/dev/null || echo '?'))"
