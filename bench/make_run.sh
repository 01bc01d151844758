#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Time from typing `make run` in a tree whose build is current to Mirvel's
# window being mapped on a private X server: the stamp checks, CMake's
# up-to-date check of the program and Mirvel's own start; five runs, each
# line and the median. Run it from the top of the source tree after one
# `make run` or `make test` has built everything.
#   bench/make_run.sh
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-makerun.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
while [ ! -s "$tmp/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
: >"$tmp/file.txt"
make -s run ARGS="$tmp/file.txt" >/dev/null 2>&1 & # brings the stamps up to date first
mpid=$!
until xdotool search --onlyvisible --name '^file.txt - Mirvel' >/dev/null 2>&1; do sleep 0.05; done
kill "$(xdotool getwindowpid "$(xdotool search --onlyvisible --name '^file.txt - Mirvel' | head -n 1)")"
wait "$mpid" || true
times=""
for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    make -s run ARGS="$tmp/file.txt" >/dev/null 2>&1 &
    mpid=$!
    until xdotool search --onlyvisible --name '^file.txt - Mirvel' >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    wid=$(xdotool search --onlyvisible --name '^file.txt - Mirvel' | head -n 1)
    kill "$(xdotool getwindowpid "$wid")"
    wait "$mpid" || true
    ms=$(((end - start) / 1000000))
    echo "run $i: ${ms} ms"
    times="$times $ms"
done
median=$(echo "$times" | tr ' ' '\n' | grep . | sort -n | sed -n 3p)
echo "make run to a mapped window, build current: median ${median} ms"
