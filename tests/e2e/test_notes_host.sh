#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The notes host across real processes: one host per notes folder, "--zettel"
# forwarding and exiting, a killed host replaced, open notes kept on quit.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "${MIRVEL_BIN:-}" ] || fail "MIRVEL_BIN is not set to the program"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-notes.XXXXXX")
pids=""
cleanup() {
    for p in $pids; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/app" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
cp "$MIRVEL_BIN" "$tmp/app/mirvel"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen
notes="$tmp/app/notes"
mkdir -p "$notes"

# The host holds an flock on the one lock file in the runtime folder.
host_running() {
    lock=$(ls "$tmp/run"/MirvelZettel_*.lock 2>/dev/null | head -n 1)
    [ -n "$lock" ] && ! flock -n "$lock" true
}
wait_for() { # condition, seconds
    i=0
    while ! eval "$1"; do
        i=$((i + 1))
        [ "$i" -gt $(($2 * 20)) ] && return 1
        sleep 0.05
    done
}

# A note on disk keeps a hidden host alive.
printf 'first note\r\nline two' >"$notes/note_2026-01-02_03-04-05.txt"

# Two hosts started at the same moment: exactly one stays, the other forwards and exits 0.
"$tmp/app/mirvel" --zettel 2>/dev/null & a=$!
"$tmp/app/mirvel" --zettel 2>/dev/null & b=$!
pids="$a $b"
wait_for host_running 30 || fail "no host came up"
# The other start may still be handing over (it retries while the host starts).
alive_count() {
    alive=0
    for p in $a $b; do kill -0 "$p" 2>/dev/null && alive=$((alive + 1)); done
    echo "$alive"
}
wait_for '[ "$(alive_count)" -eq 1 ]' 10 || fail "expected exactly one host process, found $(alive_count)"
for p in $a $b; do kill -0 "$p" 2>/dev/null && host=$p; done
for p in $a $b; do [ "$p" != "$host" ] && { wait "$p"; rc=$?; [ "$rc" -eq 0 ] || fail "the forwarder exited with $rc"; }; done

# "--zettel" alone with a host running ends at once with 0.
timeout 10 "$tmp/app/mirvel" --zettel 2>/dev/null || fail "--zettel with a running host did not exit 0"

# "--zettel --notiz path": the host opens the note; it is still open at the orderly quit.
timeout 10 "$tmp/app/mirvel" --zettel --notiz "$notes/note_2026-01-02_03-04-05.txt" 2>/dev/null ||
    fail "forwarding a note did not exit 0"
note_open() { grep -A12 -i '^\[note_2026-01-02_03-04-05.txt\]' "$notes/notes.ini" 2>/dev/null | grep -qi '^Open=1'; }
wait_for note_open 10 || fail "the host did not open the forwarded note"
kill -TERM "$host"
wait_for "! kill -0 $host 2>/dev/null" 10 || fail "the host did not quit on SIGTERM"
grep -A12 -i '^\[note_2026-01-02_03-04-05.txt\]' "$notes/notes.ini" | grep -qi '^Open=1' ||
    fail "the forwarded note was not open at quit: $(cat "$notes/notes.ini" 2>/dev/null)"

# The next host reopens it; kill -9 it, and a new start becomes the host again.
"$tmp/app/mirvel" --zettel 2>/dev/null & c=$!
pids="$pids $c"
wait_for host_running 30 || fail "the second host did not come up"
kill -9 "$c"
wait "$c" 2>/dev/null
"$tmp/app/mirvel" --zettel 2>/dev/null & d=$!
pids="$pids $d"
wait_for host_running 30 || fail "no host after the old one was killed"
kill -0 "$d" 2>/dev/null || fail "the new start did not stay as the host"
kill -TERM "$d"
wait_for "! kill -0 $d 2>/dev/null" 10 || fail "the last host did not quit"

# A request that no host takes (the lock is held, nobody serves the socket)
# makes the sender exit non-zero instead of reporting success.
lock=$(ls "$tmp/run"/MirvelZettel_*.lock | head -n 1)
flock -F "$lock" sleep 30 & holder=$!
pids="$pids $holder"
wait_for host_running 10 || fail "the stand-in did not take the lock"
timeout 10 "$tmp/app/mirvel" --zettel --notiz "$notes/note_2026-01-02_03-04-05.txt" 2>/dev/null &&
    fail "a request no host took was reported as delivered"
kill "$holder"

# A start with a file never hosts.
printf 'x' >"$tmp/file.txt"
"$tmp/app/mirvel" "$tmp/file.txt" 2>/dev/null & e=$!
pids="$pids $e"
sleep 1.5
host_running && fail "a start with a file became the host"
kill -TERM "$e"
echo "notes host: ok"
