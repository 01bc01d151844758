#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window on a private X server: open a Windows-1252 file with CR LF
# line endings, type into it, save with Ctrl+S, and check the bytes on disk
# keep the encoding, the line endings and the final line break. Then quit
# with Ctrl+Q and check the exit status and that the settings were written.
#
# No window manager runs here, so the window gets keyboard focus straight
# from xdotool (windowfocus), not through window activation.
set -u

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${tmp:-}" ] && [ -s "$tmp/mirvel.log" ]; then
        echo "--- mirvel output:" >&2
        cat "$tmp/mirvel.log" >&2
    fi
    exit 1
}

[ -n "${MIRVEL_BIN:-}" ] || fail "MIRVEL_BIN is not set (path of the built mirvel)"
[ -x "$MIRVEL_BIN" ] || fail "MIRVEL_BIN=$MIRVEL_BIN is not an executable"
for tool in Xvfb xdotool cmp od; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (see scripts/setup-deps.sh)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-xvfb.XXXXXX") || fail "cannot create a temp dir"
xvfb_pid=""

cleanup() {
    if [ -s "$tmp/mirvel.pid" ] && [ ! -e "$tmp/mirvel.rc" ]; then
        kill "$(cat "$tmp/mirvel.pid")" 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds.
wait_for() {
    tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# --- a private X server on a free display; it writes the number when ready.
: >"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
display_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start: $(cat "$tmp/xvfb.log")"
    grep -q '^[0-9][0-9]*$' "$tmp/display"
}
wait_for 15 display_ready || fail "Xvfb did not report a display within 15 s"
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb

# --- a private home, and a copy of the binary so Mirvel.ini lands there and
# not in the build tree.
mkdir -p "$tmp/home/.config" "$tmp/run" "$tmp/app" "$tmp/doc"
chmod 700 "$tmp/run"
HOME="$tmp/home"
XDG_CONFIG_HOME="$tmp/home/.config"
XDG_RUNTIME_DIR="$tmp/run"
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
cp "$MIRVEL_BIN" "$tmp/app/mirvel" || fail "cannot copy $MIRVEL_BIN"

doc="$tmp/doc/file.txt"
printf 'caf\351\r\nline two\r\n' >"$doc"
printf 'Hello caf\351\r\nline two\r\n' >"$tmp/expected"
cp "$doc" "$tmp/original"

# The wrapper records the program's own pid (for cleanup) and, once it ends,
# its exit status in a file that the test can poll.
(
    sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/mirvel.pid" "$tmp/app/mirvel" "$doc" \
        >"$tmp/mirvel.log" 2>&1 </dev/null
    echo $? >"$tmp/mirvel.rc"
) &

# --- the main window
window_shown() {
    [ -s "$tmp/mirvel.rc" ] && fail "mirvel ended before showing its window, status $(cat "$tmp/mirvel.rc")"
    wid=$(xdotool search --onlyvisible --name ' - Mirvel \[' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
wait_for 20 window_shown || fail "no visible window titled '... - Mirvel [...]' within 20 s"

title() { xdotool getwindowname "$wid" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }
title_modified() {
    case "$(title)" in '*'*) return 0 ;; esac
    return 1
}
title_unmodified() { ! title_modified; }

wait_for 5 title_is "file.txt - Mirvel [Text]" ||
    fail "title is '$(title)', expected 'file.txt - Mirvel [Text]'"

xdotool windowactivate --sync "$wid" >/dev/null 2>&1 # only with a window manager
xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"

# --- edit: the caret starts at the start of the document
xdotool type --delay 20 'Hello '
wait_for 5 title_modified || fail "title '$(title)' shows no '*' after typing"

# --- save
xdotool key --clearmodifiers ctrl+s
saved() { ! cmp -s "$doc" "$tmp/original"; }
wait_for 10 saved || fail "Ctrl+S did not change $doc within 10 s"
# The file may be replaced in one step or written in place; give a partial
# write a moment to finish before judging the bytes.
wait_for 5 cmp -s "$doc" "$tmp/expected" || {
    echo "expected bytes:" >&2
    od -c "$tmp/expected" >&2
    echo "bytes on disk:" >&2
    od -c "$doc" >&2
    fail "saved file differs from the expected Windows-1252 CR LF bytes"
}
wait_for 5 title_unmodified || fail "title '$(title)' still shows '*' after saving"

# --- quit
xdotool key --clearmodifiers ctrl+q
exited() { [ -s "$tmp/mirvel.rc" ]; }
wait_for 10 exited || fail "mirvel did not exit within 10 s of Ctrl+Q"
rc=$(cat "$tmp/mirvel.rc")
[ "$rc" -eq 0 ] || fail "mirvel exited with status $rc"

# --- settings: beside the (writable) program copy, else in the config folder
ini=""
for candidate in "$tmp/app/Mirvel.ini" "$XDG_CONFIG_HOME/Mirvel/Mirvel.ini"; do
    if [ -f "$candidate" ]; then
        ini=$candidate
        break
    fi
done
[ -n "$ini" ] || fail "no Mirvel.ini beside the program nor in $XDG_CONFIG_HOME/Mirvel"
[ "$ini" = "$tmp/app/Mirvel.ini" ] ||
    fail "Mirvel.ini went to $ini although the program's folder is writable"
grep -q '^\[Fenster\]' "$ini" || fail "$ini has no [Fenster] section"

echo "PASS: typed, saved as Windows-1252 with CR LF, quit with status 0, settings written"
