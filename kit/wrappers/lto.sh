# Link-time optimization in the kit's compilers proper (sourced by
# kit-wrapper.sh).
#
# Under -flto a compiler proper still writes assembly, so that the driver's
# road (the compiler, then as, -pipe and -save-temps included) stays as it
# is: the assembly holds the translation unit's LLVM bitcode, prepared for
# link-time optimization, as the contents of a section ".llvmbc" (excluded
# from any linked program), and the object that as makes of it is one that
# LLVM's linker plugin claims. With -ffat-lto-objects the assembly also
# holds the ordinary machine code, so that the object links without the
# plugin too; without it (-fno-fat-lto-objects, the default) the object
# carries only the bitcode.
#
# LLVM inlines one function into another only when both carry the same
# "target-cpu" and "target-features" attributes. ldc2 and clang write
# different feature lists for the same processor, so the D bitcode takes the
# attributes that clang writes for the processor it was compiled for.

kit_lto=0
kit_lto_fat=0

# Takes an LTO option of the command line: -flto, -flto=N (the number of
# jobs, which the link uses), -fno-lto, -flto-partition= (concerns the
# link), -ffat-lto-objects and -fno-fat-lto-objects.
kit_lto_option() {
  case $1 in
    -flto | -flto=*) kit_lto=1 ;;
    -fno-lto) kit_lto=0 ;;
    -ffat-lto-objects) kit_lto_fat=1 ;;
    -fno-fat-lto-objects) kit_lto_fat=0 ;;
  esac
}

# The stages of a separate link-time optimizer have no place in the kit:
# LLVM's linker plugin optimizes inside the link.
kit_refuse_lto_stage() {
  kit_refuse "$1" "link-time optimization runs in the kit's linker plugin"
}

# Writes the bitcode on standard input as the assembly of a ".llvmbc"
# section: ".byte" lines of 64 bytes. Like the compilers' own assembly it
# also says that the object needs no executable stack.
kit_lto_bitcode_section() {
  printf '\t.section .llvmbc,"e"\n\t.p2align 2\n'
  "$KIT_OD" -An -v -tx1 -w64 | "$KIT_SED" -e 's/ /,0x/g' -e 's/^,/\t.byte /' || return 1
  printf '\t.section .note.GNU-stack,"",@progbits\n'
}

# Writes the assembly $2 (the machine code, or nothing) and the bitcode
# section $3 to the output file $1 ("-" or empty: standard output), once
# both are made, so that a failed compile leaves the output alone.
kit_lto_write() {
  if [[ -z $1 || $1 == - ]]; then
    printf '%s\n%s\n' "$2" "$3"
  else
    # bash's own message would name this script and its line; the reason
    # is the last part of it.
    local refused
    refused=$({ printf '%s\n%s\n' "$2" "$3" >"$1"; } 2>&1) ||
      kit_fail "cannot write '$1': ${refused##*: }"
  fi
}

# kit_lto_compile_c OUTPUT CLANG ARGUMENTS...: compiles C or C++ (clang with
# its arguments, without -S and -o) for link-time optimization and ends the
# wrapper.
kit_lto_compile_c() {
  local output=$1 machine= bitcode
  shift
  if ((kit_lto_fat)); then
    machine=$(kit_run "$@" -S -o -) || exit 1
  fi
  bitcode=$(set -o pipefail; kit_run "$@" -flto=full -c -o - | kit_lto_bitcode_section) ||
    exit 1
  kit_lto_write "$output" "$machine" "$bitcode"
  exit 0
}

# The "target-cpu" and "target-features" attributes that clang writes for
# the processor $1 (none: clang's default), as one text.
kit_lto_clang_attributes() {
  local ir
  ir=$("$KIT_CLANG" --target=powerpc-none-eabi ${1:+"-mcpu=$1"} -S -emit-llvm -o - -x c - \
    <<<'void f(void) {}') || return 1
  [[ $ir =~ \"target-cpu\"=\"[^\"]*\"\ \"target-features\"=\"[^\"]*\" ]] || return 1
  printf '%s' "${BASH_REMATCH[0]}"
}

# kit_lto_compile_d OUTPUT LDC2 ARGUMENTS...: compiles D (ldc2 with its
# arguments, without -output-s and -of=) for link-time optimization and ends
# the wrapper. ldc2 writes the module as LLVM's text, the attributes are made
# clang's, and clang turns the text into bitcode without optimizing it again.
kit_lto_compile_d() {
  local output=$1 ldc2=$2 machine= probe attributes= ir bitcode
  shift 2
  if ((kit_lto_fat)); then
    machine=$(kit_run "$ldc2" -output-s -of=- "$@") || exit 1
  fi
  # clang is asked while ldc2 compiles, by the processor's own name: it does
  # not take all of LLVM's names, which ldc2 gets.
  exec {probe}< <(kit_lto_clang_attributes "$kit_cpu")
  ir=$(kit_run "$ldc2" -flto=full -output-ll -of=- "$@") || exit 1
  read -r -u "$probe" attributes
  [[ -n $attributes ]] ||
    kit_fail "cannot learn clang's attributes for the processor ${kit_cpu:-(default)}"
  bitcode=$(
    set -o pipefail
    printf '%s\n' "$ir" |
      "$KIT_SED" -E "s/\"target-cpu\"=\"[^\"]*\" \"target-features\"=\"[^\"]*\"/$attributes/" |
      kit_run "$KIT_CLANG" --target=powerpc-unknown-eabi -flto=full -c -x ir - \
        -Xclang -disable-llvm-passes -o - |
      kit_lto_bitcode_section
  ) || exit 1
  kit_lto_write "$output" "$machine" "$bitcode"
  exit 0
}
