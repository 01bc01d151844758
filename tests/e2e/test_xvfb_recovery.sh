#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Unsaved text survives the end of the process on a private X server:
#  1. an edited Windows-1252 file, then SIGTERM (logout, shutdown, kill)
#     while a question is open: a recovery copy holds the typed text;
#  2. an edited new document, then the X server dies: the copy is there too;
#  3. the next start offers both, newest first: No discards the new
#     document's copy, Yes puts the file back as a modified document, Ctrl+S
#     writes it in its own encoding and line ending, and no copy is left.
#
# No window manager runs here, so windows get keyboard focus straight from
# xdotool (windowfocus). Message boxes carry the title "Mirvel".
set -u

fail() {
    echo "FAIL: $*" >&2
    [ -n "${folder:-}" ] && ls -la "$folder" >&2 2>/dev/null
    for log in "$tmp"/mirvel*.log; do
        [ -s "$log" ] && { echo "--- $log:" >&2; cat "$log" >&2; }
    done
    exit 1
}

[ -n "${MIRVEL_BIN:-}" ] || { echo "FAIL: MIRVEL_BIN is not set (path of the built mirvel)" >&2; exit 1; }
[ -x "$MIRVEL_BIN" ] || { echo "FAIL: MIRVEL_BIN=$MIRVEL_BIN is not an executable" >&2; exit 1; }
for tool in Xvfb xdotool cmp od stat; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-recovery.XXXXXX") || { echo "FAIL: no temp dir" >&2; exit 1; }
xvfb_pid=""
run=0

cleanup() {
    for f in "$tmp"/mirvel*.pid; do
        [ -s "$f" ] && [ ! -e "${f%.pid}.rc" ] && kill -9 "$(cat "$f")" 2>/dev/null
    done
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

start_xvfb() {
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    wait_for 15 display_ready || fail "Xvfb did not report a display within 15 s"
    DISPLAY=":$(cat "$tmp/display")"
    export DISPLAY
}
display_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start: $(cat "$tmp/xvfb.log")"
    grep -q '^[0-9][0-9]*$' "$tmp/display"
}

# start_mirvel [FILE]: runs the program in the background; $tmp/mirvelN.rc
# receives its exit status once it ends.
start_mirvel() {
    run=$((run + 1))
    base="$tmp/mirvel$run"
    (
        sh -c 'echo $$ >"$0"; exec "$@"' "$base.pid" "$tmp/app/mirvel" "$@" >"$base.log" 2>&1 </dev/null
        echo $? >"$base.rc"
    ) &
}
ended() { [ -s "$base.rc" ]; }

main_window() {
    [ -s "$base.rc" ] && fail "mirvel ended before showing its window, status $(cat "$base.rc")"
    wid=$(xdotool search --onlyvisible --name ' - Mirvel \[' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
title() { xdotool getwindowname "$wid" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }
# A message box other than the one answered last ($box).
question() {
    [ -s "$base.rc" ] && fail "mirvel ended while a question was expected, status $(cat "$base.rc")"
    found=$(xdotool search --onlyvisible --name '^Mirvel$' 2>/dev/null | grep -vx "${box:-none}" | head -n 1)
    [ -n "$found" ] && box=$found
}
no_question() { ! xdotool search --onlyvisible --name '^Mirvel$' 2>/dev/null | grep -qx "$box"; }
answer() { # KEY: answers the question in $box
    xdotool windowfocus --sync "$box" || fail "could not focus the question"
    xdotool key --clearmodifiers "$1"
    wait_for 30 no_question || fail "the question did not close after $1"
}
type_into_main() { # TEXT
    xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"
    xdotool type --delay 20 "$1"
}

copies() { ls "$folder" 2>/dev/null | grep '\.recovery$'; }
copy_count() { copies | wc -l; }
copy_with() { # TEXT: the copy that holds TEXT
    for c in $(copies); do
        grep -q -F "$1" "$folder/$c" && { echo "$folder/$c"; return 0; }
    done
    return 1
}

# --- a private home and state folder, and a copy of the binary so that
# Mirvel.ini lands there and not in the build tree.
mkdir -p "$tmp/home/.config" "$tmp/run" "$tmp/app" "$tmp/doc" "$tmp/state"
chmod 700 "$tmp/run"
HOME="$tmp/home"
XDG_CONFIG_HOME="$tmp/home/.config"
XDG_RUNTIME_DIR="$tmp/run"
XDG_STATE_HOME="$tmp/state"
QT_QPA_PLATFORM=xcb
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR XDG_STATE_HOME QT_QPA_PLATFORM
cp "$MIRVEL_BIN" "$tmp/app/mirvel" || fail "cannot copy $MIRVEL_BIN"
folder="$XDG_STATE_HOME/Mirvel/recovery"

doc="$tmp/doc/file.txt"
printf 'caf\351\nline two\n' >"$doc"
cp "$doc" "$tmp/original"
printf 'Hello caf\351\nline two\n' >"$tmp/expected"

start_xvfb

# --- 1. SIGTERM while the unsaved-changes question is open
start_mirvel "$doc"
wait_for 60 main_window || fail "no main window within 60 s"
wait_for 30 title_is "file.txt - Mirvel [Text]" || fail "title is '$(title)'"
type_into_main 'Hello '
# Ctrl+N asks about the changes: once the question shows, every key before it
# has reached the editor.
xdotool key --clearmodifiers ctrl+n
wait_for 30 question || fail "Ctrl+N on a modified document asked nothing"
kill -TERM "$(cat "$base.pid")"
wait_for 30 ended || fail "mirvel did not end within 30 s of SIGTERM"
[ "$(cat "$base.rc")" -eq 0 ] || fail "mirvel exited with status $(cat "$base.rc") after SIGTERM"
cmp -s "$doc" "$tmp/original" || fail "SIGTERM changed the file itself"
term_copy=$(copy_with 'Hello caf') || fail "no recovery copy with the typed text after SIGTERM: $(ls -la "$folder" 2>&1)"
grep -q -a -x "file $doc" "$term_copy" || fail "the copy does not name $doc: $(head -n 6 "$term_copy")"
grep -q -a -x "encoding cp1252" "$term_copy" || fail "the copy lost the encoding: $(head -n 6 "$term_copy")"
grep -q -a -x "lineending LF" "$term_copy" || fail "the copy lost the line ending: $(head -n 6 "$term_copy")"
[ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder"), not 700"

# --- 2. the display goes away under an edited new document. The start
# offers the first copy; Escape keeps it for later.
box=""
start_mirvel
wait_for 60 main_window || fail "no main window within 60 s"
wait_for 30 question || fail "the copy left by SIGTERM was not offered"
answer Escape
[ "$(copy_count)" -eq 1 ] || fail "Cancel did not keep the copy: $(ls "$folder")"
type_into_main 'lost display'
xdotool key --clearmodifiers ctrl+n
wait_for 30 question || fail "Ctrl+N on a modified document asked nothing"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""
wait_for 30 ended || fail "mirvel did not end within 30 s of losing its display"
copy_with 'lost display' >/dev/null || fail "no recovery copy after the display was lost: $(ls -la "$folder" 2>&1)"
[ "$(copy_count)" -eq 2 ] || fail "expected two copies, found: $(ls "$folder")"

# --- 3. the next start offers both, newest first
start_xvfb
box=""
start_mirvel
wait_for 60 main_window || fail "no main window within 60 s"
wait_for 30 question || fail "no recovery copy was offered"
answer n
wait_for 30 question || fail "the second copy was not offered after the first was discarded"
copy_with 'lost display' >/dev/null && fail "No did not discard the new document's copy"
answer Return
wait_for 30 title_is "*file.txt - Mirvel [Text]" || fail "after Yes the title is '$(title)'"
xdotool windowfocus --sync "$wid" || fail "could not focus the main window"
xdotool key --clearmodifiers ctrl+s
wait_for 30 cmp -s "$doc" "$tmp/expected" || {
    od -c "$doc" >&2
    fail "the restored document was not saved as Windows-1252 with LF"
}
wait_for 30 title_is "file.txt - Mirvel [Text]" || fail "title '$(title)' still modified after saving"
[ "$(copy_count)" -eq 0 ] || fail "copies left after the restored document was saved: $(ls "$folder")"
xdotool key --clearmodifiers ctrl+q
wait_for 30 ended || fail "mirvel did not exit within 30 s of Ctrl+Q"
[ "$(cat "$base.rc")" -eq 0 ] || fail "mirvel exited with status $(cat "$base.rc")"
[ -z "$(ls -A "$folder")" ] || fail "files left in $folder: $(ls -A "$folder")"

echo "PASS: SIGTERM and a lost display kept the unsaved text; the next start restored it and saved it"
