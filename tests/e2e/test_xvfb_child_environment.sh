#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Mirvel re-executes itself once with a glibc tunable for huge pages; the
# programs it starts must get the user's environment, not that tunable. The
# real program opens its notes folder (the menu command, pressed through the
# accessibility tree as a person's assistive tool would) and a stand-in
# xdg-open on PATH writes down the environment it was given. Once with no
# GLIBC_TUNABLES at all, once with a value of the user's own.

. "$(dirname "$0")/lib.sh"
in_private_session_bus "$0" "$@"
need_program Xvfb xdpyinfo xdotool dbus-send
make_tmp childenv
start_xvfb
private_home bin
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY MIRVEL_NO_HUGEPAGES GLIBC_TUNABLES
accessibility_on

# The stand-in for the desktop's opener: Qt starts xdg-open for a folder.
cat >"$tmp/bin/xdg-open" <<EOF2
#!/bin/sh
env >"$tmp/child.env.tmp" && mv "$tmp/child.env.tmp" "$tmp/child.env"
EOF2
chmod +x "$tmp/bin/xdg-open"
PATH="$tmp/bin:$PATH"
export PATH

cat >"$tmp/press.py" <<'EOF2'
import sys, pyatspi
pid, wanted = int(sys.argv[1]), sys.argv[2].lower()
try:
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        item = pyatspi.findDescendant(
            app, lambda n: n is not None and n.getRoleName() == "menu item" and (n.name or "").lower() == wanted)
        if item is None:
            sys.exit("no menu item named %r" % wanted)
        item.queryAction().doAction(0)
        sys.exit(0)
except Exception as e:  # the application is still registering: try again
    sys.exit("%s: %s" % (type(e).__name__, e))
sys.exit("no application with pid %d" % pid)
EOF2

child_env() { [ -s "$tmp/child.env" ]; }

# open_notes_folder: starts Mirvel, has it open its notes folder, and waits
# for the stand-in's record of its environment.
open_notes_folder() {
    rm -f "$tmp/child.env"
    XDG_STATE_HOME=$(mktemp -d "$tmp/state.XXXXXX") || fail "cannot create a state folder"
    export XDG_STATE_HOME
    : >"$tmp/plain.txt"
    start_mirvel "$tmp/plain.txt"
    wait_for 60 main_window || fail "no window"
    pid=$(cat "$base.pid")
    # The huge-page tunable is in force in Mirvel itself, or this test proves
    # nothing. (glibc cuts a longer value short in the process's own copy of
    # its start environment, so only the tunable alone can be seen there.)
    if [ -z "${GLIBC_TUNABLES:-}" ]; then
        tr '\0' '\n' <"/proc/$pid/environ" | grep -qx 'GLIBC_TUNABLES=glibc\.malloc\.hugetlb=1' ||
            fail "mirvel did not re-execute itself with the huge-page tunable"
    fi
    # ps, top and killall know it by its own name, not by /proc/self/exe's.
    name=$(cat "/proc/$pid/comm")
    [ "$name" = mirvel ] || fail "the process is named '$name' after the re-exec"
    : >"$tmp/press.err"
    wait_for 60 "$PY" "$tmp/press.py" "$pid" "open notes folder" 2>>"$tmp/press.err" ||
        fail "could not press Open notes folder: $(sort "$tmp/press.err" | uniq -c | tail -n 5)"
    wait_for 30 child_env || fail "Mirvel did not start xdg-open for its notes folder"
    kill "$pid" 2>/dev/null
    wait_for 30 ended || fail "mirvel did not end on SIGTERM"
}

open_notes_folder
if grep -q '^GLIBC_TUNABLES=' "$tmp/child.env"; then
    fail "the started program inherited $(grep '^GLIBC_TUNABLES=' "$tmp/child.env")"
fi
grep -q '^MIRVEL_SAVED' "$tmp/child.env" && fail "the started program inherited Mirvel's private variables"

GLIBC_TUNABLES=glibc.malloc.tcache_count=7
export GLIBC_TUNABLES
open_notes_folder
got=$(sed -n 's/^GLIBC_TUNABLES=//p' "$tmp/child.env")
[ "$got" = "glibc.malloc.tcache_count=7" ] ||
    fail "the started program got GLIBC_TUNABLES='$got', expected the user's own 'glibc.malloc.tcache_count=7'"
grep -q '^MIRVEL_SAVED' "$tmp/child.env" && fail "the started program inherited Mirvel's private variable"

echo "PASS: programs started by Mirvel get the user's GLIBC_TUNABLES (none, or their own), not the huge-page one"
