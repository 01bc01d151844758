#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark; the figures in the README come from this.
set -e
BUILD_DIR=${1:-build}
for b in "$BUILD_DIR"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" --benchmark_counters_tabular=true
done
