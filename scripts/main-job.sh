#!/usr/bin/env bash
# Builds Kiln and shows the driver at work: it answers -dumpversion and
# -dumpmachine, then decodes a sample command line and reports what is wrong
# with it, exactly as it would in a build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KILN_BUILD_DIR:-$top/build}"

"$top/scripts/prerequisites.sh"
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kiln

kiln="$build/kiln"
show() {
  echo
  echo "\$ kiln $*"
  "$kiln" "$@" || echo "(exit status $?)"
}
show -dumpversion
show -dumpmachine
show -mrvl -O2 -mcpu=bogus -fxref -Wa,-a,,-b -falign-functions=four -o
