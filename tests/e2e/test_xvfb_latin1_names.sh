#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# File names that are not UTF-8, in a real window on a private X server: a
# file named in Latin-1, and one inside a Latin-1 named folder, each given on
# the command line, must open with their text, and Ctrl+S must write that
# same file (no second file beside it). The recent-files list in Mirvel.ini
# keeps the names byte for byte. The title shows U+FFFD for the odd byte.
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

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-names.XXXXXX") || fail "cannot create a temp dir"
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

mkdir -p "$tmp/home/.config" "$tmp/run" "$tmp/app" "$tmp/doc"
chmod 700 "$tmp/run"
HOME="$tmp/home"
XDG_CONFIG_HOME="$tmp/home/.config"
XDG_RUNTIME_DIR="$tmp/run"
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
cp "$MIRVEL_BIN" "$tmp/app/mirvel" || fail "cannot copy $MIRVEL_BIN"
ini="$tmp/app/Mirvel.ini"

# edit_and_save PATH SHOWN: starts mirvel with PATH, waits for the title
# "SHOWN - Mirvel [Text]", types "New " at the start, saves with Ctrl+S and
# quits with Ctrl+Q; then PATH must hold "New " and its old text.
edit_and_save() {
    path=$1
    shown=$2
    cp "$path" "$tmp/original"
    { printf 'New '; cat "$tmp/original"; } >"$tmp/expected"
    folder=$(dirname "$path")
    ls -A "$folder" >"$tmp/listing.before"
    rm -f "$tmp/mirvel.pid" "$tmp/mirvel.rc"
    (
        sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/mirvel.pid" "$tmp/app/mirvel" "$path" \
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
    # An "Untitled" window here means the name was lost on the way in.
    wait_for 5 title_is "$shown - Mirvel [Text]" ||
        fail "title is '$(title)', expected '$shown - Mirvel [Text]'"

    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 # only with a window manager
    xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"
    xdotool type --delay 20 'New '
    wait_for 5 title_is "*$shown - Mirvel [Text]" || fail "title '$(title)' shows no '*' after typing"

    xdotool key --clearmodifiers ctrl+s
    wait_for 10 title_is "$shown - Mirvel [Text]" || fail "title '$(title)' still shows '*' after Ctrl+S"
    cmp -s "$path" "$tmp/expected" || {
        echo "expected bytes:" >&2
        od -c "$tmp/expected" >&2
        echo "bytes on disk:" >&2
        od -c "$path" >&2
        fail "Ctrl+S did not write the text into the file that was opened"
    }
    ls -A "$folder" >"$tmp/listing.after"
    cmp -s "$tmp/listing.before" "$tmp/listing.after" ||
        fail "the save left another file beside the document: $(cat "$tmp/listing.after")"

    xdotool key --clearmodifiers ctrl+q
    exited() { [ -s "$tmp/mirvel.rc" ]; }
    wait_for 10 exited || fail "mirvel did not exit within 10 s of Ctrl+Q"
    [ "$(cat "$tmp/mirvel.rc")" -eq 0 ] || fail "mirvel exited with status $(cat "$tmp/mirvel.rc")"
}

# "café.txt" in Latin-1 (E9), and "déjà/notes.txt" with a Latin-1 folder.
latin1="$tmp/doc/caf$(printf '\351').txt"
mkdir "$tmp/doc/d$(printf '\351')j$(printf '\340')" || fail "cannot make the Latin-1 folder"
in_folder="$tmp/doc/d$(printf '\351')j$(printf '\340')/notes.txt"
printf 'caf\351 au lait\r\nline two\r\n' >"$latin1"
printf 'in a Latin-1 folder\n' >"$in_folder"

replacement=$(printf '\357\277\275') # U+FFFD in UTF-8
edit_and_save "$latin1" "caf${replacement}.txt"
edit_and_save "$in_folder" "notes.txt"

# Both names went into the recent files as their own bytes, newest first.
[ -f "$ini" ] || fail "no Mirvel.ini beside the program"
printf 'Datei1=%s\nDatei2=%s\n' "$in_folder" "$latin1" >"$tmp/recent.expected"
grep -a '^Datei[12]=' "$ini" >"$tmp/recent.actual"
cmp -s "$tmp/recent.expected" "$tmp/recent.actual" || {
    od -c "$tmp/recent.actual" >&2
    fail "the recent files in Mirvel.ini are not the names' bytes"
}

echo "PASS: Latin-1 names opened from the command line, saved in place, kept in the recent files"
