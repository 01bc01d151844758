#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window on a private X server while another program replaces the open
# file by a rename: the bar appears by itself, Ctrl+S asks before writing
# over the other program's text (Escape leaves it on disk), Alt+R reloads it,
# and a save after that writes without a question.
#
# No window manager runs here, so the window gets keyboard focus straight
# from xdotool (windowfocus), not through window activation.
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool cmp od
make_tmp xvfb
start_xvfb
private_home doc

doc="$tmp/doc/file.txt"
printf 'mine one\nmine two\n' >"$doc"

start_mirvel "$doc"
wait_for 20 main_window || fail "no visible window titled '... - Mirvel [...]' within 20 s"
wait_for 5 title_is "file.txt - Mirvel [Text]" || fail "title is '$(title)'"
focus_main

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
wait_for 10 ended || fail "mirvel did not exit within 10 s of Ctrl+Q"
[ "$(exit_status)" -eq 0 ] || fail "mirvel exited with status $(exit_status)"
echo "PASS: another program's replace was noticed, kept on disk at Ctrl+S, reloaded with Alt+R"
