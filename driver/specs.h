// Named specs: the specs that `%(NAME)` evaluates, and the specs files that
// replace, extend and rename them and add rows to the compiler table. The
// list holds the 45 static specs, whose texts live in the variables of
// `spec_vars` so that the rest of the driver reads them directly, then the
// target's extra specs, and in front of both every spec that a specs file
// defined anew. `-dumpspecs` prints the list in a form that reads back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/spec-values.h"

struct kiln_options;

// One named spec.
struct spec_entry {
  std::string_view spec_name;
  // The current text of an entry that has no variable of its own.
  const char *default_text = nullptr;
  // Where the current text is: a member of `spec_vars` or `default_text`.
  const char **value_slot = nullptr;
  // The current text was set while reading a user specs file (-specs=).
  bool from_user_file = false;

  const char *text() const { return *value_slot; }
};

// The named specs in list order; empty until the list is built.
const std::vector<spec_entry *> &named_specs();

// The entry named exactly `name`, or null.
spec_entry *find_spec(std::string_view name);

// The current text of the spec named exactly `name` (empty while its
// variable is not set), or null when no spec has that name.
const char *lookup_spec_text(std::string_view name);

// Builds the list from the built-in values, unless it exists already (and
// says so under the -v of `options`).
void init_spec(const kiln_options &options);

// Defines or replaces the spec `name`. A text that begins with '+' and a
// white-space character is appended to the old text, without the '+'.
void set_spec(std::string_view name, std::string_view text, bool user_file);

// The text of the file `filename` up to its first NUL byte, with its line
// ends made newlines. A file that cannot be read ends the process. Under the
// -v of `options` the file is named first.
std::string load_specs(const char *filename, const kiln_options &options);

// The position after the blanks, newlines and '#' comment lines at `pos`;
// of three newlines in a row it stops at the second.
size_t skip_whitespace(std::string_view text, size_t pos);

// Reads the specs file `filename` and applies it. The installation's own
// files (`main_file`) may not hold directives; `user_file` is recorded in
// every spec the file sets. Every error in the file ends the process. Under
// the -v of `options` the files read, renames and missing optional includes
// are named on standard error.
void read_specs(const char *filename, bool main_file, bool user_file, const kiln_options &options);

// The -dumpspecs listing: builds the list if needed, then prints every named
// spec in list order and the link command, as a specs file that reads back.
void dump_specs(FILE *stream, const kiln_options &options);

// Forgets the list and every text set since the process started, so that
// the variables hold their built-in values again (for in-process tests).
void clear_specs();
