#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built program into a throw-away prefix and checks that what a
# desktop needs is there and points at itself: the launcher named after the
# AppStream id, the icon in every hicolor size, the AppStream file, the manual
# page and the licence, and a stripped binary that answers --version and
# --help from its installed place. The freedesktop validators check launcher
# and AppStream file where they are installed.
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -n "${MIRVEL_BIN:-}" ] || fail "MIRVEL_BIN is not set (path of the built mirvel)"
[ -x "$MIRVEL_BIN" ] || fail "MIRVEL_BIN=$MIRVEL_BIN is not an executable"
BUILD_DIR=$(dirname "$MIRVEL_BIN")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirvel-install.XXXXXX") || fail "cannot create a temp dir"
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM

cmake --install "$BUILD_DIR" --prefix "$tmp" >"$tmp.log" 2>&1 || {
    cat "$tmp.log" >&2
    rm -f "$tmp.log"
    fail "cmake --install into $tmp failed"
}
rm -f "$tmp.log"

share="$tmp/share"

# The launcher: opens the files it is given and offers itself for plain text.
# Software centres and docks match the launcher to the AppStream id by its name.
app_id=io.github.mirvel.Mirvel
desktop="$share/applications/$app_id.desktop"
[ -f "$desktop" ] || fail "no launcher at $desktop: $(ls "$share/applications" 2>&1)"
[ ! -e "$share/applications/mirvel.desktop" ] || fail "a second launcher mirvel.desktop was installed"
exec_line=$(grep '^Exec=' "$desktop") || fail "launcher has no Exec line"
case "$exec_line" in
    *%F*) ;;
    *) fail "launcher's $exec_line does not take files (%F)" ;;
esac
grep '^MimeType=' "$desktop" | tr '=;' '\n' | grep -qx 'text/plain' ||
    fail "launcher's MimeType does not list text/plain"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon_name" = mirvel ] || fail "launcher names icon '$icon_name', expected 'mirvel'"
# One main category, or menus list the program twice.
main_categories=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility')
[ "$main_categories" -eq 1 ] || fail "launcher has $main_categories main categories: $(grep '^Categories=' "$desktop")"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects $desktop: $report"
fi

# The icon: each PNG must exist and really have the size its folder claims,
# or the theme scales the wrong picture.
png_size() {
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for n in 16 22 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${n}x${n}/apps/mirvel.png"
    [ -f "$png" ] || fail "icon missing: $png"
    magic=$(od -An -c -j1 -N3 "$png" | tr -d ' ')
    [ "$magic" = PNG ] || fail "$png is not a PNG"
    got=$(png_size "$png")
    [ "$got" = "${n}x${n}" ] || fail "$png is $got, expected ${n}x${n}"
done
svg="$share/icons/hicolor/scalable/apps/mirvel.svg"
[ -f "$svg" ] || fail "scalable icon missing: $svg"
grep -q '<svg' "$svg" || fail "$svg is not an SVG"

# The AppStream file names the launcher and the binary that were installed.
metainfo="$share/metainfo/$app_id.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo missing: $metainfo"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -q '<url type="homepage">https://' "$metainfo" || fail "metainfo has no homepage"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no default screenshot"
grep -q '<release version="1\.4\.1"' "$metainfo" || fail "metainfo does not list release 1.4.1"
grep -q '<binary>mirvel</binary>' "$metainfo" || fail "metainfo does not provide the mirvel binary"
if command -v appstreamcli >/dev/null 2>&1; then
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
        fail "appstreamcli rejects $metainfo: $report"
fi

# The manual page, plain or compressed, in section 1, and man reads it.
man="$tmp/share/man/man1/mirvel.1"
[ -f "$man" ] || man="$man.gz"
[ -f "$man" ] || fail "no manual page at $tmp/share/man/man1/mirvel.1[.gz]"
page=$(if [ "${man%.gz}" != "$man" ]; then gzip -dc "$man"; else cat "$man"; fi | sed 's/\\-/-/g')
echo "$page" | grep -q '^\.TH MIRVEL 1' || fail "$man is no section 1 manual page"
for option in --help --version --zettel --notiz --notes-host --note; do
    echo "$page" | grep -q -e "$option\b" || fail "the manual page does not describe $option"
done
if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $man: $warnings"
fi

# The licence travels with the program.
licence="$share/licenses/mirvel/LICENSE"
[ -f "$licence" ] || fail "no licence at $licence"
grep -q 'GNU GENERAL PUBLIC LICENSE' "$licence" || fail "$licence is not the GPL"
if ldd "$MIRVEL_BIN" | grep -q libmirvel-qscintilla; then
    # The patched editor library comes along, with its licence.
    ls "$tmp"/lib*/mirvel/libmirvel-qscintilla.so* >/dev/null 2>&1 ||
        fail "libmirvel-qscintilla.so was not installed under $tmp/lib*/mirvel"
    [ -f "$share/licenses/mirvel/Scintilla-License.txt" ] || fail "Scintilla's licence was not installed"
fi

# The installed binary is stripped and answers without a display.
bin="$tmp/bin/mirvel"
[ -x "$bin" ] || fail "no executable at $bin"
if command -v readelf >/dev/null 2>&1; then
    sections=$(readelf -S -W "$bin") || fail "readelf cannot read $bin"
    if echo "$sections" | grep -qE '\.(symtab|debug_info) '; then
        fail "the installed program is not stripped: $(echo "$sections" | grep -E '\.(symtab|debug_info) ')"
    fi
fi
out=$(unset DISPLAY WAYLAND_DISPLAY; "$bin" --version </dev/null 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "mirvel --version exited with $rc: $out"
[ "$(echo "$out" | head -n 1)" = "mirvel 1.4.1" ] ||
    fail "mirvel --version printed '$out', expected 'mirvel 1.4.1' first"
out=$(unset DISPLAY WAYLAND_DISPLAY; "$bin" --help </dev/null 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "mirvel --help exited with $rc: $out"
echo "$out" | grep -q '^Usage: mirvel' || fail "mirvel --help printed no usage line: $out"

echo "PASS: install tree under a temporary prefix is complete"
