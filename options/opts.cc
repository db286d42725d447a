#include "options/opts.h"

#include "diagnostics/diagnostic.h"
#include "options/options.h"

const kiln_options global_options_init{};

void init_options_struct(kiln_options *opts, kiln_options *opts_set) {
  *opts = global_options_init;
  *opts_set = kiln_options{};
}

bool common_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc) {
  kiln_assert(decoded->canonical_form_count <= 2);
  switch (decoded->option_index) {
    case OPT__help:
    case OPT__help_eq:
    case OPT__target_help:
    case OPT__version:
      // The driver's own handler records help and version requests; the
      // listings themselves come from the programs the driver runs.
      break;
    default:
      // Every other row that reaches here is stored by its member alone.
      kiln_assert(option_flag_var(decoded->option_index, opts));
      break;
  }
  return true;
}

bool target_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc) {
  kiln_assert(dc == global_dc);
  kiln_assert(kind == DIAG_UNSPECIFIED);
  // Target options belong to the compilers proper: the driver keeps them as
  // switches and passes them on, so it accepts them here unchanged.
  return true;
}
