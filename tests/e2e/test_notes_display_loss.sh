#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The display dies a moment after the user typed into a note (a log-out
# without a session manager, a crashed X server): the notes host ends at once
# through exit(), and the typed text must still be on disk afterwards.
[ -n "${TRACE:-}" ] && set -x
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool
make_tmp noteloss
start_xvfb
private_home app/notes

note="$tmp/app/notes/note_2026-01-02_03-04-05.txt"
printf 'Lossnote' >"$note"

start_mirvel --zettel --notiz "$note"
find_note() { win=$(xdotool search --name '^Lossnote$' 2>/dev/null | head -n 1) && [ -n "$win" ]; }
wait_for 20 find_note || fail "the note window did not appear"
focused() { xdotool windowfocus "$win" 2>/dev/null; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ]; }
wait_for 10 focused || fail "cannot focus the note"
windows() { xdotool search --onlyvisible --pid "$(cat "$base.pid")" 2>/dev/null | wc -l; }
shown=$(windows)
xdotool key --window "$win" End
xdotool type --delay 20 ' kept'
# The menu key comes after the typed keys: once its menu shows, they have
# been handled. That is far sooner than the save delay.
xdotool key Menu
menu_shown() { [ "$(windows)" -gt "$shown" ]; }
wait_for 20 menu_shown || fail "the menu key showed no menu"
kill -9 "$xvfb_pid"
xvfb_pid=""
wait_for 20 ended || fail "the host did not end with its display"
grep -q 'Lossnote kept' "$note" || fail "the typed text was lost: $(cat "$note")"
echo "note text kept at display loss: ok"
