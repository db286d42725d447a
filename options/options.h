// The option table: one constant row (`cl_option`) for every spelling that
// any program of the toolchain accepts, sorted by spelling. An option is
// known by its row index; indices from OPTION_NONE on are special. The rows
// are declared in options/options.tbl, one record per option, and turned
// into constant data by the build (optgen), which also derives the lookup
// columns, the language names and every count.
#pragma once

#include <cstddef>
#include <cstdint>

// Generated: cl_options_count, cl_lang_count, LANG_ALL (a bit for each
// language), cl_enums_count and enum opt_code, one OPT_ name per row.
#include "options-enum.h"

// Language bits of `flag_bits`: bit i is language i of `lang_names`.
extern const char *const lang_names[cl_lang_count + 1];

// Class and argument-style bits of `flag_bits`, above the language bits (the
// generated table checks that optgen writes the same bits). Bits 16, 24 and
// 26 to 31, and the language bits beyond cl_lang_count, are set in no row.
constexpr uint32_t CLASS_WARNING = 0x20000;
constexpr uint32_t CLASS_OPTIMIZATION = 0x40000;
constexpr uint32_t CLASS_DRIVER = 0x80000;  // also the driver's language mask
constexpr uint32_t CLASS_TARGET = 0x100000;
constexpr uint32_t CLASS_COMMON = 0x200000;
constexpr uint32_t ARG_JOINED = 0x400000;
constexpr uint32_t ARG_SEPARATE = 0x800000;
constexpr uint32_t NOT_RECORDED = 0x2000000;

// How an option sets its member of kiln_options.
enum cl_var_type : uint32_t {
  VAR_FLAG = 0,        // member := numeric value
  VAR_EQUALS = 1,      // member := variable_value (negative: its opposite)
  VAR_CLEAR_MASK = 2,  // positive form clears the mask bits
  VAR_SET_MASK = 3,    // positive form sets the mask bits
  VAR_STRING = 4,      // member := argument text
  VAR_ENUM = 5,        // member set through the descriptor with the value
};

struct cl_option {
  const char *spelling;  // with its leading "-"
  const char *help_text;
  const char *missing_arg_message;  // format with one %qs, or null
  const char *use_warning;          // format with one %qs, or null
  const char *alias_argument;
  const char *negative_alias_argument;
  uint16_t alias_index;     // OPTION_NONE, OPTION_IGNORE or a row
  uint16_t shorter_prefix;  // nearest earlier joined row that prefixes this one
  uint8_t spelling_length;  // without the leading "-"
  int32_t negation_next;    // next row of the cancellation ring, or -1
  uint32_t flag_bits;
  // Attribute bits.
  uint16_t disabled : 1;
  uint16_t extra_separate_args : 2;  // separate arguments minus one
  uint16_t alias_if_separate : 1;
  uint16_t alias_negates : 1;
  uint16_t driver_takes_no_argument : 1;
  uint16_t driver_rejects : 1;
  uint16_t no_negative_form : 1;
  uint16_t argument_optional : 1;
  uint16_t unsigned_argument : 1;
  uint16_t wide_variable : 1;
  uint16_t lowercase_argument : 1;
  uint16_t reported : 1;
  uint16_t variable_offset;  // byte offset in kiln_options, or 0xffff
  uint16_t enum_index;       // index in cl_enums for VAR_ENUM rows
  cl_var_type variable_kind;
  int64_t variable_value;
};

extern const cl_option cl_options[cl_options_count];

// Whether a row has a negative form: a -W, -f or -m row has one ("-Wno-all",
// "-fno-pic", "-mno-isel") unless the table says it has none.
inline bool has_negative_form(const cl_option &option) {
  char letter = option.spelling[1];
  return !option.no_negative_form && (letter == 'W' || letter == 'f' || letter == 'm');
}

// Indices that are not rows.
constexpr unsigned OPTION_NONE = cl_options_count;
constexpr unsigned OPTION_UNKNOWN = cl_options_count + 1;
constexpr unsigned OPTION_IGNORE = cl_options_count + 2;
constexpr unsigned OPTION_PROGRAM_NAME = cl_options_count + 3;
constexpr unsigned OPTION_INPUT_FILE = cl_options_count + 4;

constexpr uint16_t NO_VARIABLE = 0xffff;

// Enumerated arguments.
constexpr unsigned ENUMARG_CANONICAL = 1;
constexpr unsigned ENUMARG_DRIVER_ONLY = 2;

struct cl_enum_arg {
  const char *arg_text;  // null in the terminating entry
  int32_t arg_value;
  unsigned arg_flags;
};

struct cl_enum_descriptor {
  const char *help_text;
  const char *unknown_message;  // format with one %qs, or null
  const cl_enum_arg *values;
  unsigned value_size;  // width of the member in bytes
  void (*set_value)(void *member, int value);
  int (*get_value)(const void *member);
};

extern const cl_enum_descriptor cl_enums[cl_enums_count];

// Store and read an enumerated member of the descriptor's width.
template <typename T>
void cl_enum_set(void *member, int value) {
  *static_cast<T *>(member) = static_cast<T>(value);
}
template <typename T>
int cl_enum_get(const void *member) {
  return *static_cast<const T *>(member);
}
