#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed Mirvel: the program folder belongs to root and holds the
# Mirvel.ini root left there. A user who cannot write it keeps settings under
# ~/.config/Mirvel across restarts, never sees root's recent files, and finds
# the notes an older version kept in ~/.config/Mirvel/notes moved to
# ~/.local/share/Mirvel/notes. The user's steps run as "nobody".
. "$(dirname "$0")/lib.sh"
need_program setpriv
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to act as another user"; exit 0; }
make_tmp installed
chmod 755 "$tmp"
mkdir -p "$tmp/app" "$tmp/user/.config/Mirvel/notes" "$tmp/user/run"
cp "$MIRVEL_BIN" "$tmp/app/mirvel" || fail "cannot copy $MIRVEL_BIN"
printf '[Editor]\nTheme=2\n[Zuletzt]\nDatei1=/root/secret.txt\n' >"$tmp/app/Mirvel.ini"
cp "$tmp/app/Mirvel.ini" "$tmp/roots.ini"
chmod 755 "$tmp/app"
printf 'kept note' >"$tmp/user/.config/Mirvel/notes/note_2026-01-02_03-04-05.txt"
printf 'one' >"$tmp/one.txt"
printf 'two' >"$tmp/two.txt"
chmod 644 "$tmp/one.txt" "$tmp/two.txt"
chown -R 65534:65534 "$tmp/user"
chmod 700 "$tmp/user/run"

# as_user_start FILE: the program as "nobody" in the background; the run's
# pid in $base.pid, its status in $base.rc once it ends.
as_user_start() {
    run=$((run + 1))
    base="$tmp/mirvel$run"
    (
        sh -c 'echo $$ >"$0"; exec "$@"' "$base.pid" \
            setpriv --reuid=65534 --regid=65534 --clear-groups \
            env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$tmp/user" XDG_RUNTIME_DIR="$tmp/user/run" \
            QT_QPA_PLATFORM=offscreen "$tmp/app/mirvel" "$1" >"$base.log" 2>&1 </dev/null
        echo $? >"$base.rc"
    ) &
}
ini="$tmp/user/.config/Mirvel/Mirvel.ini"
recent_is() { # first [second]: the user's recent files, newest first
    grep -q -a -x "Datei1=$1" "$ini" 2>/dev/null || return 1
    [ -z "${2:-}" ] || grep -q -a -x "Datei2=$2" "$ini"
}
stop_run() {
    kill -TERM "$(cat "$base.pid")"
    wait_for 30 ended || fail "mirvel did not quit on SIGTERM"
}

as_user_start "$tmp/one.txt"
wait_for 30 recent_is "$tmp/one.txt" || fail "the first start did not put its file in the user's settings"
stop_run
# The next start reads the user's file: the first file is still in the list.
as_user_start "$tmp/two.txt"
wait_for 30 recent_is "$tmp/two.txt" "$tmp/one.txt" ||
    fail "the user's settings did not survive the restart: $(cat "$ini")"
stop_run

grep -q -a 'secret' "$ini" && fail "root's recent files reached the user: $(cat "$ini")"
cmp -s "$tmp/app/Mirvel.ini" "$tmp/roots.ini" || fail "the program folder's Mirvel.ini changed"
[ "$(cat "$tmp/user/.local/share/Mirvel/notes/note_2026-01-02_03-04-05.txt" 2>/dev/null)" = "kept note" ] ||
    fail "the note did not move to ~/.local/share/Mirvel/notes"
[ -e "$tmp/user/.config/Mirvel/notes" ] && fail "the old notes folder is still there"
echo "installed settings: ok"
