#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon into the hicolor PNG sizes that get installed.
# The PNGs are committed, so a build never needs this; run it again only
# after changing resources/icons/mirvel.svg.
set -eu
cd "$(dirname "$0")/.."
SVG=resources/icons/mirvel.svg
SIZES="16 22 24 32 48 64 128 256"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert is missing: installing librsvg2-bin"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends librsvg2-bin
fi

for n in $SIZES; do
    dir="resources/icons/hicolor/${n}x${n}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$n" --height "$n" --keep-aspect-ratio "$SVG" \
        --output "$dir/mirvel.png"
    echo "$dir/mirvel.png"
done
