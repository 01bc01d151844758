# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end scripts share. A script sources it first thing:
#     . "$(dirname "$0")/lib.sh"
# and then takes what it needs: a temp folder that goes away with every
# process the script started, a failure report, polling, a private X server,
# a private home with a copy of the program, and the program started in the
# background with its pid and exit status in files the script can poll.
# Not a test of its own: ctest runs only test_*.sh.
set -u

tmp=""
pids=""      # processes to end at exit, besides the program runs below
xvfb_pid=""
run=0        # program runs so far; $base is the last one's files

# fail MESSAGE: says what failed, shows what the program wrote (every run's
# log) and what the script adds in fail_details, and ends the test.
fail() {
    {
        echo "FAIL: $*"
        if command -v fail_details >/dev/null 2>&1; then fail_details; fi
        if [ -n "$tmp" ]; then
            for log in "$tmp"/mirvel*.log; do
                [ -s "$log" ] && { echo "--- $(basename "$log"):"; cat "$log"; }
            done
        fi
    } >&2
    exit 1
}

# need_program TOOL...: the built program (MIRVEL_BIN) and the tools on PATH.
need_program() {
    [ -n "${MIRVEL_BIN:-}" ] || fail "MIRVEL_BIN is not set (path of the built mirvel)"
    [ -x "$MIRVEL_BIN" ] || fail "MIRVEL_BIN=$MIRVEL_BIN is not an executable"
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (see scripts/setup-deps.sh)"
    done
}

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds;
# false when it never does within SECONDS.
wait_for() {
    tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# make_tmp NAME: a temp folder in $tmp, removed at exit after every process
# the script started has been killed.
make_tmp() {
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-$1.XXXXXX") || fail "cannot create a temp dir"
    trap cleanup EXIT
    trap 'exit 130' INT TERM HUP
}
cleanup() {
    for f in "$tmp"/mirvel*.pid; do
        [ -s "$f" ] && [ ! -e "${f%.pid}.rc" ] && kill -9 "$(cat "$f")" 2>/dev/null
    done
    for p in $pids; do kill -9 "$p" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}

# start_xvfb: a private X server on a free display (it writes the number
# when ready), in DISPLAY, with Qt on X.
start_xvfb() {
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    wait_for 15 display_ready || fail "Xvfb did not report a display within 15 s"
    DISPLAY=":$(cat "$tmp/display")"
    QT_QPA_PLATFORM=xcb
    export DISPLAY QT_QPA_PLATFORM
    # Other test runs on the machine start X servers too: make sure ours is
    # the one that answers before the program needs it.
    wait_for 15 display_answers || fail "the X server on $DISPLAY does not answer: $(cat "$tmp/xvfb.log")"
}
display_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start: $(cat "$tmp/xvfb.log")"
    grep -q '^[0-9][0-9]*$' "$tmp/display"
}
display_answers() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start: $(cat "$tmp/xvfb.log")"
    xdpyinfo >/dev/null 2>&1
}

# private_home [FOLDER...]: a home, config and runtime folder of the test's
# own, the given folders below $tmp, and a copy of the program in $tmp/app,
# so that Mirvel.ini and notes land there and not in the build tree.
private_home() {
    for folder in home/.config run app "$@"; do
        mkdir -p "$tmp/$folder" || fail "cannot create $tmp/$folder"
    done
    chmod 700 "$tmp/run"
    HOME="$tmp/home"
    XDG_CONFIG_HOME="$tmp/home/.config"
    XDG_RUNTIME_DIR="$tmp/run"
    export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
    cp "$MIRVEL_BIN" "$tmp/app/mirvel" || fail "cannot copy $MIRVEL_BIN"
}

# start_mirvel [ARG...]: runs the program copy in the background. The run's
# files are $base.pid (the program's own pid), $base.log (its output) and,
# once it ends, $base.rc (its exit status).
start_mirvel() {
    run=$((run + 1))
    base="$tmp/mirvel$run"
    (
        sh -c 'echo $$ >"$0"; exec "$@"' "$base.pid" "$tmp/app/mirvel" "$@" >"$base.log" 2>&1 </dev/null
        echo $? >"$base.rc"
    ) &
}
ended() { [ -s "$base.rc" ]; }
exit_status() { cat "$base.rc"; }

# main_window: true once the last run shows a main window ("... - Mirvel
# [...]"), its id in $wid; the test fails when the program ended instead.
main_window() {
    ended && fail "mirvel ended before showing its window, status $(exit_status)"
    [ -s "$base.pid" ] || return 1
    wid=$(xdotool search --onlyvisible --pid "$(cat "$base.pid")" --name ' - Mirvel \[' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
title() { xdotool getwindowname "$wid" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }

# focus_main: gives the main window the keyboard focus. No window manager
# runs here, so it comes straight from xdotool, not through activation.
focus_main() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 # only with a window manager
    xdotool windowfocus --sync "$wid" || fail "could not give the window the keyboard focus"
}

# host_running: a notes host holds the flock on the one lock file in the
# runtime folder.
host_running() {
    lock=$(ls "$tmp/run"/MirvelZettel_*.lock 2>/dev/null | head -n 1)
    [ -n "$lock" ] && ! flock -n "$lock" true
}

# in_private_session_bus "$0" "$@": runs the script again inside a session
# bus of its own, so that the accessibility bus is the test's alone. The bus
# daemons talk on standard error, which goes nowhere; the script's own
# messages go to the standard error it was started with (fd 9).
in_private_session_bus() {
    if [ -z "${MIRVEL_IN_SESSION_BUS:-}" ]; then
        command -v dbus-run-session >/dev/null 2>&1 ||
            fail "dbus-run-session is not installed (see scripts/setup-deps.sh)"
        exec 9>&2
        MIRVEL_IN_SESSION_BUS=1 exec dbus-run-session -- sh "$@" 2>/dev/null
    fi
    if { true >&9; } 2>/dev/null; then exec 2>&9; fi
}

# accessibility_on: the accessibility bus with toolkit accessibility switched
# on, as a desktop starts it; $PY is a python3 that has pyatspi.
accessibility_on() {
    "$PY" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed (see scripts/setup-deps.sh)"
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
        fail "cannot start the accessibility bus (at-spi2-core)"
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
        fail "cannot switch toolkit accessibility on"
}
PY=/usr/bin/python3
