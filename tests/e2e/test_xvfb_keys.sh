#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The keys of Linux desktops in a real window on a private X server: Ctrl+G
# goes to line:column, Ctrl+Shift+Z redoes, F3 finds the pane's term again,
# the editor component's own Ctrl+T and Ctrl+D change nothing, and Ctrl+W
# asks about unsaved changes before it closes the window. What the keys did
# is read back from the file that Ctrl+S writes.
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool cmp od
make_tmp keys
start_xvfb
private_home doc

doc="$tmp/doc/keys.txt"
printf 'alpha\nbeta\ngamma\n' >"$doc"
printf 'alpha\nbeXta\nJma\n' >"$tmp/expected"

start_mirvel "$doc"
wait_for 20 main_window || fail "no visible window titled '... - Mirvel [...]' within 20 s"
focus_main

key() { xdotool key --clearmodifiers "$@"; }
modified() {
    case "$(title)" in '*'*) return 0 ;; esac
    return 1
}
unmodified() { ! modified; }
# A dialog of the program (go to line, a question) is a second visible window.
dialog() {
    d=$(xdotool search --onlyvisible --pid "$(cat "$base.pid")" --name '.' 2>/dev/null | grep -v "^$wid\$" | head -n 1)
    [ -n "$d" ]
}
no_dialog() { ! dialog; }

# --- Ctrl+G: line 2, column 3
key ctrl+g
wait_for 10 dialog || fail "Ctrl+G showed no dialog"
xdotool windowfocus --sync "$d"
xdotool type --delay 20 '2:3'
key Return
wait_for 10 no_dialog || fail "the go-to-line dialog did not close on Enter"
focus_main
xdotool type --delay 20 'X'
wait_for 5 modified || fail "typing changed nothing"

# --- the component's hidden keys change nothing; Ctrl+Z and Ctrl+Shift+Z
key ctrl+t ctrl+d ctrl+u ctrl+l
key ctrl+z
wait_for 5 unmodified || fail "Ctrl+Z did not take the typed X back"
key ctrl+shift+z
wait_for 5 modified || fail "Ctrl+Shift+Z did not redo"

# --- F3 with the pane's term, from the start of the text
key ctrl+f
sleep 0.3
xdotool type --delay 20 'gam'
key Escape ctrl+Home F3
sleep 0.3
xdotool type --delay 20 'J'

key ctrl+s
wait_for 10 cmp -s "$doc" "$tmp/expected" || {
    echo "expected:" >&2
    od -c "$tmp/expected" >&2
    echo "on disk:" >&2
    od -c "$doc" >&2
    fail "the keys did not leave the expected text"
}
wait_for 5 unmodified || fail "title '$(title)' still shows '*' after saving"

# --- Ctrl+W: the unsaved-changes question first; Esc keeps the window
xdotool type --delay 20 'more'
wait_for 5 modified || fail "typing changed nothing"
key ctrl+w
wait_for 10 dialog || fail "Ctrl+W with unsaved changes asked nothing"
xdotool windowfocus --sync "$d"
key Escape
wait_for 10 no_dialog || fail "Esc did not close the question"
sleep 0.5
ended && fail "the window closed although the question was cancelled"
focus_main
key ctrl+z
wait_for 5 unmodified || fail "Ctrl+Z did not take the typing back"
key ctrl+w
wait_for 10 ended || fail "Ctrl+W did not close the unchanged window"
[ "$(exit_status)" -eq 0 ] || fail "mirvel exited with status $(exit_status)"

echo "PASS: Ctrl+G, Ctrl+Shift+Z, F3 and Ctrl+W acted; Ctrl+T, Ctrl+D, Ctrl+U and Ctrl+L changed nothing"
