#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window on a private X server while another program replaces the open
# file by a rename: the bar appears by itself, Ctrl+S asks before writing
# over the other program's text (Escape leaves it on disk), Alt+R reloads it,
# and a save after that writes without a question.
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
printf 'mine one\nmine two\n' >"$doc"

(
    sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/mirvel.pid" "$tmp/app/mirvel" "$doc" \
        >"$tmp/mirvel.log" 2>&1 </dev/null
    echo $? >"$tmp/mirvel.rc"
) &

window_shown() {
    [ -s "$tmp/mirvel.rc" ] && fail "mirvel ended before showing its window, status $(cat "$tmp/mirvel.rc")"
    wid=$(xdotool search --onlyvisible --name ' - Mirvel \[' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
wait_for 20 window_shown || fail "no visible window titled '... - Mirvel [...]' within 20 s"
title() { xdotool getwindowname "$wid" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }
wait_for 5 title_is "file.txt - Mirvel [Text]" || fail "title is '$(title)'"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 # only with a window manager
xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"

xdotool type --delay 20 'edit '
wait_for 5 title_is "*file.txt - Mirvel [Text]" || fail "title '$(title)' shows no '*' after typing"

# --- another program replaces the file, as most editors save
printf 'theirs\n' >"$doc.tmp" && mv "$doc.tmp" "$doc"
printf 'theirs\n' >"$tmp/theirs"

# --- Ctrl+S asks in a box of its own; Escape answers Cancel
xdotool key --clearmodifiers ctrl+s
question_shown() { xdotool search --onlyvisible --name '^Mirvel$' >/dev/null 2>&1; }
wait_for 10 question_shown || fail "Ctrl+S over the other program's change showed no question"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Mirvel$' | head -n 1)" >/dev/null 2>&1
xdotool key Escape
question_gone() { ! question_shown; }
wait_for 10 question_gone || fail "the question did not close on Escape"
cmp -s "$doc" "$tmp/theirs" || fail "the other program's text was overwritten: $(od -c "$doc")"

# --- Alt+R (the bar's Reload) asks about the edit, Return confirms, and the
# other program's text is in the editor: an unedited save gives its bytes back
xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers alt+r
wait_for 10 question_shown || fail "Reload over an unsaved edit did not ask"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Mirvel$' | head -n 1)" >/dev/null 2>&1
xdotool key Return
wait_for 10 question_gone || fail "the reload question did not close on Return"
wait_for 5 title_is "file.txt - Mirvel [Text]" || fail "title '$(title)' after Reload"
xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers ctrl+Home # Reload kept the caret's line and column
xdotool type --delay 20 'new '
wait_for 5 title_is "*file.txt - Mirvel [Text]" || fail "title '$(title)' shows no '*' after typing"
xdotool key --clearmodifiers ctrl+s
printf 'new theirs\n' >"$tmp/expected"
wait_for 10 cmp -s "$doc" "$tmp/expected" || fail "the save after Reload wrote $(od -c "$doc")"
question_shown && fail "our own save after Reload asked a question"

xdotool key --clearmodifiers ctrl+q
exited() { [ -s "$tmp/mirvel.rc" ]; }
wait_for 10 exited || fail "mirvel did not exit within 10 s of Ctrl+Q"
[ "$(cat "$tmp/mirvel.rc")" -eq 0 ] || fail "mirvel exited with status $(cat "$tmp/mirvel.rc")"
echo "PASS: another program's replace was noticed, kept on disk at Ctrl+S, reloaded with Alt+R"
