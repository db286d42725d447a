#!/usr/bin/env bash
# The main job: from a fresh machine to a PowerPC program running on this
# one. It installs what is missing (clang, CMake, Ninja, the PowerPC
# binutils, qemu-user, ldc), builds Kiln, makes the demo kit, compiles and
# links the example program (examples/hello: two D sources and a C source)
# for the Wii-class board with the kit's kiln, shows what kind of file that
# made, and runs it under qemu-ppc; then builds it again with link-time
# optimization (-flto), runs that too and shows the code sizes of both. It
# says what it does as it goes and stops with a message at the step that
# fails.
#
# KILN_BUILD_DIR chooses the build directory (default: build); the kit goes
# to BUILD/kit and the program to BUILD/demo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${KILN_BUILD_DIR:-$top/build}"
kit=$build/kit
demo=$build/demo
example=$top/examples/hello
sources=(main.d sieve.d board.c)
objects=(main.o sieve.o board.o)
# The example exits with the number of primes below 1000.
expected_status=168

step() {
  printf '\n== %s\n' "$*"
}

stop() {
  printf '\nmain job: %s\n' "$*" >&2
  exit 1
}

# Shows a command, with paths inside the source tree written relative to
# it, and runs it in the directory of the first argument.
run_in() {
  local dir=$1
  shift
  local shown="$*"
  printf '$ %s\n' "${shown//$top\//}"
  (cd "$dir" && "$@")
}

step "Prerequisites: clang, CMake, Ninja, the PowerPC binutils, qemu-ppc, ldc2, LLVM's linker plugin"
"$top/scripts/prerequisites.sh" --demo || stop "install the packages named above, then run this again"
echo "all there"

step "Build: Kiln"
cmake -S "$top" -B "$build" -G Ninja >/dev/null || stop "CMake could not configure $build"
cmake --build "$build" --target kiln ltoplug || stop "Kiln did not build"

step "Kit: the driver, the compd and compc wrappers of ldc2 and clang, the binutils and the board runtime"
run_in "$top" "$top/kit/make-kit" --driver "$build/kiln" --plugin "$build/plugin/libltoplug.so" "$kit" ||
  stop "the kit could not be made"
kiln=$kit/bin/kiln

rm -rf "$demo"
mkdir -p "$demo"
step "Compile: the example's D and C sources for the Wii-class board (in ${demo#$top/})"
run_in "$demo" "$kiln" -mrvl -O2 -I "$example" -c "${sources[@]/#/$example/}" ||
  stop "compiling the example failed"

step "Link: the objects, the board's start files, runtime libraries and linker script rvl.ld"
run_in "$demo" "$kiln" -mrvl -O2 -o hello.elf "${objects[@]}" || stop "linking the example failed"

step "What was made"
if command -v file >/dev/null; then
  (cd "$demo" && file hello.elf)
fi
powerpc-linux-gnu-readelf -h "$demo/hello.elf" |
  sed -n -e 's/^ *\(Class\|Data\|Type\|Machine\|Entry point address\): *\(.*\)/  \1: \2/p'
powerpc-linux-gnu-readelf -lW "$demo/hello.elf" |
  awk '$1 == "LOAD" { print "  segment at " $3 ", " $6 " bytes in memory" }'

step "Run: qemu-ppc hello.elf"
status=0
(cd "$demo" && qemu-ppc hello.elf) || status=$?
echo "hello.elf exited with status $status"
[ "$status" -eq "$expected_status" ] ||
  stop "the program should have exited with $expected_status, the number of primes below 1000"

step "Link-time optimization: the same program with -flto, D and C optimized together at the link"
run_in "$demo" "$kiln" -mrvl -O2 -flto -I "$example" -o hello-lto.elf "${sources[@]/#/$example/}" ||
  stop "building the example with -flto failed"
status=0
(cd "$demo" && qemu-ppc hello-lto.elf >/dev/null) || status=$?
[ "$status" -eq "$expected_status" ] ||
  stop "the -flto program should have exited with $expected_status too, not $status"
echo "hello-lto.elf exited with status $status, as hello.elf did"
(cd "$demo" && powerpc-linux-gnu-size hello.elf hello-lto.elf) |
  awk 'NR > 1 { print "  " $6 ": " $1 " bytes of text (code and constants)" }'
