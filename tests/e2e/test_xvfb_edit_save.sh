#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window on a private X server: open a Windows-1252 file with CR LF
# line endings, type into it, save with Ctrl+S, and check the bytes on disk
# keep the encoding, the line endings and the final line break. Then quit
# with Ctrl+Q and check the exit status and that the settings were written.
#
# No window manager runs here, so the window gets keyboard focus straight
# from xdotool (windowfocus), not through window activation.
. "$(dirname "$0")/lib.sh"
need_program Xvfb xdpyinfo xdotool cmp od
make_tmp xvfb
start_xvfb
private_home doc

doc="$tmp/doc/file.txt"
printf 'caf\351\r\nline two\r\n' >"$doc"
printf 'Hello caf\351\r\nline two\r\n' >"$tmp/expected"
cp "$doc" "$tmp/original"

start_mirvel "$doc"

# --- the main window
wait_for 20 main_window || fail "no visible window titled '... - Mirvel [...]' within 20 s"
title_modified() {
    case "$(title)" in '*'*) return 0 ;; esac
    return 1
}
title_unmodified() { ! title_modified; }

wait_for 5 title_is "file.txt - Mirvel [Text]" ||
    fail "title is '$(title)', expected 'file.txt - Mirvel [Text]'"

focus_main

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
wait_for 10 ended || fail "mirvel did not exit within 10 s of Ctrl+Q"
rc=$(exit_status)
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
