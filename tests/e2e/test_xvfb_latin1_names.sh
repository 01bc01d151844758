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
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool cmp od
make_tmp names
start_xvfb
private_home doc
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
    start_mirvel "$path"
    wait_for 20 main_window || fail "no visible window titled '... - Mirvel [...]' within 20 s"
    # An "Untitled" window here means the name was lost on the way in.
    wait_for 5 title_is "$shown - Mirvel [Text]" ||
        fail "title is '$(title)', expected '$shown - Mirvel [Text]'"

    focus_main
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
    wait_for 10 ended || fail "mirvel did not exit within 10 s of Ctrl+Q"
    [ "$(exit_status)" -eq 0 ] || fail "mirvel exited with status $(exit_status)"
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
