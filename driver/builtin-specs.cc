// The built-in specs of Kiln, as data. The texts are kept exactly as they
// were written (runs of blanks included), in the order of their lists, so
// that they can be read side by side with those lists. Everything here is
// constant-initialized: no code runs before these tables are valid.
#include "driver/builtin-specs.h"

#include <iterator>

#include "configuration.h"

namespace {
// The text of the spec cpp, also the preprocessor spec of the C++ rows.
extern const char cpp_text[];
}  // namespace

// The compiler table. Lookup runs from the last row, so a later row wins over
// an earlier "#" row with the same key. Fields: key, spec text, cpp spec text
// (null: the spec cpp), combinable, needs cpp.
const compiler_entry default_compilers[] = {
    /* 1 */ {".m", "#Objective-C", nullptr, 0, 0},
    /* 2 */ {".mi", "#Objective-C", nullptr, 0, 0},
    /* 3 */ {".mm", "#Objective-C++", nullptr, 0, 0},
    /* 4 */ {".M", "#Objective-C++", nullptr, 0, 0},
    /* 5 */ {".mii", "#Objective-C++", nullptr, 0, 0},
    /* 6 */ {".cc", "#C++", nullptr, 0, 0},
    /* 7 */ {".cxx", "#C++", nullptr, 0, 0},
    /* 8 */ {".cpp", "#C++", nullptr, 0, 0},
    /* 9 */ {".cp", "#C++", nullptr, 0, 0},
    /* 10 */ {".c++", "#C++", nullptr, 0, 0},
    /* 11 */ {".C", "#C++", nullptr, 0, 0},
    /* 12 */ {".CPP", "#C++", nullptr, 0, 0},
    /* 13 */ {".ii", "#C++", nullptr, 0, 0},
    /* 14 */ {".ads", "#Ada", nullptr, 0, 0},
    /* 15 */ {".adb", "#Ada", nullptr, 0, 0},
    /* 16 */ {".f", "#Fortran", nullptr, 0, 0},
    /* 17 */ {".F", "#Fortran", nullptr, 0, 0},
    /* 18 */ {".for", "#Fortran", nullptr, 0, 0},
    /* 19 */ {".FOR", "#Fortran", nullptr, 0, 0},
    /* 20 */ {".ftn", "#Fortran", nullptr, 0, 0},
    /* 21 */ {".FTN", "#Fortran", nullptr, 0, 0},
    /* 22 */ {".fpp", "#Fortran", nullptr, 0, 0},
    /* 23 */ {".FPP", "#Fortran", nullptr, 0, 0},
    /* 24 */ {".f90", "#Fortran", nullptr, 0, 0},
    /* 25 */ {".F90", "#Fortran", nullptr, 0, 0},
    /* 26 */ {".f95", "#Fortran", nullptr, 0, 0},
    /* 27 */ {".F95", "#Fortran", nullptr, 0, 0},
    /* 28 */ {".f03", "#Fortran", nullptr, 0, 0},
    /* 29 */ {".F03", "#Fortran", nullptr, 0, 0},
    /* 30 */ {".f08", "#Fortran", nullptr, 0, 0},
    /* 31 */ {".F08", "#Fortran", nullptr, 0, 0},
    /* 32 */ {".r", "#Ratfor", nullptr, 0, 0},
    /* 33 */ {".p", "#Pascal", nullptr, 0, 0},
    /* 34 */ {".pas", "#Pascal", nullptr, 0, 0},
    /* 35 */ {".java", "#Java", nullptr, 0, 0},
    /* 36 */ {".class", "#Java", nullptr, 0, 0},
    /* 37 */ {".zip", "#Java", nullptr, 0, 0},
    /* 38 */ {".jar", "#Java", nullptr, 0, 0},
    /* 39 */ {".go", "#Go", nullptr, 1, 0},
    /* 40 */ {".d", "#D", nullptr, 1, 0},
    /* 41 */ {".dd", "#D", nullptr, 1, 0},
    /* 42 */ {".di", "#D", nullptr, 1, 0},
    /* 43 */ {".c", "@c", nullptr, 0, 1},
    /* 44 */ {"@c", "%{E|M|MM:%(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)}      %{!E:%{!M:%{!MM:          %{traditional:%eQOR C no longer supports -traditional without -E}      %{save-temps*|traditional-cpp|no-integrated-cpp:%(trad_capable_cpp) \t  %(cpp_options) -o %{save-temps*:%b.i} %{!save-temps*:%g.i} \n\t    compc -fpreprocessed %{save-temps*:%b.i} %{!save-temps*:%g.i} \t  %(compc_options)}      %{!save-temps*:%{!traditional-cpp:%{!no-integrated-cpp:\t  compc %(cpp_unique_options) %(compc_options)}}}      %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 1},
    /* 45 */ {"-", "%{!E:%e-E or -x required when input is from standard input}    %(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)", nullptr, 0, 0},
    /* 46 */ {".h", "@c-header", nullptr, 0, 0},
    /* 47 */ {"@c-header", "%{E|M|MM:%(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)}      %{!E:%{!M:%{!MM:\t  %{save-temps*|traditional-cpp|no-integrated-cpp:%(trad_capable_cpp) \t\t%(cpp_options) -o %{save-temps*:%b.i} %{!save-temps*:%g.i} \n\t\t    compc -fpreprocessed %{save-temps*:%b.i} %{!save-temps*:%g.i} \t\t\t%(compc_options)                        %{!fdump-ada-spec*:-o %g.s %{!o*:--output-pch=%i.gch}                        %W{o*:--output-pch=%*}}%V}\t  %{!save-temps*:%{!traditional-cpp:%{!no-integrated-cpp:\t\tcompc %(cpp_unique_options) %(compc_options)                    %{!fdump-ada-spec*:-o %g.s %{!o*:--output-pch=%i.gch}                    %W{o*:--output-pch=%*}}%V}}}}}}", nullptr, 0, 0},
    /* 48 */ {".i", "@cpp-output", nullptr, 0, 0},
    /* 49 */ {"@cpp-output", "%{!M:%{!MM:%{!E:compc -fpreprocessed %i %(compc_options) %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 0},
    /* 50 */ {".s", "@assembler", nullptr, 0, 0},
    /* 51 */ {"@assembler", "%{!M:%{!MM:%{!E:%{!S:as %(asm_debug) %(asm_options) %i %A }}}}", nullptr, 0, 0},
    /* 52 */ {".sx", "@assembler-with-cpp", nullptr, 0, 0},
    /* 53 */ {".S", "@assembler-with-cpp", nullptr, 0, 0},
    /* 54 */ {"@assembler-with-cpp", "%(trad_capable_cpp) -lang-asm %(cpp_options) -fno-directives-only      %{E|M|MM:%(cpp_debug_options)}      %{!M:%{!MM:%{!E:%{!S:-o %|.s |\n       as %(asm_debug) %(asm_options) %m.s %A }}}}", nullptr, 0, 0},
    /* 55 */ {".cc", "@c++", nullptr, 0, 0},
    /* 56 */ {".cp", "@c++", nullptr, 0, 0},
    /* 57 */ {".cxx", "@c++", nullptr, 0, 0},
    /* 58 */ {".cpp", "@c++", nullptr, 0, 0},
    /* 59 */ {".c++", "@c++", nullptr, 0, 0},
    /* 60 */ {".C", "@c++", nullptr, 0, 0},
    /* 61 */ {".CPP", "@c++", nullptr, 0, 0},
    /* 62 */ {".H", "@c++-header", nullptr, 0, 0},
    /* 63 */ {".hpp", "@c++-header", nullptr, 0, 0},
    /* 64 */ {".hp", "@c++-header", nullptr, 0, 0},
    /* 65 */ {".hxx", "@c++-header", nullptr, 0, 0},
    /* 66 */ {".h++", "@c++-header", nullptr, 0, 0},
    /* 67 */ {".HPP", "@c++-header", nullptr, 0, 0},
    /* 68 */ {".tcc", "@c++-header", nullptr, 0, 0},
    /* 69 */ {".hh", "@c++-header", nullptr, 0, 0},
    /* 70 */ {"@c++-header", "%{E|M|MM:compcxx -E %(cpp_options) %2 %(cpp_debug_options)}     %{!E:%{!M:%{!MM:       %{save-temps*|no-integrated-cpp:compcxx -E\t\t%(cpp_options) %2 -o %{save-temps*:%b.ii} %{!save-temps*:%g.ii} \n}      compcxx %{save-temps*|no-integrated-cpp:-fpreprocessed %{save-temps*:%b.ii} %{!save-temps*:%g.ii}}\t      %{!save-temps*:%{!no-integrated-cpp:%(cpp_unique_options)}}\t%(compc_options) %2\t%{!fsyntax-only:%{!fdump-ada-spec*:-o %g.s %{!o*:--output-pch=%i.gch}        %W{o*:--output-pch=%*}}%V}}}}", cpp_text, 0, 0},
    /* 71 */ {"@c++", "%{E|M|MM:compcxx -E %(cpp_options) %2 %(cpp_debug_options)}     %{!E:%{!M:%{!MM:       %{save-temps*|no-integrated-cpp:compcxx -E\t\t%(cpp_options) %2 -o %{save-temps*:%b.ii} %{!save-temps*:%g.ii} \n}      compcxx %{save-temps*|no-integrated-cpp:-fpreprocessed %{save-temps*:%b.ii} %{!save-temps*:%g.ii}}\t      %{!save-temps*:%{!no-integrated-cpp:%(cpp_unique_options)}}\t%(compc_options) %2       %{!fsyntax-only:%(invoke_as)}}}}", cpp_text, 0, 0},
    /* 72 */ {".ii", "@c++-cpp-output", nullptr, 0, 0},
    /* 73 */ {"@c++-cpp-output", "%{!M:%{!MM:%{!E:    compcxx -fpreprocessed %i %(compc_options) %2    %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 0},
    /* 74 */ {".d", "@d", nullptr, 1, 0},
    /* 75 */ {".D", "@d", nullptr, 1, 0},
    /* 76 */ {".dd", "@d", nullptr, 1, 0},
    /* 77 */ {".DD", "@d", nullptr, 1, 0},
    /* 78 */ {".di", "@d", nullptr, 1, 0},
    /* 79 */ {".DI", "@d", nullptr, 1, 0},
    // Beyond the base text: the dependency options reach compd as they reach
    // the C compiler (the default file is BASE.deps, so that it never names a
    // D source), and -M or -MM only write the rule: nothing is assembled.
    /* 80 */ {"@d", "%{!E:compd %i %(compc_options) %(compd) %I %{nostdinc*} %{+e*} %{I*} %{J*}    %{M} %{MM}"
                   " %{MD:-MD %{!o:%b.deps}%{o*:%.deps%*}} %{MMD:-MMD %{!o:%b.deps}%{o*:%.deps%*}} %{MF*} %{MG} %{MP} %{MQ*} %{MT*} %{!M:%{!MM:%{!MT:%{!MQ:%{MD|MMD:%{o*:-MQ %*}}}}}} %{M|MM:%W{o*}}"
                   " %{!M:%{!MM:%{!fsyntax-only:%(invoke_as)}}}}", nullptr, 1, 0},
    /* 81 */ {"@lto", "complto %(compc_options) %i %{!fsyntax-only:%(invoke_as)}", nullptr, 1, 0},
    /* 82 */ {".m", "@objective-c", nullptr, 0, 0},
    /* 83 */ {"@objective-c", "%{E|M|MM:compobjc -E %{traditional|traditional-cpp:-traditional-cpp}          %(cpp_options) %(cpp_debug_options)}      %{!E:%{!M:%{!MM:\t%{traditional|traditional-cpp:%eQOR Objective C no longer supports traditional compilation}\t%{save-temps*|no-integrated-cpp:compobjc -E %(cpp_options) -o %{save-temps*:%b.mi} %{!save-temps*:%g.mi} \n\t    compobjc -fpreprocessed %{save-temps*:%b.mi} %{!save-temps*:%g.mi} %(compc_options) %{print-objc-runtime-info} %{gen-decls}}\t%{!save-temps*:%{!no-integrated-cpp:\t    compobjc %(cpp_unique_options) %(compc_options) %{print-objc-runtime-info} %{gen-decls}}}        %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 0},
    /* 84 */ {"@objective-c-header", "%{E|M|MM:compobjc -E %{traditional|traditional-cpp:-traditional-cpp}          %(cpp_options) %(cpp_debug_options)}      %{!E:%{!M:%{!MM:\t%{traditional|traditional-cpp:%eQOR Objective C no longer supports traditional compilation}\t%{save-temps*|no-integrated-cpp:compobjc -E %(cpp_options) -o %{save-temps*:%b.mi} %{!save-temps*:%g.mi} \n\t    compobjc -fpreprocessed %b.mi %(compc_options) %{print-objc-runtime-info} %{gen-decls}                        -o %g.s %{!o*:--output-pch=%i.gch}                        %W{o*:--output-pch=%*}%V}\t%{!save-temps*:%{!no-integrated-cpp:\t    compobjc %(cpp_unique_options) %(compc_options) %{print-objc-runtime-info} %{gen-decls}                        -o %g.s %{!o*:--output-pch=%i.gch}                        %W{o*:--output-pch=%*}%V}}}}}", nullptr, 0, 0},
    /* 85 */ {".mi", "@objective-c-cpp-output", nullptr, 0, 0},
    /* 86 */ {"@objective-c-cpp-output", "%{!M:%{!MM:%{!E:compobjc -fpreprocessed %i %(compc_options) %{print-objc-runtime-info} %{gen-decls}\t\t\t     %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 0},
    /* 87 */ {"@objc-cpp-output", "%nobjc-cpp-output is deprecated; please use objective-c-cpp-output instead\n       %{!M:%{!MM:%{!E:compobjc -fpreprocessed %i %(compc_options) %{print-objc-runtime-info} %{gen-decls}\t\t\t     %{!fsyntax-only:%(invoke_as)}}}}", nullptr, 0, 0},
};
// The count is taken from the array itself, here where its bound is known, so it cannot drift from
// the rows; the cast only turns the size_t into an int. A lookup that runs from the last row
// starts at index 86. For ".cc" it meets row 55 (index 54, "@c++") before row 6 (index 5, "#C++"),
// so a count that was too small would hide the later rows and let the "#" rows win. The assertion
// below ties the count to the hand-written row numbers: adding or removing a row stops the build
// until the number 87 is changed too.
const int n_default_compilers = int(std::size(default_compilers));
static_assert(std::size(default_compilers) == 87);

namespace {
// This defines the array declared near the top: both unnamed namespaces are the same one within a
// source file, so rows 70 and 71 and the .cpp_spec field all point at this one text. The early
// declaration lets the compiler table take the address before the text appears, and an address is
// a constant, so the table needs no code at start-up. The text holds one conditional whose arms
// are tried in order, the last one, with no option name, being the default. With -mrvl it yields
// %(cpp_os_rvl), hence "-D__wii__ -DHW_RVL -ffunction-sections -fdata-sections". Each cpp_os_ name
// used here needs a row in extra_specs_1.
const char cpp_text[] = "%{posix: -D_POSIX_SOURCE} %{mgcn         : %(cpp_os_gcn)         ;   mpux|mvgc|mgcbios         : %(cpp_os_pux)         ;   mrvl         : %(cpp_os_rvl)         ;   mads         : %(cpp_os_ads)         ;   myellowknife : %(cpp_os_yellowknife) ;   mmvme        : %(cpp_os_mvme)        ;   msim         : %(cpp_os_sim)         ;   mcall-freebsd: %(cpp_os_freebsd)     ;   mcall-linux  : %(cpp_os_linux)       ;   mcall-netbsd : %(cpp_os_netbsd)      ;   mcall-openbsd: %(cpp_os_openbsd)     ;                : %(cpp_os_default)     }";
}  // namespace

// The static specs, in the order of their list, and the link command. The
// "%{!static:--eh-frame-hdr} " in front of link is added when the built-in
// list is installed, not here.
constexpr static_spec_values builtin_static_specs = {
    .asm_spec = "%(asm_cpu) %{,assembler|,assembler-with-cpp: %{mregnames} %{mno-regnames}} %{mrelocatable} %{mrelocatable-lib} %{fpic|fpie|fPIC|fPIE:-K PIC} %{memb|msdata=eabi: -memb}%{mlittle|mlittle-endian: -mlittle;mbig|mbig-endian: -mbig;mcall-aixdesc|mcall-freebsd|mcall-netbsd|mcall-openbsd|mcall-linux: -mbig;mcall-i960-old: -mlittle;: -mbig}",
    .asm_debug = "%{!g0:%{gstabs*:--gstabs}%{!gstabs*:%{g*:--gdwarf2}}} %{fdebug-prefix-map=*:--debug-prefix-map %*}",
    .asm_final_spec = "%{gsplit-dwarf: \n       objcopy --extract-dwo \t %{c:%{o*:%*}%{!o*:%b%O}}%{!c:%U%O} \t %{c:%{o*:%:replace-extension(%{o*:%*} .dwo)}%{!o*:%b.dwo}}%{!c:%b.dwo} \n       objcopy --strip-dwo \t %{c:%{o*:%*}%{!o*:%b%O}}%{!c:%U%O}     }",
    .asm_options = "%{-target-help:%:print-asm-header()} %a %Y %{c:%W{o*}%{!o*:-o %w%b%O}}%{!c:-o %d%w%u%O}",
    .invoke_as = "%{!fwpa:   %{fcompare-debug=*|fdump-final-insns=*:%:compare-debug-dump-opt()}   %{!S:-o %|.s |\n as %(asm_options) %m.s %A }  }",
    .cpp_spec = cpp_text,
    .cpp_options = "%(cpp_unique_options) %1 %{m*} %{std*&ansi&trigraphs} %{W*&pedantic*} %{w} %{f*} %{g*:%{!g0:%{g*} %{!fno-working-directory:-fworking-directory}}} %{O*} %{undef} %{save-temps*:-fpch-preprocess}",
    .cpp_debug_options = "%{d*}",
    .cpp_unique_options = "%{!Q:-quiet} %{nostdinc*} %{C} %{CC} %{v} %{I*&F*} %{P} %I %{MD:-MD %{!o:%b.d}%{o*:%.d%*}} %{MMD:-MMD %{!o:%b.d}%{o*:%.d%*}} %{M} %{MM} %{MF*} %{MG} %{MP} %{MQ*} %{MT*} %{!E:%{!M:%{!MM:%{!MT:%{!MQ:%{MD|MMD:%{o*:-MQ %*}}}}}}} %{remap} %{g3|gqdb3|gstabs3|gcoff3|gxcoff3|gvms3:-dD} %{!iplugindir*:%{fplugin*:%:find-plugindir()}} %{H} %C %{D*&U*&A*} %{i*} %Z %i %{fmudflap:-D_MUDFLAP -include mf-runtime.h} %{fmudflapth:-D_MUDFLAP -D_MUDFLAPTH -include mf-runtime.h} %{E|M|MM:%W{o*}}",
    .trad_capable_cpp = "compc -E %{traditional|traditional-cpp:-traditional-cpp}",
    // Beyond the base text: a console board's code-generation options, which
    // the spec cpp gives the direct compile, also reach the compiler proper
    // on the roads without it (-save-temps, -traditional-cpp,
    // -no-integrated-cpp, preprocessed inputs), so that they make the same
    // code. compd has them from the board option itself.
    .compc_spec = "%{G*} %(compc_cpu)%{mlittle|mlittle-endian: %(compc_endian_little);mbig|mbig-endian: %(compc_endian_big);mcall-aixdesc|mcall-freebsd|mcall-netbsd|mcall-openbsd|mcall-linux: %(compc_endian_big);mcall-i960-old: %(compc_endian_little);: %(compc_endian_default)}%{meabi: %{!mcall-*: -mcall-sysv }} %{!meabi: %{!mno-eabi:     %{mrelocatable: -meabi }     %{mcall-freebsd: -mno-eabi }     %{mcall-i960-old: -meabi }     %{mcall-linux: -mno-eabi }     %{mcall-netbsd: -mno-eabi }     %{mcall-openbsd: -mno-eabi }}} %{msdata: -msdata=default} %{mno-sdata: -msdata=none} %{!mbss-plt: %{!msecure-plt: %(compc_secure_plt_default)}} %{profile: -p}"
                  " %{save-temps*|traditional-cpp|no-integrated-cpp|,cpp-output|,c++-cpp-output|,objective-c-cpp-output|,objc-cpp-output:%{!,d:%{mgcn|mpux|mvgc|mgcbios|mrvl:-ffunction-sections -fdata-sections}}}",
    .compc_options = "%{pg:%{fomit-frame-pointer:%e-pg and -fomit-frame-pointer are incompatible}} %{!iplugindir*:%{fplugin*:%:find-plugindir()}} %1 %{!Q:-quiet} %{!dumpbase:-dumpbase %B} %{d*} %{m*} %{aux-info*} %{fcompare-debug-second:%:compare-debug-auxbase-opt(%b)}  %{!fcompare-debug-second:%{c|S:%{o*:-auxbase-strip %*}%{!o*:-auxbase %b}}}%{!c:%{!S:-auxbase %b}}  %{g*} %{O*} %{W*&pedantic*} %{w} %{std*&ansi&trigraphs} %{v:-version} %{pg:-p} %{p} %{f*} %{undef} %{Qn:-fno-ident} %{Qy:} %{-help:--help} %{-target-help:--target-help} %{-version:--version} %{-help=*:--help=%*} %{!fsyntax-only:%{S:%W{o*}%{!o*:-o %b.s}}} %{fsyntax-only:-o %j} %{-param*} %{fmudflap|fmudflapth:-fno-builtin -fno-merge-constants} %{coverage:-fprofile-arcs -ftest-coverage}",
    .compcxx_spec = "",
    .link_kiln_c_sequence_spec = "%G %L %G",
    .link_ssp_spec = "%{fstack-protector|fstack-protector-all:-lssp_nonshared -lssp}",
    .endfile_spec = "%{mgcn|mpux|mvgc|mgcbios|mrvl         : %(endfile_pux)         ;   mads         : %(endfile_ads)         ;   myellowknife : %(endfile_yellowknife) ;   mmvme        : %(endfile_mvme)        ;   msim         : %(endfile_sim)         ;   mcall-freebsd: %(endfile_freebsd)     ;   mcall-linux  : %(endfile_linux)       ;   mcall-netbsd : %(endfile_netbsd)      ;   mcall-openbsd: %(endfile_openbsd)     ;                : %(crtsavres_default) %(endfile_default)     }",
    // Beyond the base text: the D runtime-linking options. The board's D
    // runtime is a static library only.
    .link_spec = "%{h*} %{v:-V} %{!msdata=none:%{G*}} %{msdata=none:-G0} %{R*} %(link_shlib) %{!T*: %(link_start) } %(link_target) %(link_os)"
                 " %{static-libphobos:} %{shared-libphobos:%e-shared-libphobos is not supported: the board links the D runtime statically}",
    .lib_spec = "%{mgcn|mpux|mvgc|mgcbios|mrvl        : %(lib_pux)         ;   mads         : %(lib_ads)         ;   myellowknife : %(lib_yellowknife) ;   mmvme        : %(lib_mvme)        ;   msim         : %(lib_sim)         ;   mcall-freebsd: %(lib_freebsd)     ;   mcall-linux  : %(lib_linux)       ;   mcall-netbsd : %(lib_netbsd)      ;   mcall-openbsd: %(lib_openbsd)     ;                : %(lib_default)     }",
    .mfwrap_spec = " %{static: %{fmudflap|fmudflapth:  --wrap=malloc --wrap=free --wrap=calloc --wrap=realloc --wrap=mmap --wrap=mmap64 --wrap=munmap --wrap=alloca} %{fmudflapth: --wrap=pthread_create}} %{fmudflap|fmudflapth: --wrap=main}",
    .mflib_spec = "%{fmudflap|fmudflapth: -export-dynamic}",
    .link_qomp_spec = "",
    .libkiln_spec = "-lkiln",
    .startfile_spec = "%{mgcn         : %(startfile_gcn)         ;   mpux|mvgc|mgcbios         : %(startfile_pux)         ;   mrvl         : %(startfile_pux)         ;   mads         : %(startfile_ads)         ;   myellowknife : %(startfile_yellowknife) ;   mmvme        : %(startfile_mvme)        ;   msim         : %(startfile_sim)         ;   mcall-freebsd: %(startfile_freebsd)     ;   mcall-linux  : %(startfile_linux)       ;   mcall-netbsd : %(startfile_netbsd)      ;   mcall-openbsd: %(startfile_openbsd)     ;                : %(startfile_default)     }",
    .cross_compile = "1",
    .compiler_version = nullptr,  // set at start-up
    .multilib_select = nullptr,  // set at start-up
    .multilib_defaults = nullptr,  // set at start-up
    .multilib_extra = "",
    .multilib_matches = nullptr,  // set at start-up
    .multilib_exclusions = nullptr,  // set at start-up
    .multilib_options = "",
    .multilib_reuse = nullptr,  // set at start-up
    .linker_name_spec = "linkwrap",
    .linker_plugin_file_spec = "",
    .lto_wrapper_spec = "",
    .lto_kiln_spec = "",
    .link_libkiln_spec = "%D",
    .md_exec_prefix = "",
    .md_startfile_prefix = "",
    .md_startfile_prefix_1 = "",
    .startfile_prefix_spec = "",
    .sysroot_spec = "--sysroot=%R",
    .sysroot_suffix_spec = "",
    .sysroot_hdrs_suffix_spec = "",
    .self_spec = "",
    .link_command_spec = "%{!fsyntax-only:%{!c:%{!M:%{!MM:%{!E:%{!S:    %(linker) %{!fno-use-linker-plugin:%{flto|flto=*|fuse-linker-plugin:     -plugin %(linker_plugin_file)     -plugin-opt=%(lto_wrapper)     -plugin-opt=-fresolution=%u.res     %{!nostdlib:%{!nodefaultlibs:%:pass-through-libs(%(link_kiln_c_sequence))}}     }}%{flto|flto=*:%<fcompare-debug*}     %{flto} %{flto=*} %l %{pie:-pie} %{fuse-ld=*:-fuse-ld=%*}    %X %{o*} %{e*} %{N} %{n} %{r}    %{s} %{t} %{u*} %{z} %{Z} %{!nostdlib:%{!nostartfiles:%S}}    %{static:} %{L*} %(mfwrap) %(link_libkiln) %{!nostdlib:%{!nodefaultlibs:%{fsanitize=address:}     %{fsanitize=thread:}}} %o    %{fopenmp|ftree-parallelize-loops=*:%:include(libqomp.spec)%(link_qomp)}    %{fqor-tm:%:include(libitm.spec)%(link_itm)}    %(mflib)  %{fsplit-stack: --wrap=pthread_create}    %{fprofile-arcs|fprofile-generate*|coverage:-lkilncov} %{!nostdlib:%{!nodefaultlibs:%{fsanitize=address:%{static-libasan:-Bstatic} -lasan %{static-libasan:-Bdynamic}    %{static:%ecannot specify -static with -fsanitize=address}    %{fsanitize=thread:%e-fsanitize=address is incompatible with -fsanitize=thread}}    %{fsanitize=thread:%{static-libtsan:-Bstatic} -ltsan %{static-libtsan:-Bdynamic}    %{!pie:%{!shared:%e-fsanitize=thread linking must be done with -pie or -shared}}}}}     %{!nostdlib:%{!nodefaultlibs:%(link_ssp) %(link_kiln_c_sequence)}}    %{!nostdlib:%{!nostartfiles:%E}} %{T*} }}}}}}",
};

// The target's extra specs, in table order.
const extra_spec extra_specs_1[] = {
    {"cpp_default", ""},
    {"asm_cpu", "-m750cl"},
    {"asm_cpu_native", "%(asm_default)"},
    {"asm_default", "-mppc"},
    {"compc_cpu", ""},
    {"asm_cpu_power5", "-mpower5"},
    {"asm_cpu_power6", "-mpower6 -maltivec"},
    {"asm_cpu_power7", "-mpower7"},
    {"asm_cpu_power8", "-mpower8"},
    {"asm_cpu_476", "-m476"},
    {"crtsavres_default", ""},
    {"lib_pux", "--start-group -lsysglue -lc --end-group"},
    {"lib_ads", "--start-group -lads -lc --end-group"},
    {"lib_yellowknife", "--start-group -lyk -lc --end-group"},
    {"lib_mvme", "--start-group -lmvme -lc --end-group"},
    {"lib_sim", "--start-group -lsim -lc --end-group"},
    {"lib_freebsd", "\t\t\t\t\t\t\t  %{!shared:\t\t\t\t\t\t\t\t    %{!pg:\t\t\t\t\t\t\t\t      %{!pthread:-lc}\t\t\t\t\t\t\t      %{pthread:-lc_r}}\t\t\t\t\t\t\t    %{pg:\t\t\t\t\t\t\t\t      %{!pthread:-lc_p}\t\t\t\t\t\t\t      %{pthread:-lc_r_p}}\t\t\t\t\t\t  }"},
    {"lib_linux", "%{mnewlib: --start-group -llinux -lc --end-group } %{!mnewlib: %{pthread:-lpthread} %{shared:-lc} %{!shared: %{profile:-lc_p} %{!profile:-lc}}}"},
    {"lib_netbsd", "-lc"},
    {"lib_openbsd", "%{!shared:%{pthread:-lpthread%{p:_p}%{!p:%{pg:_p}}}} %{!shared:-lc%{p:_p}%{!p:%{pg:_p}}}"},
    {"lib_default", "--start-group -lsysglue -lc --end-group"},
    {"startfile_pux", "ecrti.o%s crtbegin.o%s crtmain.o%s"},
    {"startfile_ads", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_yellowknife", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_mvme", "ecrti.o%s crt0.o%s crtbegin.o%s"},
    {"startfile_sim", "ecrti.o%s sim-crt0.o%s crtbegin.o%s"},
    {"startfile_freebsd", "%{!shared:      %{pg:gcrt1.o%s} %{!pg:%{p:gcrt1.o%s} \t\t       %{!p:%{profile:gcrt1.o%s} \t\t\t %{!profile:crt1.o%s}}}}    crti.o%s %{!shared:crtbegin.o%s} %{shared:crtbeginS.o%s}"},
    {"startfile_linux", "%{!shared: %{pg|p|profile:gcrt1.o%s;pie:Scrt1.o%s;:crt1.o%s}} %{mnewlib:ecrti.o%s;:crti.o%s} %{static:crtbeginT.o%s;shared|pie:crtbeginS.o%s;:crtbegin.o%s}"},
    {"startfile_netbsd", "ncrti.o%s crt0.o%s %{!shared:crtbegin.o%s} %{shared:crtbeginS.o%s}"},
    {"startfile_openbsd", "%{!shared: %{pg:gcrt0.o%s} %{!pg:%{p:gcrt0.o%s} %{!p:crt0.o%s}}} %{!shared:crtbegin.o%s} %{shared:crtbeginS.o%s}"},
    {"startfile_default", "crt0.o%s ecrti.o%s crtbegin.o%s"},
    {"endfile_pux", "crtend.o%s ecrtn.o%s"},
    {"endfile_ads", "crtend.o%s ecrtn.o%s"},
    {"endfile_yellowknife", "crtend.o%s ecrtn.o%s"},
    {"endfile_mvme", "crtend.o%s ecrtn.o%s"},
    {"endfile_sim", "crtend.o%s ecrtn.o%s"},
    {"endfile_freebsd", "%{!shared:crtend.o%s} %{shared:crtendS.o%s} crtn.o%s"},
    {"endfile_linux", "%{shared|pie:crtendS.o%s;:crtend.o%s} %{mnewlib:ecrtn.o%s;:crtn.o%s}"},
    {"endfile_netbsd", "%{!shared:crtend.o%s} %{shared:crtendS.o%s} ncrtn.o%s"},
    {"endfile_openbsd", "%{!shared:crtend.o%s} %{shared:crtendS.o%s}"},
    {"endfile_default", "crtend.o%s ecrtn.o%s"},
    {"link_shlib", "%{!mshlib: %{!shared: %{!symbolic: -dn -Bstatic}}} %{static: } %{shared:-G -dy -z text } %{symbolic:-Bsymbolic -G -dy -z text }"},
    {"link_target", "%{mlittle|mlittle-endian: --oformat elf32-powerpcle;mbig|mbig-endian:;mcall-aixdesc|mcall-freebsd|mcall-netbsd|mcall-openbsd|mcall-linux:;mcall-i960-old: --oformat elf32-powerpcle;:}"},
    {"link_start", "%{mgcn|mpux         : %(link_start_pux)         ;   mvgc         : %(link_start_vgc)         ;   mgcbios         : %(link_start_gcb)         ;   mrvl         : %(link_start_rvl)         ;   mads         : %(link_start_ads)         ;   myellowknife : %(link_start_yellowknife) ;   mmvme        : %(link_start_mvme)        ;   msim         : %(link_start_sim)         ;   mcall-freebsd: %(link_start_freebsd)     ;   mcall-linux  : %(link_start_linux)       ;   mcall-netbsd : %(link_start_netbsd)      ;   mcall-openbsd: %(link_start_openbsd)     ;                : %(link_start_default)     }"},
    {"link_start_vgc", "-T vgcpux.ld%s"},
    {"link_start_gcb", "-T gcbpux.ld%s"},
    {"link_start_rvl", "-T rvl.ld%s"},
    {"link_start_ads", "-T ads.ld%s"},
    {"link_start_pux", "-T pux.ld%s"},
    {"link_start_yellowknife", "-T yellowknife.ld%s"},
    {"link_start_mvme", "-Ttext 0x40000"},
    {"link_start_sim", ""},
    {"link_start_freebsd", ""},
    {"link_start_linux", ""},
    {"link_start_netbsd", ""},
    {"link_start_openbsd", "-Ttext 0x400074"},
    {"link_start_default", ""},
    {"link_os", "%{mgcn|mpux|mvgc|mgcbios|mrvl         : %(link_os_pux)         ;   mads         : %(link_os_ads)         ;   myellowknife : %(link_os_yellowknife) ;   mmvme        : %(link_os_mvme)        ;   msim         : %(link_os_sim)         ;   mcall-freebsd: %(link_os_freebsd)     ;   mcall-linux  : %(link_os_linux)       ;   mcall-netbsd : %(link_os_netbsd)      ;   mcall-openbsd: %(link_os_openbsd)     ;                : %(link_os_default)     }"},
    {"link_os_pux", "--gc-sections"},
    {"link_os_ads", ""},
    {"link_os_yellowknife", ""},
    {"link_os_mvme", ""},
    {"link_os_sim", "-m elf32ppcsim"},
    {"link_os_freebsd", "  %{p:%nconsider using '-pg' instead of '-p' with qprof(1)}   %{v:-V}   %{assert*} %{R*} %{rpath*} %{defsym*}   %{shared:-Bshareable %{h*} %{soname*}}   %{!shared:     %{!static:       %{rdynamic: -export-dynamic}       -dynamic-linker %(fbsd_dynamic_linker) }     %{static:-Bstatic}}   %{symbolic:-Bsymbolic}"},
    {"link_os_linux", "-m elf32ppclinux %{!shared: %{!static:   %{rdynamic:-export-dynamic}   -dynamic-linker %{muclibc:/lib/ld-uClibc.so.0;:/lib/ld.so.1}}}"},
    {"link_os_netbsd", "%{!shared: %{!static:   %{rdynamic:-export-dynamic}   -dynamic-linker /usr/libexec/ld.elf_so}}"},
    {"link_os_openbsd", ""},
    {"link_os_default", ""},
    {"compc_endian_big", ""},
    {"compc_endian_little", "%{!mstrict-align: %{!mno-strict-align:     %{!mcall-i960-old: \t-mstrict-align     } }}"},
    {"compc_endian_default", "%(compc_endian_big)"},
    {"compc_secure_plt_default", ""},
    {"cpp_os_gcn", "-D__gamecube__ -ffunction-sections -fdata-sections"},
    {"cpp_os_pux", "-D__gamecube__ -DHW_DOL -ffunction-sections -fdata-sections"},
    {"cpp_os_rvl", "-D__wii__ -DHW_RVL -ffunction-sections -fdata-sections"},
    {"cpp_os_ads", ""},
    {"cpp_os_yellowknife", ""},
    {"cpp_os_mvme", ""},
    {"cpp_os_sim", ""},
    {"cpp_os_freebsd", "  -D__PPC__ -D__ppc__ -D__PowerPC__ -D__powerpc__   -Acpu=powerpc -Amachine=powerpc"},
    {"cpp_os_linux", "-D__unix__ -D__qor_linux__ -D__linux__ %{!undef:\t\t\t\t\t\t\t    %{!ansi:\t\t\t\t\t\t\t      %{!std=*:-Dunix -D__unix -Dlinux -D__linux}\t\t\t      %{std=qor*:-Dunix -D__unix -Dlinux -D__linux}}}\t\t  -Asystem=linux -Asystem=unix -Asystem=posix %{pthread:-D_REENTRANT}"},
    {"cpp_os_netbsd", "-D__powerpc__ -D__NetBSD__ -D__KPRINTF_ATTRIBUTE__"},
    {"cpp_os_openbsd", "%{posix:-D_POSIX_SOURCE} %{pthread:-D_POSIX_THREADS}"},
    {"cpp_os_default", ""},
    {"fbsd_dynamic_linker", "/usr/libexec/ld-elf.so.1"},
};

// Specs the driver applies to its own options, so that later specs see the adjusted set. The first
// turns a bare -fdump-final-insns into -fdump-final-insns=. and deletes the bare form, because
// invoke_as tests only for the form with "=". The second lets -mfpu=none remove every -mfpu=
// option, itself included, and both float-width options. The two about -pthread make it visible to
// conditions such as %{pthread:-lpthread} in lib_linux and %{pthread:-D_REENTRANT} in
// cpp_os_linux, so that OpenMP code gets the thread library without the user naming it. No null
// entry ends the array, so a loop over it needs the element count.
const char *const driver_self_specs[] = {
    "%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns",
    "%{mfpu=none: %<mfpu=*  \t%<msingle-float %<mdouble-float}",
    "",
    "%{fopenmp|ftree-parallelize-loops=*: -pthread}",
    "%{fqor-tm: -pthread}",
};

// Each row pairs the name of a configured default with the spec that turns its value, put in place
// of %(VALUE), into an option. The "!" conditions make the default yield to the user: for "float"
// with the value "hard" the result is -mhard-float, but nothing when -msoft-float or -mhard-float
// was given. The "tune" rows also give way to -mcpu=, so that a processor chosen by the user is
// not paired with the configured tuning. For that reason they stand before the "cpu" rows: where
// rows take effect in turn, a default -mcpu= added first would suppress the default tuning. The
// "_32" and "_64" rows differ only in testing -m64, so at most one of a pair applies.
const option_default_spec option_default_specs[] = {
    {"tune", "%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}"},
    {"tune_32", "%{!m64:%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}}"},
    {"tune_64", "%{m64:%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}}"},
    {"cpu", "%{!mcpu=*:-mcpu=%(VALUE)}"},
    {"cpu_32", "%{!m64:%{!mcpu=*:-mcpu=%(VALUE)}}"},
    {"cpu_64", "%{m64:%{!mcpu=*:-mcpu=%(VALUE)}}"},
    {"float", "%{!msoft-float:%{!mhard-float:-m%(VALUE)-float}}"},
};

// The defaults this build was configured with, as name and value; a name has to match a row of
// option_default_specs to have a spec. Only "cpu" is set, so the value reaches
// "%{!mcpu=*:-mcpu=%(VALUE)}": without an -mcpu= option the command line gains -mcpu= followed by
// KILN_DEFAULT_CPU, and with one it stays as the user wrote it. The other six names have no value
// here. The assembler's processor does not follow this entry: asm_cpu in extra_specs_1 is the
// fixed text "-m750cl" and has to be changed separately.
const configure_default_option configure_default_options[] = {
    {"cpu", KILN_DEFAULT_CPU},
};

// The configured multilib description: only the top directory.
const std::vector<const char *> multilib_raw = {". ;"};
// Holds the option spellings that count as equal when a library directory is chosen. The list is
// empty because the only entry of multilib_raw, ". ;", names no option after its directory, so
// there is nothing for another spelling to match. A new directory selected by an option with
// several spellings, such as mlittle and mlittle-endian in the specs above, would need entries
// here.
const std::vector<const char *> multilib_matches_raw = {};
// Option combinations for which no library directory is built. With the top directory alone there
// are no combinations to rule out.
const std::vector<const char *> multilib_exclusions_raw = {};
// Option combinations that borrow the directory built for another combination. It is empty for the
// same reason: the top directory already serves every set of options.
const std::vector<const char *> multilib_reuse_raw = {};
// Options taken as in force when the user gives none, written without the leading dash as in the
// spec conditions. They agree with the specs above: the last arm of asm_spec passes -mbig when no
// endian or -mcall- arm matches, compc_endian_default refers to the big-endian spec, and
// compc_spec adds -mcall-sysv for -meabi without an -mcall- option. Changing the default byte
// order therefore means changing those places and this list together. While multilib_raw has only
// the top directory the list cannot alter which directory is chosen; it starts to matter once an
// entry there names one of these options.
const std::vector<const char *> multilib_defaults_raw = {"mbig", "mcall-sysv"};
