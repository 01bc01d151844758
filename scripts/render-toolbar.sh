#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the tool bar pictures (resources/toolbar/tb_*.svg) to the PNG sizes
# built into the program. The PNGs are committed, so a build never needs
# this; run it again only after changing one of the SVGs.
set -eu
cd "$(dirname "$0")/.."
NAMES="tb_new tb_open tb_save tb_zoomin tb_zoomout tb_zoom100 tb_note"
SIZES="24 32 48"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert is missing: installing librsvg2-bin"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends librsvg2-bin
fi

for name in $NAMES; do
    for n in $SIZES; do
        out="resources/toolbar/${name}_${n}.png"
        rsvg-convert --width "$n" --height "$n" --keep-aspect-ratio \
            "resources/toolbar/$name.svg" --output "$out"
        echo "$out"
    done
done
