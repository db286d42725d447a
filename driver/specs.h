// Named specs: the specs that `%(NAME)` evaluates, and the specs files that
// replace, extend and rename them and add rows to the compiler table. A
// run's specs are one `spec_set`. Its list holds the 45 static specs, whose
// texts live in the members of `vars` so that the rest of the driver reads
// them directly, then the target's extra specs, and in front of both every
// spec that a specs file defined anew. `-dumpspecs` prints the list in a
// form that reads back.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/spec-values.h"
#include "host/string-store.h"

struct compiler_table;
struct multilib_selection;
struct search_paths;
struct kiln_options;

// One named spec.
struct spec_entry {
  std::string_view spec_name;
  // The current text of an entry that has no variable of its own.
  const char *default_text = nullptr;
  // Where the current text is: a member of the set's `vars` or `default_text`.
  const char **value_slot = nullptr;
  // The current text was set while reading a user specs file (-specs=).
  bool from_user_file = false;

  const char *text() const { return *value_slot; }
};

// The specs of one run. It starts with the built-in texts and no list.
// Texts are never freed while it lives: a specs file read by a spec
// function may replace a spec while that spec is being evaluated, so an old
// text must stay valid until the run ends. Entries point into the set, so
// it is neither copied nor moved.
struct spec_set {
  spec_set();
  spec_set(const spec_set &) = delete;
  spec_set &operator=(const spec_set &) = delete;

  // The texts of the static specs and the link command. A text assigned
  // from outside this module must stay valid while the set lives.
  static_spec_values vars;
  std::vector<spec_entry *> list;  // in list order
  std::deque<spec_entry> entries;  // every entry made; a deque never moves them
  host::string_store texts;        // names and texts made at run time
  int include_depth = 0;           // of the specs file being read
};

// The named specs in list order; empty until the list is built.
const std::vector<spec_entry *> &named_specs(const spec_set &specs);

// The entry named exactly `name`, or null.
spec_entry *find_spec(const spec_set &specs, std::string_view name);

// The current text of the spec named exactly `name` (empty while its
// variable is not set), or null when no spec has that name.
const char *lookup_spec_text(const spec_set &specs, std::string_view name);

// Builds the list from the built-in values, unless it exists already (and
// says so under the -v of `options`).
void init_spec(spec_set &specs, const kiln_options &options);

// Defines or replaces the spec `name`. A text that begins with '+' and a
// white-space character is appended to the old text, without the '+'.
void set_spec(spec_set &specs, std::string_view name, std::string_view text, bool user_file);

// What went wrong in reading a specs file. `message` is written in the
// notation of the diagnostic functions (a '%' of the text doubled, quoted
// parts between %< and %>), so that reporting it prints it as a message made
// there. For a file that cannot be read, `file_errno` says why and
// `message` is the file's name as it stands.
struct specs_error {
  std::string message;
  int file_errno = 0;
};

// Reports `error` and ends the run: an unreadable file as
// pfatal_with_name does ("NAME: " and the system's message, status 1),
// anything else as a fatal error.
[[noreturn]] void fatal_specs_error(const specs_error &error);

// Sets `text` to the text of the file `filename` up to its first NUL byte,
// with its line ends made newlines; the error when the file cannot be read
// or is too long. Under the -v of `options` the file is named first.
[[nodiscard]] std::optional<specs_error> load_specs(const char *filename, std::string &text,
                                                    const kiln_options &options);

// The position after the blanks, newlines and '#' comment lines at `pos`;
// of three newlines in a row it stops at the second.
size_t skip_whitespace(std::string_view text, size_t pos);

// What a specs file is read into, and where its %include directives find
// files: the run's specs and compiler table (a file's compiler rows go to
// its end), the start-file prefixes of `paths` with the subdirectories of
// `multilib`.
struct specs_reading {
  spec_set &specs;
  compiler_table &compilers;
  const search_paths &paths;
  const multilib_selection &multilib;
  const kiln_options &options;  // under -v, the files read, renames, missing includes are named
};

// Reads the specs file `filename` into `into`. The installation's own files
// (`main_file`) may not hold directives; `user_file` is recorded in every
// spec the file sets. The first error (in an included file too) ends the
// reading and is returned; what the file set before it stays set.
[[nodiscard]] std::optional<specs_error> read_specs(const specs_reading &into, const char *filename,
                                                    bool main_file, bool user_file);

// The -dumpspecs listing: builds the list if needed, then prints every named
// spec in list order and the link command, as a specs file that reads back.
void dump_specs(spec_set &specs, FILE *stream, const kiln_options &options);
