#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Mirvel needs to build, run and test, and nothing
# else. Idempotent: when everything is there it only checks and returns.
set -e
PKGS="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
patch libpcre2-dev libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool x11-utils fiu-utils acl qt6-base-private-dev
at-spi2-core dbus-daemon dbus-bin python3-pyatspi
qt6-translations-l10n qt6-l10n-tools libqscintilla2-qt6-l10n clang-format
desktop-file-utils appstream"
missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing missing packages:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
