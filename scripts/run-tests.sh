#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test headless. Widget tests use Qt's offscreen platform (set per
# test in CMake); the few real-window tests start their own Xvfb.
set -e
BUILD_DIR=${1:-build}
cd "$BUILD_DIR"
exec ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 300
