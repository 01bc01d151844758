#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Time from starting the real program without a file to its window being
# mapped on a private X server, best of five runs.
#   bench/startup.sh [path/to/mirvel]
set -eu
BIN=$(realpath "${1:-build/mirvel}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-start.XXXXXX")
cp "$BIN" "$tmp/mirvel" # settings land beside the copy, not in the build tree
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
while [ ! -s "$tmp/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb HOME="$tmp" XDG_CONFIG_HOME="$tmp/config"
best=""
for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$tmp/mirvel" 2>/dev/null & pid=$!
    # Poll ourselves: xdotool's own --sync waits in half-second steps.
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    ms=$(( (end - start) / 1000000 ))
    echo "run $i: ${ms} ms"
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "empty start to a mapped window: best ${best} ms"
