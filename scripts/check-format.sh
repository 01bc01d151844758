#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the tree differs from what clang-format makes of
# it (style in .clang-format). Fix with: scripts/check-format.sh --fix
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tool=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$tool" ] || { echo "clang-format is not installed (scripts/setup-deps.sh installs it)"; exit 1; }
files=$(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if [ "$1" = "--fix" ]; then
    # shellcheck disable=SC2086
    "$tool" -i $files
    exit 0
fi
# shellcheck disable=SC2086
"$tool" --dry-run --Werror $files
