#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each one for a number of seconds,
# starting from its seeds in fuzz/corpus/<target>/. Inputs that find new paths
# go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 120] [target ...]
set -e
cd "$(dirname "$0")/.."
SECS=${1:-120}
[ $# -gt 0 ] && shift
TARGETS=${*:-"fuzz_json_scanner fuzz_markdown_scanner fuzz_placeholder fuzz_po"}
BUILD_DIR=${BUILD_DIR:-build-fuzz}

if ! command -v clang++-14 >/dev/null 2>&1 || ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  SUDO=
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  $SUDO apt-get install -y clang-14 libclang-rt-14-dev
fi

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -DMIRVEL_FUZZ=ON \
  -DMIRVEL_BUILD_TESTS=OFF -DMIRVEL_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j"$(nproc)" --target $TARGETS

mkdir -p "$BUILD_DIR/artifacts"
status=0
for t in $TARGETS; do
  echo "== $t ($SECS s)"
  mkdir -p "$BUILD_DIR/corpus/$t"
  dict=
  [ -f "fuzz/$t.dict" ] && dict="-dict=fuzz/$t.dict"
  # shellcheck disable=SC2086
  "$BUILD_DIR/fuzz/$t" -max_total_time="$SECS" -max_len=1048576 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$t-" $dict \
    "$BUILD_DIR/corpus/$t" "fuzz/corpus/$t" || status=1
done
exit $status
