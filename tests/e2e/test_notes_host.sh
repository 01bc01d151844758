#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The notes host across real processes: one host per notes folder, "--zettel"
# forwarding and exiting, a killed host replaced, open notes kept on quit.
. "$(dirname "$0")/lib.sh"
need_program flock
make_tmp notes
private_home
export QT_QPA_PLATFORM=offscreen
notes="$tmp/app/notes"
mkdir -p "$notes"

# A note on disk keeps a hidden host alive.
printf 'first note\r\nline two' >"$notes/note_2026-01-02_03-04-05.txt"

# Two hosts started at the same moment: exactly one stays, the other forwards and exits 0.
"$tmp/app/mirvel" --zettel 2>/dev/null & a=$!
"$tmp/app/mirvel" --zettel 2>/dev/null & b=$!
pids="$a $b"
wait_for 30 host_running || fail "no host came up"
# The other start may still be handing over (it retries while the host starts).
alive_count() {
    alive=0
    for p in $a $b; do kill -0 "$p" 2>/dev/null && alive=$((alive + 1)); done
    echo "$alive"
}
wait_for 30 eval '[ "$(alive_count)" -eq 1 ]' || fail "expected exactly one host process, found $(alive_count)"
for p in $a $b; do kill -0 "$p" 2>/dev/null && host=$p; done
for p in $a $b; do [ "$p" != "$host" ] && { wait "$p"; rc=$?; [ "$rc" -eq 0 ] || fail "the forwarder exited with $rc"; }; done

# "--zettel" alone with a host running ends at once with 0.
timeout 30 "$tmp/app/mirvel" --zettel 2>/dev/null || fail "--zettel with a running host did not exit 0"

# "--zettel --notiz path": the host opens the note; it is still open at the orderly quit.
timeout 30 "$tmp/app/mirvel" --zettel --notiz "$notes/note_2026-01-02_03-04-05.txt" 2>/dev/null ||
    fail "forwarding a note did not exit 0"
note_open() { grep -A12 -i '^\[note_2026-01-02_03-04-05.txt\]' "$notes/notes.ini" 2>/dev/null | grep -qi '^Open=1'; }
wait_for 30 note_open || fail "the host did not open the forwarded note"
kill -TERM "$host"
wait_for 30 eval "! kill -0 $host 2>/dev/null" || fail "the host did not quit on SIGTERM"
grep -A12 -i '^\[note_2026-01-02_03-04-05.txt\]' "$notes/notes.ini" | grep -qi '^Open=1' ||
    fail "the forwarded note was not open at quit: $(cat "$notes/notes.ini" 2>/dev/null)"

# The next host reopens it; kill -9 it, and a new start becomes the host again.
"$tmp/app/mirvel" --zettel 2>/dev/null & c=$!
pids="$pids $c"
wait_for 30 host_running || fail "the second host did not come up"
kill -9 "$c"
wait "$c" 2>/dev/null
"$tmp/app/mirvel" --zettel 2>/dev/null & d=$!
pids="$pids $d"
wait_for 30 host_running || fail "no host after the old one was killed"
kill -0 "$d" 2>/dev/null || fail "the new start did not stay as the host"
kill -TERM "$d"
wait_for 30 eval "! kill -0 $d 2>/dev/null" || fail "the last host did not quit"

# A request that no host takes (the lock is held, nobody serves the socket)
# makes the sender exit non-zero instead of reporting success.
lock=$(ls "$tmp/run"/MirvelZettel_*.lock | head -n 1)
flock -F "$lock" sleep 30 & holder=$!
pids="$pids $holder"
wait_for 30 host_running || fail "the stand-in did not take the lock"
timeout 30 "$tmp/app/mirvel" --zettel --notiz "$notes/note_2026-01-02_03-04-05.txt" 2>/dev/null &&
    fail "a request no host took was reported as delivered"
kill "$holder"

# A start with a file never hosts.
printf 'x' >"$tmp/file.txt"
"$tmp/app/mirvel" "$tmp/file.txt" 2>/dev/null & e=$!
pids="$pids $e"
# It puts the file in its recent files once the window has it open, long
# after it would have taken the lock.
recent_written() { grep -q -a -x "Datei1=$tmp/file.txt" "$tmp/app/Mirvel.ini" 2>/dev/null; }
wait_for 30 recent_written || fail "the start with a file did not open it"
host_running && fail "a start with a file became the host"
kill -TERM "$e"
echo "notes host: ok"
