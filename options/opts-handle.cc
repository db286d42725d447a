/*
 * Applies decoded records to the option variables and reports the errors that decoding left in
 * them. read_cmdline_option deals with warnings, unknown options and error bits first, and passes
 * a clean record to handle_option, which stores the value through set_option and then runs the
 * handlers whose class matches. opts_set is a second kiln_options with the same layout, in which a
 * member is marked once its option has been given. The generate functions build records for
 * options that were not typed, in the form the decoder gives them.
 */
#include "options/opts-handle.h"

#include <cstring>
#include <string>

#include "diagnostics/diagnostic.h"
#include "options/opts-suggest.h"
#include "options/opts.h"

namespace {

// The texts of an enumeration in table order, driver-only ones included.
std::string valid_arguments(const cl_enum_descriptor &e) {
  std::string list;
  for (const cl_enum_arg *arg = e.values; arg->arg_text; ++arg) {
    if (!list.empty())
      list += ' ';
    list += arg->arg_text;
  }
  return list;
}

// Reports the first error bit of a decoded row option; false when none of
// them is set.
bool report_decoding_error(const cl_decoded_option *decoded, unsigned location,
                           unsigned lang_mask) {
  // The index must be a row. OPTION_UNKNOWN, which is what BAD_NEGATIVE_FORM comes with, is dealt
  // with by the caller before this point, as is OPTION_IGNORE.
  const cl_option &option = cl_options[decoded->option_index];
  int errors = decoded->error_bits;
  if (errors & BAD_DISABLED) {
    error_at(location, "command line option %qs is not supported by this configuration",
             decoded->typed_text);
  } else if (errors & BAD_MISSING_ARGUMENT) {
    error_at(location,
             option.missing_arg_message ? option.missing_arg_message : "missing argument to %qs",
             decoded->typed_text);
  } else if (errors & BAD_UNSIGNED) {
    error_at(location, "argument to %qs should be a non-negative integer", option.spelling);
  } else if (errors & BAD_ENUM_VALUE) {
    const cl_enum_descriptor &e = cl_enums[option.enum_index];
    std::string suggestion = suggest_enum_argument(e, decoded->argument, lang_mask);
    if (e.unknown_message && suggestion.empty()) {
      error_at(location, e.unknown_message, decoded->argument);
    } else if (e.unknown_message) {
      // The descriptor's message has one %qs for the argument; the added text brings a second for
      // the suggestion, hence the two arguments below.
      std::string format = std::string(e.unknown_message) + "; did you mean %qs?";
      error_at(location, format.c_str(), decoded->argument, suggestion.c_str());
    } else if (suggestion.empty()) {
      error_at(location, "unrecognized argument in option %qs", decoded->typed_text);
    } else {
      error_at(location, "unrecognized argument in option %qs; did you mean %qs?",
               decoded->typed_text, (option.spelling + suggestion).c_str());
    }
    // Follows all four forms of the enumeration error.
    inform(location, "valid arguments to %qs are: %s", option.spelling, valid_arguments(e).c_str());
  } else {
    return false;
  }
  return true;
}

}  // namespace

void read_cmdline_option(kiln_options *opts, kiln_options *opts_set,
                         const cl_decoded_option *decoded, unsigned location, unsigned lang_mask,
                         const cl_option_handlers *handlers, diagnostic_context *dc) {
  // Comes before the tests below, so the warning is also given for ignored options and for those
  // that end in an error.
  if (decoded->use_warning)
    warning_at(location, 0, decoded->use_warning, decoded->typed_text);

  if (decoded->option_index == OPTION_UNKNOWN) {
    // The handler decides: true asks for the error here, false means that nothing more is
    // reported.
    if (handlers->on_unknown(decoded))
      error_at(location, "unrecognized command line option %qs", decoded->argument);
    return;
  }
  if (decoded->option_index == OPTION_IGNORE)
    return;
  // Input files and the program name are the caller's to record.
  kiln_assert(decoded->option_index < cl_options_count);

  // Other errors come before the language, so an option that lacks its argument and is of the
  // wrong language is reported for the missing argument.
  if (report_decoding_error(decoded, location, lang_mask))
    return;
  if (decoded->error_bits & BAD_LANGUAGE) {
    handlers->on_wrong_language(decoded, lang_mask, handlers);
    return;
  }
  kiln_assert(decoded->error_bits == 0);

  if (!handle_option(opts, opts_set, decoded, lang_mask, DIAG_UNSPECIFIED, location, handlers,
                     false, dc))
    error_at(location, "unrecognized command line option %qs", decoded->typed_text);
}

// The variable is stored before the handlers run, so they see the new value. The first handler to
// return false ends the loop, and the stored value stays in place.
bool handle_option(kiln_options *opts, kiln_options *opts_set, const cl_decoded_option *decoded,
                   unsigned lang_mask, int kind, unsigned location,
                   const cl_option_handlers *handlers, bool generated_p, diagnostic_context *dc) {
  unsigned opt_index = decoded->option_index;
  const cl_option &option = cl_options[opt_index];
  // For a generated option set_option gets no opts_set, so the member is not marked as given by
  // the user; the handlers still receive the real opts_set.
  if (option_flag_var(opt_index, opts))
    set_option(opts, generated_p ? nullptr : opts_set, opt_index, decoded->numeric_value,
               decoded->argument, kind, location, dc);
  for (size_t i = 0; i < handlers->handler_count; ++i) {
    const cl_option_handler_func &entry = handlers->handler_entries[i];
    if ((entry.class_mask & option.flag_bits) &&
        !entry.handle(opts, opts_set, decoded, lang_mask, kind, location, handlers, dc))
      return false;
  }
  return true;
}

namespace {

void set_integer(void *member, bool wide, int64_t value) {
  if (wide)
    *static_cast<uint64_t *>(member) = uint64_t(value);
  else
    *static_cast<int *>(member) = int(value);
}

// With mask 4, bits 3 become 7 when setting, and bits 7 become 3 when clearing; bits outside the
// mask are kept.
void change_mask(void *member, bool wide, int64_t mask, bool set) {
  if (wide) {
    uint64_t &bits = *static_cast<uint64_t *>(member);
    bits = set ? bits | uint64_t(mask) : bits & ~uint64_t(mask);
  } else {
    int &bits = *static_cast<int *>(member);
    bits = set ? bits | int(mask) : bits & ~int(mask);
  }
}

}  // namespace

// The row's variable_kind decides how `value` and `arg` are used: strings take `arg`, the other
// kinds take `value`. A null opts_set leaves out the marking.
void set_option(kiln_options *opts, kiln_options *opts_set, unsigned opt_index, int64_t value,
                const char *arg, int kind, unsigned location, diagnostic_context *dc) {
  const cl_option &option = cl_options[opt_index];
  void *member = option_flag_var(opt_index, opts);
  void *set_member = opts_set ? option_flag_var(opt_index, opts_set) : nullptr;
  // A row without a member also skips the diagnostic classification at the end.
  if (!member)
    return;
  bool wide = option.wide_variable;
  switch (option.variable_kind) {
    case VAR_FLAG:
      set_integer(member, wide, value);
      if (set_member)
        set_integer(set_member, wide, 1);
      break;
    case VAR_EQUALS:
      // The negative form stores 0, or 1 if the positive value is itself 0. For variable_value 2
      // the two forms give 2 and 0; for variable_value 0 they give 0 and 1.
      set_integer(member, wide, value ? option.variable_value : option.variable_value == 0 ? 1 : 0);
      if (set_member)
        *static_cast<int *>(set_member) = 1;
      break;
    case VAR_CLEAR_MASK:
      // The sense is reversed: value 1 clears the bits and value 0 sets them.
      change_mask(member, wide, option.variable_value, value == 0);
      if (set_member)
        change_mask(set_member, wide, option.variable_value, true);
      break;
    case VAR_SET_MASK:
      change_mask(member, wide, option.variable_value, value != 0);
      // Marks just this row's bits, so options that share a member are tracked separately, and it
      // does so for the negative form too.
      if (set_member)
        change_mask(set_member, wide, option.variable_value, true);
      break;
    case VAR_STRING:
      *static_cast<const char **>(member) = arg;
      // A non-null pointer is the mark here, which works even when the argument itself is null.
      if (set_member)
        *static_cast<const char **>(set_member) = "";
      break;
    case VAR_ENUM: {
      const cl_enum_descriptor &e = cl_enums[option.enum_index];
      // Goes through the descriptor because the member's width depends on the enumeration.
      e.set_value(member, int(value));
      if (set_member)
        e.set_value(set_member, 1);
      break;
    }
  }
  if (kind != DIAG_UNSPECIFIED)
    diagnostic_classify_diagnostic(dc, int(opt_index), diagnostic_t(kind), location);
}

// Works for opts and opts_set alike, as both have the same layout. The caller must cast the result
// to the type that the row's kind and wide_variable call for.
void *option_flag_var(unsigned opt_index, kiln_options *opts) {
  const cl_option &option = cl_options[opt_index];
  if (option.variable_offset == NO_VARIABLE)
    return nullptr;
  return reinterpret_cast<char *>(opts) + option.variable_offset;
}

// The language is the one thing checked: the value is taken as given, and an enumerated or numeric
// argument is not compared with it. `arg` is kept by pointer.
void generate_option(unsigned opt_index, const char *arg, int64_t value, unsigned lang_mask,
                     cl_decoded_option *decoded) {
  *decoded = {};
  decoded->option_index = opt_index;
  decoded->argument = arg;
  decoded->numeric_value = value;
  decoded->error_bits =
      option_ok_for_language(&cl_options[opt_index], lang_mask) ? 0 : BAD_LANGUAGE;
  generate_canonical_option(opt_index, arg, value, decoded);
  // Nothing was typed, so the canonical form stands in for it: "-Wall" with value 0 reads
  // "-Wno-all". One argument at most gives one or two elements.
  switch (decoded->canonical_form_count) {
    case 1:
      decoded->typed_text = decoded->canonical_form[0];
      break;
    case 2:
      decoded->typed_text =
          opts_obstack.concat({decoded->canonical_form[0], " ", decoded->canonical_form[1]});
      break;
    default:
      kiln_unreachable();
  }
}

// Gives the same record as the decoder makes for an input file, and keeps `file` by pointer.
void generate_option_input_file(const char *file, cl_decoded_option *decoded) {
  *decoded = {};
  decoded->option_index = OPTION_INPUT_FILE;
  decoded->argument = file;
  decoded->typed_text = file;
  decoded->canonical_form[0] = file;
  decoded->canonical_form_count = 1;
  decoded->numeric_value = 1;
}
