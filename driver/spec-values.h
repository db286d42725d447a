// The texts of the static specs, which the whole driver reads directly:
// the spec language, the search lists, the multilib choice and the queries.
// The built-in values are in builtin-specs.cc; a run's texts are the `vars`
// of its spec_set (specs.h), which names them as specs.
#pragma once

// The texts of the static specs, one member per spec, in the order of the
// list (the member names are the variables' names, so the spec "asm" is
// `asm_spec` and "version" is `compiler_version`), and the link command.
// Null means not set yet: version and the multilib specs are set at
// start-up.
struct static_spec_values {
  const char *asm_spec;
  const char *asm_debug;
  const char *asm_final_spec;
  const char *asm_options;
  const char *invoke_as;
  const char *cpp_spec;
  const char *cpp_options;
  const char *cpp_debug_options;
  const char *cpp_unique_options;
  const char *trad_capable_cpp;
  const char *compc_spec;
  const char *compc_options;
  const char *compcxx_spec;
  const char *link_kiln_c_sequence_spec;
  const char *link_ssp_spec;
  const char *endfile_spec;
  const char *link_spec;
  const char *lib_spec;
  const char *mfwrap_spec;
  const char *mflib_spec;
  const char *link_qomp_spec;
  const char *libkiln_spec;
  const char *startfile_spec;
  const char *cross_compile;
  const char *compiler_version;
  const char *multilib_select;
  const char *multilib_defaults;
  const char *multilib_extra;
  const char *multilib_matches;
  const char *multilib_exclusions;
  const char *multilib_options;
  const char *multilib_reuse;
  const char *linker_name_spec;
  const char *linker_plugin_file_spec;
  const char *lto_wrapper_spec;
  const char *lto_kiln_spec;
  const char *link_libkiln_spec;
  const char *md_exec_prefix;
  const char *md_startfile_prefix;
  const char *md_startfile_prefix_1;
  const char *startfile_prefix_spec;
  const char *sysroot_spec;
  const char *sysroot_suffix_spec;
  const char *sysroot_hdrs_suffix_spec;
  const char *self_spec;
  // Not a named spec: specs files set it under the name "link_command".
  const char *link_command_spec;
};
