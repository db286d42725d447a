// Decoding: turning argument vectors into `cl_decoded_option` records, one per
// option or input file, against the option table. Decoding never reports
// anything; problems become error bits that handling reports when it reads
// the record. After decoding, pruning drops every option that a later option
// of its cancellation ring overrides.
#pragma once

#include <cstdint>
#include <vector>

#include "host/string-store.h"
#include "options/options.h"

// Error bits of a decoded record.
constexpr int BAD_DISABLED = 0x01;
constexpr int BAD_MISSING_ARGUMENT = 0x02;
constexpr int BAD_LANGUAGE = 0x04;
constexpr int BAD_UNSIGNED = 0x08;
constexpr int BAD_ENUM_VALUE = 0x10;
constexpr int BAD_NEGATIVE_FORM = 0x20;

struct cl_decoded_option {
  unsigned option_index;    // a row or a special index
  const char *use_warning;  // to give when the option is handled
  // The argument; the whole element for OPTION_UNKNOWN, OPTION_PROGRAM_NAME
  // and OPTION_INPUT_FILE.
  const char *argument;
  const char *typed_text;  // the elements used, joined by single spaces
  const char *canonical_form[4];
  unsigned canonical_form_count;
  int64_t numeric_value;  // 1 positive, 0 negative, or the argument's value
  int error_bits;
};

// Texts that decoding and handling build; they live until the process ends.
// The store stays process-wide, unlike the run's option variables: the
// decoder, the option handlers and, in the driver, the language driver, the
// multilib code and the spec evaluator all save into it, most of them from
// functions that are given no run, and what they save (decoded records,
// switch arguments, option values) is kept by pointer for as long as the
// process runs. A store of the run's would have to be passed to every one
// of them. It holds no setting a later run reads; a process that runs the
// driver's code many times (a fuzz target) empties it with clear().
extern host::string_store opts_obstack;

// The row for `input` (an argument without its first "-"), or OPTION_UNKNOWN.
unsigned find_opt(const char *input, unsigned lang_mask);

// The value of an all-digits text (0 for the empty text), else -1.
int64_t integral_argument(const char *arg);

bool option_ok_for_language(const cl_option *option, unsigned lang_mask);
bool enum_arg_ok_for_language(const cl_enum_arg *enum_arg, unsigned lang_mask);
bool enum_arg_to_value(const cl_enum_arg *enum_args, const char *arg, int *value,
                       unsigned lang_mask);
// True with a canonical text; false with the first usable text of the value
// (or null when there is none).
bool enum_value_to_arg(const cl_enum_arg *enum_args, const char **argp, int value,
                       unsigned lang_mask);

// Fills the canonical form of row `opt_index` with `arg` and `value`.
void generate_canonical_option(unsigned opt_index, const char *arg, int64_t value,
                               cl_decoded_option *decoded);

// Decodes the option that starts at argv[0] (argv ends with a null element);
// returns the number of elements used, 1 to 4.
unsigned decode_cmdline_option(const char *const *argv, unsigned lang_mask,
                               cl_decoded_option *decoded);

// Decodes a whole command line (argv[0] is the program name), then prunes it.
std::vector<cl_decoded_option> decode_cmdline_options_to_array(unsigned argc,
                                                               const char *const *argv,
                                                               unsigned lang_mask);

// Whether the walk along `negation_next` from `next_opt_idx` reaches
// `opt_idx` before it returns to `orig_next_opt_idx`.
bool cancel_option(unsigned opt_idx, unsigned next_opt_idx, unsigned orig_next_opt_idx);

// Removes every record that a later record cancels, keeping the order.
void prune_options(std::vector<cl_decoded_option> &decoded);
