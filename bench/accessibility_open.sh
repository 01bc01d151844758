#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening large files with the desktop's accessibility switched on, against
# the same with it off: the real program on a private X server and a private
# session bus, from start to a mapped window ("shown"), and on to the window
# answering a typed key ("answers": its title gets the modified mark). Three
# modes per file, best of RUNS runs each (wall time, and the program's CPU
# time up to the answer):
#   off       no accessibility
#   on        the accessibility bus running and toolkit accessibility switched
#             on, as a desktop does (org.a11y.Status IsEnabled)
#   reader    as on, plus a listener that registers for the events a screen
#             reader hears and asks what Orca asks on each (caret, character
#             count, the caret's line); needs python3-pyatspi
#   bench/accessibility_open.sh [path/to/mirvel] [runs]
# (LINE_BYTES and LINES_BYTES change the two sizes.)
set -eu
BIN=$(realpath "${1:-build/mirvel}")
RUNS=${2:-3}
for tool in Xvfb xdotool dbus-run-session dbus-send awk; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-deps.sh)"; exit 1; }
done
PY=/usr/bin/python3
[ -x "$PY" ] && "$PY" -c 'import pyatspi' 2>/dev/null || PY=""

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-a11y.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# 20 MB without a line break, and 100 MB of ~60-byte lines; words with
# accented and Greek letters so that bytes and characters differ.
gen() { # gen BYTES SEPARATOR FILE
    awk -v bytes="$1" -v sep="$2" 'BEGIN {
        split("alpha beta gamma délta epsilon zeta ήτα theta iota kappa", w, " ")
        srand(1); n = 0; line = 0
        while (n < bytes) {
            s = sprintf("%08d", line++)
            for (i = 0; i < 8; i++) s = s " " w[int(rand() * 10) + 1]
            printf "%s%s", s, (sep == "nl" ? "\n" : " ")
            n += length(s) + 1
        }
    }' >"$3"
}
gen "${LINE_BYTES:-20000000}" sp "$tmp/line20.txt"
gen "${LINES_BYTES:-100000000}" nl "$tmp/lines100.txt"

cat >"$tmp/reader.py" <<'EOF'
import pyatspi, sys
def heard(event):
    try:
        text = event.source.queryText()
        caret = text.caretOffset
        text.characterCount
        text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
    except Exception:
        pass
for kind in ("object:text-caret-moved", "object:text-changed", "focus:", "object:state-changed:focused"):
    pyatspi.Registry.registerEventListener(heard, kind)
open(sys.argv[1], "w").close()
pyatspi.Registry.start()
EOF

# One run in a fresh X server and session bus; prints "shown_ms answers_ms cpu_ms".
cat >"$tmp/run.sh" <<'EOF'
set -eu
mode=$1 file=$2 bin=$3 tmp=$4 py=$5
run=$(mktemp -d "$tmp/run.XXXXXX")
cp "$bin" "$run/mirvel"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/display" 2>/dev/null &
xpid=$!
pids=""
trap 'kill $pids $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$run"' EXIT
while [ ! -s "$run/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$run/display")" QT_QPA_PLATFORM=xcb HOME="$run" XDG_CONFIG_HOME="$run/config"
export XDG_RUNTIME_DIR="$run/rt"
mkdir -m 700 "$run/rt"
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
if [ "$mode" != off ]; then
    # Start the accessibility bus and switch toolkit accessibility on.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
fi
if [ "$mode" = reader ]; then
    "$py" "$tmp/reader.py" "$run/listening" 2>/dev/null &
    pids="$pids $!"
    while [ ! -e "$run/listening" ]; do sleep 0.05; done
fi
start=$(date +%s%N)
"$run/mirvel" "$file" 2>/dev/null &
app=$!
pids="$pids $app"
until wid=$(xdotool search --onlyvisible --name Mirvel 2>/dev/null | head -1) && [ -n "$wid" ]; do sleep 0.02; done
shown=$(date +%s%N)
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool key --window "$wid" x
until xdotool getwindowname "$wid" | grep -q '^\*'; do sleep 0.02; done
answered=$(date +%s%N)
cpu=$(awk '{print ($14 + $15) * 10}' "/proc/$app/stat")
echo "$(( (shown - start) / 1000000 )) $(( (answered - start) / 1000000 )) $cpu"
EOF

modes="off on"
[ -n "$PY" ] && modes="$modes reader" || echo "(python3-pyatspi missing: no reader runs)"
for file in line20.txt lines100.txt; do
    for mode in $modes; do
        best=""
        for i in $(seq "$RUNS"); do
            # The last line: the bus daemons may talk on standard output too.
            r=$(dbus-run-session -- sh "$tmp/run.sh" "$mode" "$tmp/$file" "$BIN" "$tmp" "$PY" 2>/dev/null | tail -n 1)
            echo "  $file $mode run $i: shown/answers/cpu ms: $r"
            if [ -z "$best" ] || [ "$(echo "$r" | cut -d' ' -f2)" -lt "$(echo "$best" | cut -d' ' -f2)" ]; then
                best=$r
            fi
        done
        set -- $best
        printf '%-13s %-7s shown %6d ms  answers %6d ms  cpu %6d ms  (best of %d)\n' "$file" "$mode" "$1" "$2" "$3" "$RUNS"
    done
done
