#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A German desktop user starts Mirvel: the help on the console, the window
# title and the menus are German,
# read through the real AT-SPI tree on a private X server and session bus.

. "$(dirname "$0")/lib.sh"
in_private_session_bus "$0" "$@"
need_program Xvfb xdpyinfo xdotool dbus-send
make_tmp language
private_home
unset LANG LC_MESSAGES
LANGUAGE=de
export LANGUAGE

# The help answers in German before any window or catalog folder exists.
"$tmp/app/mirvel" --help >"$tmp/help.txt" 2>&1 || fail "--help failed: $(cat "$tmp/help.txt")"
head -n 1 "$tmp/help.txt" | grep -q '^Aufruf: mirvel' || fail "--help is not German: $(head -n 2 "$tmp/help.txt")"
[ ! -e "$tmp/app/languages" ] || fail "--help wrote the catalogs"

start_xvfb
accessibility_on

# Every menu and menu item name of the process, one per line.
cat >"$tmp/menus.py" <<'EOF'
import sys, pyatspi
pid = int(sys.argv[1])
def walk(node, depth):
    if node is None or depth > 40:
        return
    if node.getRoleName() in ("menu", "menu item"):
        print(node.name or "")
    for child in node:
        walk(child, depth + 1)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        walk(app, 0)
EOF
menus_have() { # menus_have NAME...: every name is among the menus now
    "$PY" "$tmp/menus.py" "$(cat "$base.pid")" >"$tmp/menus.txt" 2>"$tmp/menus.err" || return 1
    for name in "$@"; do grep -qxF "$name" "$tmp/menus.txt" || return 1; done
}
fail_details() { [ -s "$tmp/menus.txt" ] && { echo "--- menus:"; tr '\n' '|' <"$tmp/menus.txt"; echo; }; }

start_mirvel
wait_for 60 main_window || fail "no main window"
title_is "Unbenannt - Mirvel [Text]" || fail "unexpected window title: $(title)"
wait_for 30 menus_have Datei Bearbeiten Ansicht Hilfe || fail "the menu bar is not German"

echo "PASS"
