// The compiler table: which spec compiles which kind of input. A row is found
// by the input's suffix or by "@" and a language name; a run's working table
// (`compiler_table`) starts as a copy of the built-in `default_compilers` and
// specs files append rows, which win because lookup runs from the last row.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

struct compiler_entry {
  const char *key;            // ".d", "@d" or "-" (standard input)
  const char *spec_text;      // "@LANG" forwards, "#LANG" marks a missing compiler
  const char *cpp_spec_text;  // what %C evaluates; null for the spec "cpp"
  int is_combinable;          // one run of the compiler proper may take several inputs
  int needs_cpp;
};

// The language name of an input that goes to the linker as it is (-l, -Wl,
// -Xlinker): a mark, not a language, that no compiler row takes.
enum language_mark : char { LINKER_INPUT_MARK = '*' };
constexpr const char *LINKER_INPUT_LANGUAGE = "*";

// Whether `language` (null for none) marks linker input.
inline bool is_linker_input_language(const char *language) {
  return language && language[0] == LINKER_INPUT_MARK;
}

// What a row's spec text is: the commands that compile the input, or,
// after a mark, the name of a language: "@LANG" forwards to the row of that
// language, "#LANG" stands for a compiler that is not installed. A key
// "@LANG" likewise names a language (for -x) instead of a suffix.
enum compiler_spec_kind { COMPILER_COMMANDS, COMPILER_FORWARD, COMPILER_NOT_INSTALLED };
enum compiler_mark : char { LANGUAGE_MARK = '@', NOT_INSTALLED_MARK = '#' };

compiler_spec_kind spec_kind(const compiler_entry &row);

// The language that a marked text names: the text after its mark.
inline const char *marked_language(const char *text) { return text + 1; }

// Whether the row's key is "@" and `language`.
bool key_names_language(const compiler_entry &row, const char *language);

extern const compiler_entry default_compilers[];
extern const int n_default_compilers;

// The working table of one run. The run's context holds it; it is empty
// until the main sequence (or --complete=) gives it the built-in rows.
struct compiler_table {
  // Makes the table a copy of the built-in table.
  void reset_to_builtin();

  // The language names that have a compiler proper ("@LANG" rows whose spec
  // is not a "#" mark), in table order and once each, then "none": what -x
  // accepts.
  std::vector<std::string> language_names() const;

  // The option-table language bits (lang_names) of the languages that have
  // a compiler proper.
  unsigned option_languages() const;

  // The row for a file: by `language` when given, else by the suffix of
  // `name` (`length` characters); null for linker input. A language that no
  // row names is an error, said unless `unknown` is quiet: the main sequence
  // looks every input up twice (to choose, then to compile) and says it once.
  enum class unknown_language { report, quiet };
  const compiler_entry *lookup(const char *name, size_t length, const char *language,
                               unknown_language unknown = unknown_language::report) const;

  // The rows (without a terminating row). A deque, because a specs file
  // read while a spec is evaluated (%:include) may append rows while earlier
  // rows are in use.
  std::deque<compiler_entry> rows;
};
