# CMake toolchain file: cross-compiles C, freestanding C++ and assembler
# sources (.S and .s) for a board of the demo kit with Kiln.
#
#   cmake -S project -B build -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=KIT/share/kiln/powerpc-eabi.cmake
#
# KILN_KIT is the kit's directory (made by kit/make-kit); the copy that
# make-kit installs in KIT/share/kiln finds it by itself, the copy in the
# source tree needs -DKILN_KIT=KIT or the environment variable KILN_KIT.
# KILN_BOARD is the board option without its dash (default: mrvl, the
# Wii-class board; empty for the generic EABI board). When qemu-ppc is
# installed, ctest runs the project's programs under it.

if(NOT KILN_KIT)
  if(DEFINED ENV{KILN_KIT})
    set(KILN_KIT "$ENV{KILN_KIT}")
  elseif(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../../bin/kiln")
    get_filename_component(KILN_KIT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  else()
    message(FATAL_ERROR "Set KILN_KIT to the directory of the kit (kit/make-kit DIR)")
  endif()
endif()
if(NOT DEFINED KILN_BOARD)
  set(KILN_BOARD mrvl)
endif()
set(KILN_KIT "${KILN_KIT}" CACHE PATH "Directory of the Kiln demo kit")
set(KILN_BOARD "${KILN_BOARD}" CACHE STRING "Board option without its dash (empty: none)")
# The checks that CMake compiles in separate projects see the same kit.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KILN_KIT KILN_BOARD)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER "${KILN_KIT}/bin/kiln")
set(CMAKE_CXX_COMPILER "${KILN_KIT}/bin/kiln")
# Assembler sources go through kiln too: .S through the preprocessor with the
# board's macros, .s straight to the assembler. kiln's C compiler proper is
# clang, as CMake finds for C and C++; the assembler sources get the same
# rules (dependency files included).
set(CMAKE_ASM_COMPILER "${KILN_KIT}/bin/kiln")
set(CMAKE_ASM_COMPILER_ID Clang)
set(CMAKE_AR "${KILN_KIT}/powerpc-eabi/bin/ar" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "${KILN_KIT}/powerpc-eabi/bin/ranlib" CACHE FILEPATH "Archive indexer")
# Under INTERPROCEDURAL_OPTIMIZATION CMake archives with the compiler's own
# archiver, which it would take from the host's LLVM; only the kit's ar and
# ranlib index the symbols of the bitcode in LTO objects.
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_AR "${CMAKE_AR}" CACHE FILEPATH "Archiver for LTO objects")
  set(CMAKE_${language}_COMPILER_RANLIB "${CMAKE_RANLIB}" CACHE FILEPATH
      "Archive indexer for LTO objects")
endforeach()

# The board option selects the start files, libraries and linker script at
# the link and the board's macros when compiling, so it goes everywhere.
if(KILN_BOARD)
  set(CMAKE_C_FLAGS_INIT "-${KILN_BOARD}")
  set(CMAKE_CXX_FLAGS_INIT "-${KILN_BOARD}")
  set(CMAKE_ASM_FLAGS_INIT "-${KILN_BOARD}")
endif()

find_program(KILN_QEMU_PPC qemu-ppc)
if(KILN_QEMU_PPC)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KILN_QEMU_PPC}")
endif()

# Programs come from the host, headers and libraries from the kit only.
set(CMAKE_FIND_ROOT_PATH "${KILN_KIT}/lib/kiln/powerpc-eabi/4.8.2")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
