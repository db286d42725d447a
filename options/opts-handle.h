// Handling: reading one decoded option at a time, in command-line order. It
// reports the problems that decoding recorded, hands options of other
// programs to the wrong-language callback, stores the option's value into its
// member of kiln_options, and calls the handlers that the driver installs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "options/opts-decode.h"

struct kiln_options;
struct diagnostic_context;

// One handler: called for options whose flag bits share a bit with
// `class_mask`; returns whether it accepted the option.
struct cl_option_handler_func {
  bool (*handle)(kiln_options *opts, kiln_options *opts_set, const cl_decoded_option *decoded,
                 unsigned lang_mask, int kind, unsigned location,
                 const struct cl_option_handlers *handlers, diagnostic_context *dc);
  unsigned class_mask;
};

struct cl_option_handlers {
  // Called for an unknown option; returns whether to report it as an error.
  bool (*on_unknown)(const cl_decoded_option *decoded);
  // Called for an option that belongs to other languages than `lang_mask`;
  // given these handlers, it reaches what the caller keeps beside them.
  void (*on_wrong_language)(const cl_decoded_option *decoded, unsigned lang_mask,
                            const cl_option_handlers *handlers);
  size_t handler_count;
  cl_option_handler_func handler_entries[3];
};

// Reports or handles one decoded option.
void read_cmdline_option(kiln_options *opts, kiln_options *opts_set,
                         const cl_decoded_option *decoded, unsigned location, unsigned lang_mask,
                         const cl_option_handlers *handlers, diagnostic_context *dc);

// Stores the option's value and runs the handlers of its classes; true when
// every handler accepted it. A generated option is not marked as given.
bool handle_option(kiln_options *opts, kiln_options *opts_set, const cl_decoded_option *decoded,
                   unsigned lang_mask, int kind, unsigned location,
                   const cl_option_handlers *handlers, bool generated_p, diagnostic_context *dc);

// Stores `value` (or `arg`) into the member of row `opt_index`.
void set_option(kiln_options *opts, kiln_options *opts_set, unsigned opt_index, int64_t value,
                const char *arg, int kind, unsigned location, diagnostic_context *dc);

// The address of the member of row `opt_index` in `opts`, or null.
void *option_flag_var(unsigned opt_index, kiln_options *opts);

// A decoded record built as if the option had been typed.
void generate_option(unsigned opt_index, const char *arg, int64_t value, unsigned lang_mask,
                     cl_decoded_option *decoded);
void generate_option_input_file(const char *file, cl_decoded_option *decoded);
