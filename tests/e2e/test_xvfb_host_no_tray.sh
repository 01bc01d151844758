#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A desktop without a tray (a bare X server): a "--zettel" host with no notes
# ends by itself and frees the host lock; with a note on disk it waits as a
# minimised window, so it can be reached.
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdotool xdpyinfo flock
make_tmp notray
private_home
start_xvfb

start_mirvel --zettel
wait_for 30 ended || fail "the host without notes did not end by itself"
[ "$(exit_status)" -eq 0 ] || fail "the host without notes ended with status $(exit_status)"
host_running && fail "the host lock is still held"

mkdir -p "$tmp/app/notes"
printf 'a note' >"$tmp/app/notes/note_2026-01-02_03-04-05.txt"
start_mirvel --zettel
still_running() { ! ended || fail "the host with a note ended, status $(exit_status)"; }
wait_for 30 eval 'still_running && host_running' || fail "the host with a note did not take the lock"
wait_for 30 main_window || fail "the host with a note showed no window"
still_running
host_running || fail "the host with a note let go of the lock"
kill -TERM "$(cat "$base.pid")"
wait_for 30 ended || fail "the host did not quit on SIGTERM"
echo "host without a tray: ok"
