#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Time from a note request to the note window on screen, with a running host
# under Xvfb: "mirvel --zettel --notiz path" (a new process that forwards the
# request and exits) until the window is mapped. Best of five.
#   bench/note_request.sh [path/to/mirvel]
set -eu
BIN=$(realpath "${1:-build/mirvel}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-req.XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
while [ ! -s "$tmp/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
mkdir -p "$tmp/app/notes" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
cp "$BIN" "$tmp/app/mirvel"
printf 'keep the host alive' >"$tmp/app/notes/note_2026-01-01_00-00-00.txt"
"$tmp/app/mirvel" --zettel >/dev/null 2>&1 &
sleep 1.5
best=""
for i in 1 2 3 4 5; do
    note="$tmp/app/notes/note_2026-01-0${i}_10-00-00.txt"
    printf 'Request %s\r\nbody' "$i" >"$note"
    start=$(date +%s%N)
    "$tmp/app/mirvel" --zettel --notiz "$note" 2>/dev/null
    until xdotool search --name "Request $i" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    echo "request $i: ${ms} ms"
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "note request to a mapped note window (including the forwarding process's start): best ${best} ms"
