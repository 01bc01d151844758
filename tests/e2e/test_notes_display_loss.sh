#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The display dies a moment after the user typed into a note (a log-out
# without a session manager, a crashed X server): the notes host ends at once
# through exit(), and the typed text must still be on disk afterwards.
set -u
[ -n "${TRACE:-}" ] && set -x

fail() {
    echo "FAIL: $*" >&2
    [ -n "${tmp:-}" ] && [ -s "$tmp/mirvel.log" ] && cat "$tmp/mirvel.log" >&2
    exit 1
}
[ -x "${MIRVEL_BIN:-}" ] || fail "MIRVEL_BIN is not set to the program"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (see scripts/setup-deps.sh)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-noteloss.XXXXXX") || fail "cannot create a temp dir"
xvfb_pid=""
host=""
cleanup() {
    [ -n "$host" ] && kill -9 "$host" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -9 "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

wait_for() { # seconds, command...
    tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

: >"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
display_ready() { grep -q '^[0-9][0-9]*$' "$tmp/display"; }
wait_for 15 display_ready || fail "Xvfb did not report a display"
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY QT_QPA_PLATFORM=xcb

mkdir -p "$tmp/app/notes" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
cp "$MIRVEL_BIN" "$tmp/app/mirvel"
note="$tmp/app/notes/note_2026-01-02_03-04-05.txt"
printf 'Lossnote' >"$note"

"$tmp/app/mirvel" --zettel --notiz "$note" >"$tmp/mirvel.log" 2>&1 &
host=$!
find_note() { win=$(xdotool search --name '^Lossnote$' 2>/dev/null | head -n 1) && [ -n "$win" ]; }
wait_for 20 find_note || fail "the note window did not appear"
focused() { xdotool windowfocus "$win" 2>/dev/null; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ]; }
wait_for 10 focused || fail "cannot focus the note"
xdotool key --window "$win" End
xdotool type --delay 20 ' kept'
# Long enough for the keys to be handled, far shorter than the save delay.
sleep 0.2
kill -9 "$xvfb_pid"
xvfb_pid=""
wait_for 20 eval '! kill -0 "$host" 2>/dev/null' || fail "the host did not end with its display"
host=""
grep -q 'Lossnote kept' "$note" || fail "the typed text was lost: $(cat "$note")"
echo "note text kept at display loss: ok"
