# The target options of the kit's compilers proper: what compc (clang) and
# compd (ldc2) make of each -m option and of -G that Kiln's specs hand them
# (sourced by kit-wrapper.sh). The kit's README has the same table.
#
# The board is a big-endian 32-bit PowerPC 750 with a double-precision FPU,
# programs are linked statically, and both compilers follow the EABI's
# calling convention. An option is
#   - mapped: clang or ldc2 has the same choice under its own spelling, or
#     as an LLVM target feature (ldc2 -mattr=, clang -Xclang -target-feature);
#   - accepted without effect: what it asks for is already so, concerns only
#     the link or the preprocessor, or asks for an optimization whose absence
#     still gives correct code (small data, load/store multiple, TOC
#     choices, scheduling, instructions that LLVM does not know);
#   - refused: the compiler would write code that does not do what the
#     option asks (another byte order, word size or struct layout, code that
#     a loader relocates, floating point the board lacks).

# CPU features that LLVM knows by the names $3..., turned on or off by the
# option $1 (a "-mno-" spelling turns them off). clang takes its own
# spelling $2 when it has one (empty: it takes the LLVM features).
kit_target_feature() {
  local option=$1 spelling=$2 sign=+ feature features=
  shift 2
  [[ $option == -mno-* ]] && sign=-
  for feature in "$@"; do
    [[ -n $spelling ]] || kit_clang+=(-Xclang -target-feature -Xclang "$sign$feature")
    features+=${features:+,}$sign$feature
  done
  [[ -n $spelling ]] && kit_clang=("$spelling")
  kit_ldc=("-mattr=$features")
}

# The name that LLVM gives the processor $1 of -mcpu=, the one clang takes
# it by: the kit's list llvm-processors (which the linker plugin's table is
# made from) names those that LLVM spells otherwise or does not know. The
# name is left in REPLY.
kit_llvm_processor() {
  local name llvm_name
  REPLY=$1
  while read -r name llvm_name; do
    [[ $name == "$1" ]] && REPLY=$llvm_name
  done <"$kit_libexec/llvm-processors"
}

# Refuses a little-endian request among the arguments before anything else:
# for one, the specs give -mstrict-align first, whose refusal would not say
# what is wrong.
kit_refuse_byte_order() {
  local arg
  for arg in "$@"; do
    case $arg in
      -mlittle | -mlittle-endian | -mcall-i960-old) kit_target_option "$arg" ;;
    esac
  done
}

# The processor of the last -mcpu= as the option names it (empty: none).
kit_cpu=

# kit_target_option OPTION: sets kit_clang and kit_ldc to the words that
# clang and ldc2 get for OPTION (both empty: accepted without effect), or
# ends the wrapper with the reason the option is refused.
kit_target_option() {
  kit_clang=()
  kit_ldc=()
  case $1 in
    # The board and its run-time environment: the specs turn these into
    # macros, start files, libraries and linker scripts.
    -mrvl | -mpux | -mno-pux | -mvgc | -mgcbios | -mgcn | -mads | -myellowknife | -mmvme | \
      -msim | -mnewlib | -mshlib | -msecure-plt | -mbss-plt | -mno-secure-plt | -mno-bss-plt) ;;
    # What the board already is: 32 bits, big-endian, the EABI's calling
    # convention (the operating systems' variants call the same way).
    -m32 | -mbig | -mbig-endian | -meabi | -mno-eabi | -memb | -mcall-sysv | -mcall-eabi | \
      -mcall-sysv-eabi | -mcall-sysv-noeabi | -mcall-linux | -mcall-freebsd | -mcall-netbsd | \
      -mcall-openbsd | -mno-relocatable | -mno-relocatable-lib | -mno-strict-align | \
      -mdouble-float | -mfpu=dp_full | -mfloat-gprs=no | -malign-natural | -mbit-align | \
      -mno-xl-compat) ;;
    -m64) kit_refuse "$1" "the board is a 32-bit PowerPC" ;;
    -mlittle | -mlittle-endian | -mcall-i960-old)
      kit_refuse "$1" "the kit and its runtime are big-endian" ;;
    -mcall-aixdesc) kit_refuse "$1" "the board has no function descriptors" ;;
    -mcall-*) kit_refuse "$1" "unknown calling convention" ;;
    -mrelocatable | -mrelocatable-lib)
      kit_refuse "$1" "the compilers cannot write code that a loader relocates" ;;
    -mstrict-align) kit_refuse "$1" "the compilers may still access memory unaligned" ;;
    -mno-bit-align | -malign-power)
      kit_refuse "$1" "the compilers lay out structs the EABI's way" ;;
    -msingle-float | -msimple-fpu | -mxilinx-fpu | -mfpu=* | -mfloat-gprs=*)
      kit_refuse "$1" "the compilers write code for a full double-precision FPU" ;;
    -mxl-compat) kit_refuse "$1" "the compilers do not avoid the Xilinx FPU's gaps" ;;
    -mhard-float) kit_clang=("$1") kit_ldc=(-float-abi=hard) ;;
    # Software floating point would need the compilers' arithmetic helpers,
    # which the kit's runtime does not have.
    -msoft-float) kit_refuse "$1" "the kit's runtime has no software floating point" ;;
    -mcpu=native) kit_refuse "$1" "the machine that builds is not the board" ;;
    -mcpu=*)
      kit_cpu=${1#-mcpu=}
      kit_llvm_processor "$kit_cpu"
      kit_clang=("$1") kit_ldc=("-mcpu=$REPLY") ;;
    -mtune=*) kit_clang=("$1") ;;
    # Small data: LLVM puts no variable in the small-data sections, which is
    # correct code under every small-data model.
    -msdata | -mno-sdata | -msdata=default | -msdata=none | -msdata=eabi | -msdata=sysv | \
      -msdata=data | -G | -G*) ;;
    -msdata=*) kit_refuse "$1" "unknown small-data model" ;;
    # CPU features: clang takes its own spelling where it has one.
    -mlongcall | -mno-longcall) kit_target_feature "$1" "$1" longcall ;;
    -maltivec | -mno-altivec) kit_target_feature "$1" "$1" altivec ;;
    -mvsx | -mno-vsx) kit_target_feature "$1" "$1" vsx ;;
    -mno-spe) kit_target_feature "$1" "$1" spe ;;
    -mspe) kit_refuse "$1" "the compilers cannot use SPE beside the board's FPU" ;;
    -misel | -mno-isel) kit_target_feature "$1" "$1" isel ;;
    -mmfcrf | -mno-mfcrf) kit_target_feature "$1" "$1" mfocrf ;;
    -mpopcntd | -mno-popcntd) kit_target_feature "$1" "$1" popcntd ;;
    -mfprnd | -mno-fprnd) kit_target_feature "$1" "$1" fprnd ;;
    -mcmpb | -mno-cmpb) kit_target_feature "$1" "$1" cmpb ;;
    -mpowerpc64 | -mno-powerpc64) kit_target_feature "$1" "" 64bit ;;
    -mpowerpc-gpopt | -mno-powerpc-gpopt) kit_target_feature "$1" "" fsqrt ;;
    -mrecip-precision | -mno-recip-precision) kit_target_feature "$1" "" recipprec ;;
    -mpowerpc-gfxopt | -mno-powerpc-gfxopt) kit_target_feature "$1" "" fres frsqrte ;;
    # Struct return: ldc2 returns every struct in memory.
    -maix-struct-return | -mno-svr4-struct-return) kit_clang=(-maix-struct-return) ;;
    -msvr4-struct-return | -mno-aix-struct-return)
      kit_clang=(-msvr4-struct-return)
      [[ $kit_program == compd ]] && kit_refuse "$1" "ldc2 returns every struct in memory" ;;
    # long double: compc makes it 64 bits, as D's real is; these choose
    # otherwise for C and C++ (128 bits need arithmetic the runtime lacks).
    -mlong-double-64 | -mlong-double-128 | -mabi=ibmlongdouble | -mabi=ieeelongdouble)
      kit_clang=("$1") ;;
    -mlong-double-*) kit_refuse "$1" "long double is 64 or 128 bits" ;;
    -mabi=altivec) kit_clang=("$1") ;;
    -mrecip | -mrecip=*) kit_clang=("$1") ;;
    -mno-recip) kit_clang=(-mrecip=none) ;;
    # Optimizations whose absence gives correct code, choices that only the
    # AIX and 64-bit ABIs have, instructions that LLVM does not know, and
    # tuning.
    -mabi=no-altivec | -mabi=spe | -mabi=no-spe | -mabi=d32 | -mabi=d64 | -mno-traceback | \
      -mtraceback=* | -mdebug=* | -mvrsave=* | -minsert-sched-nops=* | -msched-costly-dep=* | \
      -mprioritize-restricted-insns=* | -mblock-move-inline-limit=* | -mtls-size=* | \
      -mveclibabi=*) ;;
    *)
      # The same, in both polarities.
      case ${1/#-mno-/-m} in
        -mmultiple | -mstring | -mupdate | -mtoc | -mfull-toc | -mminimal-toc | -mfp-in-toc | \
          -msum-in-toc | -mregnames | -mpaired | -mfriz | -mpopcntb | -mmfpgpr | -mhard-dfp | \
          -mdlmzb | -mmulhw | -mprototype | -mbit-word | -msave-toc-indirect | \
          -mpointers-to-nested-functions | -msingle-pic-base | -mvrsave | \
          -mgen-cell-microcode | -mwarn-cell-microcode | -mwarn-altivec-long | \
          -msched-epilog | -msched-prolog | -msched-groups | -malign-branch-targets | \
          -malways-hint | -mtls-markers | -mavoid-indexed-addresses | -mvectorize-builtins | \
          -mallow-movmisalign | -mallow-df-permute | -mvsx-align-128 | -mvsx-scalar-double | \
          -mvsx-scalar-memory) ;;
        -malign-*) kit_refuse "$1" "unknown alignment rule" ;;
        *) kit_refuse "$1" "unknown target option" ;;
      esac ;;
  esac
}

# The answer to --target-help and --help=target: the table above in words,
# for the compiler $kit_program runs ($1: clang or ldc2).
kit_target_help() {
  cat <<EOF2
Target options of the kit's $kit_program for powerpc-eabi (a big-endian 32-bit
PowerPC 750 with a double-precision FPU, linked statically):

 Handed to $1:
  -mcpu=CPU, -mhard-float, -mlongcall, -maltivec, -mvsx, -misel, -mmfcrf,
  -mpopcntd, -mfprnd, -mcmpb, -mno-spe, -mpowerpc64, -mpowerpc-gpopt,
  -mpowerpc-gfxopt, -mrecip-precision and their -mno- forms (as the CPU
  features of LLVM)
EOF2
  if [[ $1 == clang ]]; then
    cat <<'EOF2'
  -mtune=CPU, -maix-struct-return, -msvr4-struct-return, -mlong-double-64,
  -mlong-double-128, -mabi=ibmlongdouble, -mabi=ieeelongdouble,
  -mabi=altivec, -mrecip, -mrecip=LIST, -mno-recip
EOF2
  fi
  cat <<'EOF2'

 Accepted without effect:
  the board options (-mrvl, -mpux, -mvgc, -mgcbios, -mgcn and the others):
    they choose macros, start files, libraries and the linker script
  -m32, -mbig, -mbig-endian, -meabi, -mno-eabi, -memb, -mcall-sysv,
  -mcall-eabi, -mcall-sysv-eabi, -mcall-sysv-noeabi, -mcall-linux,
  -mcall-freebsd, -mcall-netbsd, -mcall-openbsd: what the board is already
  -G N, -msdata, -msdata=MODEL, -mno-sdata: no variable goes to small data
  -mmultiple, -mstring, -mupdate, -mregnames, -mpaired, the TOC options,
  scheduling and tuning options, instructions that LLVM does not know
  (-mpopcntb, -mfriz, -mmulhw, ...), and their -mno- forms
EOF2
  if [[ $1 == ldc2 ]]; then
    cat <<'EOF2'
  -mtune=CPU, -maix-struct-return, the long double and -mrecip options
EOF2
  fi
  cat <<'EOF2'

 Refused, since the code would not do what they ask:
  -m64, -mlittle, -mlittle-endian, -mcall-i960-old, -mcall-aixdesc,
  -mrelocatable, -mrelocatable-lib, -mstrict-align, -mno-bit-align,
  -malign-power, -msoft-float, -msingle-float, -msimple-fpu, -mxilinx-fpu,
  -mfpu= (but dp_full), -mfloat-gprs= (but no), -mxl-compat, -mspe,
  -mcpu=native (the machine that builds is not the board)
EOF2
  if [[ $1 == ldc2 ]]; then
    echo "  -msvr4-struct-return, -mno-aix-struct-return (ldc2 returns every struct in memory)"
  fi
}
