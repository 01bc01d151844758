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
. "$(dirname "$0")/lib.sh"
fail_details() { [ -n "${folder:-}" ] && ls -la "$folder" 2>/dev/null; }
need_program Xvfb xdpyinfo xdotool cmp od stat
make_tmp recovery

# A message box other than the one answered last ($box).
question() {
    ended && fail "mirvel ended while a question was expected, status $(exit_status)"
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
    focus_main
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

# --- a private home and state folder
private_home doc state
XDG_STATE_HOME="$tmp/state"
export XDG_STATE_HOME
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
[ "$(exit_status)" -eq 0 ] || fail "mirvel exited with status $(exit_status) after SIGTERM"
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
[ "$(exit_status)" -eq 0 ] || fail "mirvel exited with status $(exit_status)"
[ -z "$(ls -A "$folder")" ] || fail "files left in $folder: $(ls -A "$folder")"

echo "PASS: SIGTERM and a lost display kept the unsaved text; the next start restored it and saved it"
