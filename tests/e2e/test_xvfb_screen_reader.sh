#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader hears of the editor, through the real AT-SPI tree: the
# real program on a private X server and a private session bus with toolkit
# accessibility switched on, and a listener registered for the events a
# screen reader follows, asking on each what Orca asks (caret, character
# count, the caret's line). Focusing the editor, moving the caret, typing and
# deleting must each be heard with character offsets that count multi-byte
# text right, and with the caret's line. The window is called by its title,
# and listeners hear when that changes, and no part of it is called by an
# object name. Then the same on a long line that has no line break, where the
# window must keep answering.

. "$(dirname "$0")/lib.sh"
in_private_session_bus "$0" "$@"
fail_details() {
    if [ -n "$tmp" ] && [ -s "$tmp/heard.log" ]; then
        echo "--- heard:"
        tail -n 30 "$tmp/heard.log" | cut -c 1-300
    fi
}
need_program Xvfb xdpyinfo xdotool dbus-send
make_tmp reader
start_xvfb
private_home
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY

# The accessibility bus, with toolkit accessibility on, as a desktop starts it.
accessibility_on

# The listener writes one JSON line per event it hears from a text object,
# and one per change of a name.
cat >"$tmp/listen.py" <<'EOF'
import json, sys, pyatspi
out = open(sys.argv[1], "a", buffering=1)
def heard(event):
    record = {"type": event.type, "d1": event.detail1, "d2": event.detail2}
    if event.type.startswith("object:property-change:accessible-name"):
        record.update(name=event.source.name, role=event.source.getRoleName())
        out.write(json.dumps(record, ensure_ascii=False, sort_keys=True) + "\n")
        return
    if isinstance(event.any_data, str):
        record["data"] = event.any_data
    try:
        text = event.source.queryText()
        caret = text.caretOffset
        line, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
        record.update(caret=caret, count=text.characterCount, line=line, start=start, end=end)
    except Exception:
        return  # not a text
    out.write(json.dumps(record, ensure_ascii=False, sort_keys=True) + "\n")
for kind in ("object:text-caret-moved", "object:text-changed", "focus:", "object:state-changed:focused",
             "object:property-change:accessible-name"):
    pyatspi.Registry.registerEventListener(heard, kind)
open(sys.argv[2], "w").close()
pyatspi.Registry.start()
EOF
: >"$tmp/heard.log"
"$PY" "$tmp/listen.py" "$tmp/heard.log" "$tmp/listening" 2>"$tmp/listen.err" &
pids="$pids $!"
listening() { [ -e "$tmp/listening" ]; }
wait_for 15 listening || fail "the listener did not start: $(cat "$tmp/listen.err")"

# The whole tree of one process's windows, menus included: one line per
# window ("window ROLE NAME") and one per name that is an object name of the
# program or of Qt ("design PATH NAME"): frmMain, SynEdit1, Splitter1,
# StatusBar1, tbNew, edSearch, qt_splithandle_...
cat >"$tmp/tree.py" <<'EOF'
import re, sys, pyatspi
pid = int(sys.argv[1])
design = re.compile(r"^(qt_|_q_)|^(frm|tb|mi|btn|pnl|lbl|lb|ed|chk|mem|pm|tmr)[A-Z]|^[A-Z][A-Za-z]*[0-9]+$")
def walk(node, path, depth):
    if node is None or depth > 40:
        return
    role, name = node.getRoleName(), node.name or ""
    if depth == 1:
        print("window %s %s" % (role, name))
    if design.search(name):
        print("design %s/%s %s" % (path, role, name))
    for child in node:
        walk(child, path + "/" + role, depth + 1)
desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is not None and app.get_process_id() == pid:
        walk(app, "", 0)
EOF

# heard PATTERN...: a line of the log holds every pattern (fixed strings).
heard() {
    cmd="cat \"$tmp/heard.log\""
    for p in "$@"; do cmd="$cmd | grep -F -e '$p'"; done
    eval "$cmd" >/dev/null 2>&1
}
expect() { # expect WHAT PATTERN...
    what=$1
    shift
    wait_for 60 heard "$@" || fail "not heard within 60 s: $what"
}

open_in_mirvel() { # open_in_mirvel FILE
    # A state folder of its own: no offer of the last run's recovery copy.
    XDG_STATE_HOME=$(mktemp -d "$tmp/state.XXXXXX") || fail "cannot create a state folder"
    export XDG_STATE_HOME
    start_mirvel "$1"
    wait_for 60 main_window || fail "no window for $1"
    xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"
}

# --- a short UTF-8 file: Greek letters are two bytes and one character each
printf '\316\261\316\262\316\263 \316\264\316\255\nsecond line\n' >"$tmp/greek.txt"
open_in_mirvel "$tmp/greek.txt"
expect "the focused editor and its first line" '"type": "focus:' '"line": "αβγ δέ\n"' '"count": 19'

"$PY" "$tmp/tree.py" "$(cat "$base.pid")" >"$tmp/tree.txt" 2>"$tmp/tree.err" || fail "cannot read the tree: $(cat "$tmp/tree.err")"
title=$(xdotool getwindowname "$wid")
[ "$title" = "greek.txt - Mirvel [Text]" ] || fail "unexpected window title: $title"
grep -qxF "window frame $title" "$tmp/tree.txt" ||
    fail "the main window is not called by its title: $(grep '^window' "$tmp/tree.txt" | tr '\n' ' ')"
if grep -q '^design' "$tmp/tree.txt"; then
    fail "object names heard as names: $(grep '^design' "$tmp/tree.txt" | tr '\n' ' ')"
fi

xdotool key End
expect "the caret at the end of the first line" '"type": "object:text-caret-moved"' '"caret": 6,' \
    '"line": "αβγ δέ\n"'

xdotool type x
expect "the typed letter at character 6" '"type": "object:text-changed:insert"' '"d1": 6, "d2": 1, "data": "x"'
expect "the window's new name after the change" '"type": "object:property-change:accessible-name"' \
    '"name": "*greek.txt - Mirvel [Text]"' '"role": "frame"'
expect "the caret after the typed letter" '"type": "object:text-caret-moved"' '"caret": 7,' \
    '"line": "αβγ δέx\n"'

xdotool key BackSpace BackSpace
expect "the deleted Greek letter" '"type": "object:text-changed:delete"' '"d1": 5, "d2": 1, "data": "έ"'

xdotool key Down
expect "the second line" '"type": "object:text-caret-moved"' '"line": "second line\n"'
kill "$(cat "$base.pid")" 2>/dev/null

# --- 200 KB without a line break: moving and typing at its end are heard,
# with the caret counted in characters and the line handed out in pieces.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "%s", "\316\261bcdefgh " }' >"$tmp/long.txt"
: >"$tmp/heard.log"
open_in_mirvel "$tmp/long.txt"
xdotool key ctrl+End
expect "the caret at the end of the long line" '"type": "object:text-caret-moved"' '"caret": 180000,' \
    '"end": 180000, "line": "' '"start": 163840,'
xdotool type z
expect "the letter typed at the end of the long line" '"type": "object:text-changed:insert"' \
    '"d1": 180000, "d2": 1, "data": "z"'
expect "the caret after it" '"type": "object:text-caret-moved"' '"caret": 180001,'

echo "PASS: the window by its title, controls by words; focus, caret moves, typing and deleting heard with the right characters and lines"
