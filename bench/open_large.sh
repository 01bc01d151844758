#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program opening a large file on a private X server: time from the
# start to the mapped window, the program's CPU time and its peak memory
# (GNU time's maximum resident set size), best of the runs.
#   bench/open_large.sh path/to/mirvel file [runs]
set -eu
BIN=$(realpath "$1")
FILE=$(realpath "$2")
RUNS=${3:-3}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-open.XXXXXX")
cp "$BIN" "$tmp/mirvel" # settings land beside the copy, not in the build tree
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
while [ ! -s "$tmp/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb HOME="$tmp" XDG_CONFIG_HOME="$tmp/config"
for i in $(seq "$RUNS"); do
    start=$(date +%s%N)
    /usr/bin/time -f "%M %U %S" -o "$tmp/time" "$tmp/mirvel" "$FILE" 2>/dev/null &
    tpid=$!
    until pid=$(pgrep -P "$tpid") && xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        sleep 0.01
    done
    end=$(date +%s%N)
    sleep 1 # the first paint and whatever follows it
    kill "$pid"
    wait "$tpid" 2>/dev/null || true
    read -r rss user sys <"$tmp/time" || true
    echo "run $i: window after $(( (end - start) / 1000000 )) ms, CPU ${user}+${sys} s, peak RSS $((rss / 1024)) MiB"
done
