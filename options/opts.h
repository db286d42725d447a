// Option state: `kiln_options`, the structure of every option variable that a
// row of the option table can set, its initial values, and the handlers for
// common and target options as the driver reaches them. A run holds its own
// pair: the current values and which were given explicitly (non-zero once
// given); the driver's run context owns them.
#pragma once

#include <cstdint>

#include "options/opts-handle.h"

// Members are named opt_ and the option's spelling without its leading dashes,
// other punctuation written as "_". Rows name their member by offset
// (`variable_offset`); the build checks each member's type against the rows.
struct kiln_options {
  int opt_help;
  int opt_no_sysroot_suffix;
  int opt_E;
  int opt_fcompare_debug_second;
  const char *opt_fcompare_debug;
  int opt_fwpa;
  int opt_gsplit_dwarf;
  const char *opt_o;
  int opt_pass_exit_codes;
  int opt_pipe;
  const char *opt_print_file_name;
  int opt_print_multi_directory;
  int opt_print_multi_lib;
  int opt_print_multi_os_directory;
  int opt_print_multiarch;
  const char *opt_print_prog_name;
  int opt_print_search_dirs;
  int opt_print_sysroot;
  int opt_print_sysroot_headers_suffix;
  int opt_time;
  int opt_undef;
  int opt_v;
  const char *opt_wrapper;
  uint64_t opt_target_flags;  // the 64-bit target flag rows, a bit each
};

extern const kiln_options global_options_init;

// Resets both structures: the values to their initial ones, nothing given.
void init_options_struct(kiln_options *opts, kiln_options *opts_set);

// The common handler: in the driver it only sees rows that are both driver
// and common options, whose member assignment is all there is to do.
bool common_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc);

// The target handler; no row is both a driver and a target option, so the
// driver never reaches it with a real option.
bool target_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc);
