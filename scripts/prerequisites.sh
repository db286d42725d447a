#!/usr/bin/env bash
# Makes sure the tools that build and test Kiln are on this machine: clang,
# CMake, Ninja, the linker plugin interface header, GoogleTest, Python 3 and
# (for the tests) bash-completion, and for the demo kit (--demo, and --tests,
# whose end-to-end tests use it) the PowerPC binutils, qemu-ppc, ldc2 and
# LLVM's linker plugin, and for --tests the build tools make, ccache and
# distcc. As root it installs what is missing with apt-get; otherwise it
# names the packages to install and stops.
#
# Usage: scripts/prerequisites.sh [--demo | --tests]
set -euo pipefail

missing=()
command -v clang >/dev/null 2>&1 || missing+=(clang)
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
[ -x /usr/bin/python3 ] || missing+=(python3)
# The header that the linker plugin (plugin/) is built against.
[ -f /usr/include/plugin-api.h ] || missing+=(binutils-dev)
if [ "${1:-}" = "--demo" ] || [ "${1:-}" = "--tests" ]; then
  for tool in as ld objcopy ar ranlib readelf; do
    command -v "powerpc-linux-gnu-$tool" >/dev/null 2>&1 || missing+=(binutils-powerpc-linux-gnu)
  done
  command -v qemu-ppc >/dev/null 2>&1 || missing+=(qemu-user)
  command -v ldc2 >/dev/null 2>&1 || missing+=(ldc)
  # LLVM's linker plugin, which the kit's linker plugin hands -flto links to.
  [ -f /usr/lib/llvm-14/lib/LLVMgold.so ] || missing+=(llvm-14-linker-tools)
fi
if [ "${1:-}" = "--tests" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  # The completion script's tests run it under bash-completion.
  [ -f /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
  # The sanitizer runtime of clang.
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.asan*-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-dev)
  # The build tools that the end-to-end tests drive the kit with.
  command -v make >/dev/null 2>&1 || missing+=(make)
  command -v ccache >/dev/null 2>&1 || missing+=(ccache)
  command -v distccd >/dev/null 2>&1 || missing+=(distcc)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
packages=$(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: $packages"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null
else
  echo "Kiln needs these packages: $packages" >&2
  echo "Install them with: sudo apt-get install $packages" >&2
  exit 1
fi
