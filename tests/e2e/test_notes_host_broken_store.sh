#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The notes host with a notes.ini it cannot read: it starts, keeps serving
# requests, picks the file up again once it is readable, and quits in order.
. "$(dirname "$0")/lib.sh"
need_program flock
make_tmp broken
private_home
export QT_QPA_PLATFORM=offscreen
notes="$tmp/app/notes"
a="$notes/note_2026-01-02_03-04-05.txt"
b="$notes/note_2026-01-03_03-04-05.txt"
mkdir -p "$notes/notes.ini"
printf 'note a' >"$a"
printf 'note b' >"$b"

# Alive and not a zombie that the shell has yet to reap.
alive() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"; }
host_died() {
    wait "$host"
    fail "the host ended with exit code $? $1"
}
open_in_ini() { # note file name
    grep -A12 -i "^\[$1\]" "$notes/notes.ini" 2>/dev/null | grep -qi '^Open=1'
}

# notes.ini is a folder: the host reads its open notes at start-up.
"$tmp/app/mirvel" --zettel 2>/dev/null & host=$!
pids="$host"
wait_for 30 eval "host_running || ! alive $host" || fail "no host came up"
alive "$host" || host_died "at start-up"

# A request while the file is still broken: the note opens with default
# settings that cannot be stored.
timeout 30 "$tmp/app/mirvel" --zettel --notiz "$a" 2>/dev/null || fail "forwarding note a did not exit 0"
alive "$host" || host_died "after a request"

# Repaired, the next request's settings land in the file. Requests are served
# in order, so note a was served before this shows.
rmdir "$notes/notes.ini"
timeout 30 "$tmp/app/mirvel" --zettel --notiz "$b" 2>/dev/null || fail "forwarding note b did not exit 0"
wait_for 30 eval "open_in_ini note_2026-01-03_03-04-05.txt || ! alive $host" ||
    fail "note b was not opened: $(cat "$notes/notes.ini" 2>/dev/null)"
alive "$host" || host_died "after the repair"

kill -TERM "$host"
wait "$host"
rc=$?
[ "$rc" -eq 0 ] || fail "the host quit with exit code $rc"
open_in_ini note_2026-01-02_03-04-05.txt || fail "note a was not kept open: $(cat "$notes/notes.ini")"
open_in_ini note_2026-01-03_03-04-05.txt || fail "note b was not kept open: $(cat "$notes/notes.ini")"
echo "notes host with a broken notes.ini: ok"
