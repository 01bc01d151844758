#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line the GNU way, without a display: help and version on
# stdout with status 0, a wrong option on stderr with status 2, a write
# error with status 1. Each row: arguments, status, what stdout starts with,
# what stderr holds.
. "$(dirname "$0")/lib.sh"
need_program
make_tmp cmdline
private_home

check() { # ARGS STATUS STDOUT-START STDERR
    args=$1
    want_rc=$2
    want_out=$3
    want_err=$4
    # shellcheck disable=SC2086
    (unset DISPLAY WAYLAND_DISPLAY; exec "$tmp/app/mirvel" $args) >"$tmp/out" 2>"$tmp/err" </dev/null
    rc=$?
    [ "$rc" -eq "$want_rc" ] || fail "mirvel $args: status $rc, expected $want_rc (stderr: $(cat "$tmp/err"))"
    [ "$(head -c ${#want_out} "$tmp/out")" = "$want_out" ] ||
        fail "mirvel $args: stdout '$(head -n 2 "$tmp/out")', expected it to start with '$want_out'"
    if [ -n "$want_err" ]; then
        [ "$(cat "$tmp/err")" = "$want_err" ] || fail "mirvel $args: stderr '$(cat "$tmp/err")', expected '$want_err'"
    else
        [ ! -s "$tmp/err" ] || fail "mirvel $args: unexpected stderr '$(cat "$tmp/err")'"
    fi
}

try="Try 'mirvel --help' for more information."
check "--help" 0 "Usage: mirvel [OPTION]... [FILE]..." ""
check "-h" 0 "Usage: mirvel" ""
check "a.txt --help" 0 "Usage: mirvel" ""
check "--version" 0 "mirvel 1.4.1
Copyright" ""
check "-v" 0 "mirvel 1.4.1" ""
check "--x" 2 "" "mirvel: unrecognized option '--x'
$try"
check "--x --help" 2 "" "mirvel: unrecognized option '--x'
$try"
check "-x" 2 "" "mirvel: invalid option -- 'x'
$try"
check "--note" 2 "" "mirvel: option '--note' requires an argument
$try"
check "--version=2" 2 "" "mirvel: option '--version' doesn't allow an argument
$try"

# The whole version text: name and version, copyright, licence.
(unset DISPLAY WAYLAND_DISPLAY; exec "$tmp/app/mirvel" --version) >"$tmp/out" 2>&1
grep -q '^Copyright .* the Mirvel developers$' "$tmp/out" || fail "--version has no copyright line: $(cat "$tmp/out")"
grep -q 'GPL' "$tmp/out" || fail "--version has no licence line: $(cat "$tmp/out")"

# A full disk is an error, not a silent success.
for option in --version --help; do
    (unset DISPLAY WAYLAND_DISPLAY; exec "$tmp/app/mirvel" $option) >/dev/full 2>"$tmp/err"
    rc=$?
    [ "$rc" -ne 0 ] || fail "mirvel $option >/dev/full exited with status 0"
    grep -q 'write error' "$tmp/err" || fail "mirvel $option >/dev/full said '$(cat "$tmp/err")'"
done

echo "PASS: help, version, wrong options and write errors answer the GNU way"
