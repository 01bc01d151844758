#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark; the figures in the README come from this.
set -e
BUILD_DIR=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "== bench_codec"
"$BUILD_DIR/bench/bench_codec" --benchmark_counters_tabular=true
echo "== bench_document"
"$BUILD_DIR/bench/bench_document"
echo "== bench_search"
"$BUILD_DIR/bench/bench_search"
echo "== bench_scanners"
"$BUILD_DIR/bench/bench_scanners"
echo "== bench_linecommands"
"$BUILD_DIR/bench/bench_linecommands"
echo "== bench_notes"; "$BUILD_DIR/bench/bench_notes"
echo "== bench_translate"; QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench_translate"
echo "== bench_languages"; "$BUILD_DIR/bench/bench_languages"
echo "== bench_accessibility"; "$BUILD_DIR/bench/bench_accessibility"
echo "== bench_keys"; "$BUILD_DIR/bench/bench_keys"
echo "== startup"
QT_QPA_PLATFORM=xcb sh bench/startup.sh "$BUILD_DIR/mirvel"
echo "== opening with accessibility on"
sh bench/accessibility_open.sh "$BUILD_DIR/mirvel" 1
