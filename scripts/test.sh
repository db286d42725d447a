#!/usr/bin/env bash
# Builds Kiln with its tests and runs every test: the unit tests of each
# subsystem and the black-box tests of the installed driver.
# KILN_BUILD_DIR chooses the build directory; further arguments go to cmake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KILN_BUILD_DIR:-$top/build}"

"$top/scripts/prerequisites.sh" --tests
cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
