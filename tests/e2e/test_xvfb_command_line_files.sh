#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Files on the command line, in real windows on a private X server:
# - a name that does not exist starts an empty document of that name, and
#   Ctrl+S writes it there without asking for a name;
# - several files open in a window each: the first in this process, every
#   other one in a Mirvel process of its own (one of them with a name that is
#   not UTF-8);
# - a FIFO and a folder are said to be no files (on stderr and in a message
#   box), and Mirvel does not hang on the FIFO;
# - the files opened and saved are in the desktop's recently-used list.
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool
make_tmp cmdfiles
start_xvfb
private_home doc

# windows_named TITLE: the pids of the visible windows with that title.
window_pid() { # TITLE
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && xdotool getwindowpid "$w" 2>/dev/null
}
has_window() { [ -n "$(window_pid "$1")" ]; }

# --- a new name, saved on Ctrl+S
new="$tmp/doc/new.txt"
start_mirvel "$new"
wait_for 20 main_window || fail "no main window for a name that does not exist"
wait_for 5 title_is "new.txt - Mirvel [Text]" || fail "title is '$(title)', expected 'new.txt - Mirvel [Text]'"
[ ! -e "$new" ] || fail "$new exists before any save"
focus_main
xdotool type --delay 20 'fresh'
wait_for 5 title_is "*new.txt - Mirvel [Text]" || fail "title '$(title)' shows no '*' after typing"
xdotool key --clearmodifiers ctrl+s
wait_for 10 title_is "new.txt - Mirvel [Text]" || fail "title '$(title)' still shows '*' after Ctrl+S (a dialog?)"
[ "$(cat "$new")" = "fresh" ] || fail "Ctrl+S wrote '$(cat "$new" 2>&1)' to $new, expected 'fresh'"
xdotool key --clearmodifiers ctrl+q
wait_for 10 ended || fail "mirvel did not exit within 10 s of Ctrl+Q"
recent="$HOME/.local/share/recently-used.xbel"
grep -q 'href="file://[^"]*/doc/new.txt"' "$recent" 2>/dev/null ||
    fail "the saved file is not in $recent: $(cat "$recent" 2>&1)"

# --- several files, each in a window of its own
printf 'A' >"$tmp/doc/a.txt"
printf 'B' >"$tmp/doc/b.txt"
odd="$tmp/doc/caf$(printf '\351').txt"
printf 'C' >"$odd"
start_mirvel "$tmp/doc/a.txt" "$tmp/doc/b.txt" "$odd"
wait_for 10 test -s "$base.pid" || fail "no pid for the first process"
first=$(cat "$base.pid")
wait_for 20 has_window "a.txt - Mirvel \\[Text\\]" || fail "no window for a.txt"
wait_for 20 has_window "b.txt - Mirvel \\[Text\\]" || fail "no window for b.txt"
wait_for 20 has_window "caf.*\\.txt - Mirvel \\[Text\\]" || fail "no window for the Latin-1 name"
pid_a=$(window_pid "a.txt - Mirvel \\[Text\\]")
pid_b=$(window_pid "b.txt - Mirvel \\[Text\\]")
pid_c=$(window_pid "caf.*\\.txt - Mirvel \\[Text\\]")
pids="$pids $pid_b $pid_c"
[ "$pid_a" = "$first" ] || fail "a.txt is in process $pid_a, not in the one started ($first)"
[ "$pid_b" != "$first" ] && [ "$pid_c" != "$first" ] && [ "$pid_b" != "$pid_c" ] ||
    fail "the files share processes: a $pid_a, b $pid_b, café $pid_c"
# The new processes got the program's environment, nothing less.
tr '\0' '\n' <"/proc/$pid_b/environ" | grep -qx "HOME=$HOME" || fail "the process for b.txt lost HOME"
for pid in $first $pid_b $pid_c; do kill "$pid" 2>/dev/null; done

# --- a FIFO and a folder: said why, and no hang
mkfifo "$tmp/doc/pipe" || fail "cannot make a FIFO"
mkdir "$tmp/doc/folder"
start_mirvel "$tmp/doc/pipe" "$tmp/doc/folder"
said() { grep -q 'named pipe' "$base.log" && grep -q 'is a folder' "$base.log"; }
wait_for 20 said || fail "no message for the FIFO and the folder on stderr: $(cat "$base.log")"
wait_for 20 main_window || fail "no main window after the FIFO (hanging?)"
message_box() { xdotool search --onlyvisible --pid "$(cat "$base.pid")" --name '^Mirvel$' >/dev/null 2>&1; }
wait_for 10 message_box || fail "no message box titled 'Mirvel' says why the FIFO is not opened"
title_is "Untitled - Mirvel [Text]" || fail "title is '$(title)' after the FIFO and the folder"

echo "PASS: new name saved in place, one window per file, FIFO and folder refused, recent list kept"
