// Decoding: find_opt on awkward spellings, decode_cmdline_option on the
// argument styles, aliases and long or negative forms, the small helpers, and
// pruning, both on fixed cases and against a pairwise reference on random
// command lines.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "option-test-support.h"
#include "options/opts-decode.h"
#include "options/opts-handle.h"

namespace {

using option_test::canonical;
using option_test::decode;
using option_test::decode_line;
using option_test::index_name;
using option_test::row_of;
using option_test::text;
using option_test::typed_texts;

// Masks for the decoder. The two language bits are bare literals, so they have to agree with the
// bits that the option table's rows carry in flag_bits; if the table's languages were renumbered,
// the LANG_C and LANG_D cases below would test the wrong thing.
constexpr unsigned DRIVER = CLASS_DRIVER;
constexpr unsigned LANG_C = 0x8;
constexpr unsigned LANG_D = 0x20;

// --- find_opt ---

struct find_case {
  // Because the first dash is gone, "-verb" here stands for the element "--verb" and may
  // abbreviate a long option, while "verb" stands for "-verb" and may not.
  const char *input;  // without the first "-"
  unsigned mask;
  const char *expected;  // a spelling, or null for OPTION_UNKNOWN
};

// GoogleTest prints a failing parameter through this operator, found because it sits in the same
// namespace as find_case. The suite below has no name generator, so its tests are only numbered
// and this text tells which spelling failed. The mask is printed in hex to make its bits readable.
std::ostream &operator<<(std::ostream &out, const find_case &c) {
  return out << "\"" << c.input << "\" mask " << std::hex << c.mask;
}

class FindOpt : public testing::TestWithParam<find_case> {};

TEST_P(FindOpt, FindsTheRow) {
  const find_case &c = GetParam();
  // A null spelling must not reach row_of, which is used for rows of the table; it stands for the
  // special index instead.
  unsigned expected = c.expected ? row_of(c.expected) : OPTION_UNKNOWN;
  // Both indices pass through index_name, so a mismatch is reported as two names and not as two
  // row numbers, which shift whenever the table gains an option.
  EXPECT_EQ(index_name(find_opt(c.input, c.mask)), index_name(expected)) << c.input;
}

// The longest row that can accept the input wins. "Ofast" is a row of its own, but "Ofaster" falls
// back to "-O" with "faster" left as its argument, since "-Ofast" takes none. In the same way
// "gstabs+3" stops at "-gstabs+" and not at the shorter "-gstabs" or "-g". An abbreviation has to
// single out one option: "-ver" fits both "--verbose" and "--version" and gives nothing, while one
// more letter settles it.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FindOpt,
    testing::Values(
        // Exact rows, including prefixes that are themselves options.
        find_case{"###", DRIVER, "-###"}, find_case{"z", DRIVER, "-z"},
        find_case{"-CLASSPATH", DRIVER, "--CLASSPATH"},
        find_case{"Wformat", LANG_C, "-Wformat"}, find_case{"Wformat=2", LANG_C, "-Wformat="},
        find_case{"O", DRIVER, "-O"}, find_case{"O3", DRIVER, "-O"},
        find_case{"Os", DRIVER, "-Os"}, find_case{"Ofast", DRIVER, "-Ofast"},
        find_case{"Ofaster", DRIVER, "-O"}, find_case{"gstabs+", DRIVER, "-gstabs+"},
        find_case{"gstabs+3", DRIVER, "-gstabs+"}, find_case{"gstabs3", DRIVER, "-gstabs"},
        find_case{"gdwarf-4", DRIVER, "-gdwarf-"}, find_case{"gfoo", DRIVER, "-g"},
        find_case{"ofile", DRIVER, "-o"}, find_case{"o", DRIVER, "-o"},
        find_case{"-assert", DRIVER, "--assert"}, find_case{"-assert=x", DRIVER, "--assert="},
        find_case{"-assertx", DRIVER, nullptr},
        // A row valid for the mask wins over an earlier-found one of another
        // language; failing that the first match of any language counts.
        find_case{"lm", DRIVER, "-l"}, find_case{"MD", DRIVER, "-MD"},
        find_case{"fPIC", DRIVER, "-fPIC"}, find_case{"mcpu=750", DRIVER, "-mcpu="},
        find_case{"std=c99", LANG_D, "-std=c99"},
        // Abbreviations of long options.
        find_case{"-verb", DRIVER, "--verbose"}, find_case{"-verbo", LANG_C, "--verbose"},
        find_case{"-ver", DRIVER, nullptr}, find_case{"-vers", DRIVER, "--version"},
        find_case{"-print-file", DRIVER, "--print-file-name"},
        find_case{"-print-f", DRIVER, "--print-file-name"},
        find_case{"-print-prog", DRIVER, "--print-prog-name"},
        find_case{"-print-multi", DRIVER, nullptr},
        find_case{"-print-multi-l", DRIVER, "--print-multi-lib"},
        find_case{"-he", DRIVER, "--help"},  // "--help=" tolerated after it
        find_case{"-sysr", DRIVER, "--sysroot"},
        find_case{"-outp", DRIVER, nullptr},  // also "--output-class-directory"
        find_case{"-output", DRIVER, "--output"},
        find_case{"-x", DRIVER, nullptr},
        // No abbreviation for single-dash inputs.
        find_case{"verb", DRIVER, nullptr}, find_case{"print-sysr", DRIVER, nullptr},
        find_case{"-", DRIVER, nullptr}, find_case{"", DRIVER, nullptr},
        find_case{"!", DRIVER, nullptr}, find_case{"~", DRIVER, nullptr}));

// --- decode_cmdline_option ---

struct decode_case {
  // Also becomes the test's name through case_name, so it has to be unique within its suite and
  // made of letters, digits and underscores, as GoogleTest demands.
  const char *name;
  // The elements from the option under test onwards, without a program name. Elements beyond those
  // the option uses are there on purpose, to show that they are left alone.
  std::vector<const char *> argv;
  // The driver is the default, which is why so many cases for language, common or target options
  // expect a language error along with an otherwise complete record.
  unsigned mask = DRIVER;
  const char *row = nullptr;  // expected spelling; null for `special`
  // Looked at only when row is null. It is either the default for an unrecognised option or
  // OPTION_IGNORE for an option accepted without effect.
  unsigned special = OPTION_UNKNOWN;
  // Unset means that the record must have no argument at all, which differs from an empty one:
  // "-o" as the last element leaves it unset, whereas "-o" followed by an empty element gives "".
  std::optional<std::string> argument;
  // The usual value of a positive form. Negated forms expect 0, a number or enum argument expects
  // its converted value, and a number that can't be read expects -1. An enum text that is refused
  // leaves the 1 in place.
  int64_t value = 1;
  int errors = 0;
  // The option respelled from the row finally chosen, one string for each element, so aliases and
  // abbreviations vanish from it. Left empty for ignored options, which get no respelling.
  std::vector<std::string> canonical;
  const char *typed = nullptr;  // null: argv[0]
  // How many elements the decoder must report as consumed. Callers advance by this count, so an
  // error here would shift the decoding of the rest of a command line.
  unsigned used = 1;
  const char *warning = nullptr;
};

std::ostream &operator<<(std::ostream &out, const decode_case &c) { return out << c.name; }

class Decode : public testing::TestWithParam<decode_case> {};

// Checks every part of the record in each case, even those the case does not mention, through the
// defaults of decode_case. A new case therefore also asserts that there is no error, no warning
// and a value of 1 unless it says otherwise.
TEST_P(Decode, FillsTheRecord) {
  const decode_case &c = GetParam();
  auto [d, used] = decode(c.argv, c.mask);
  EXPECT_EQ(index_name(d.option_index), index_name(c.row ? row_of(c.row) : c.special));
  EXPECT_EQ(text(d.argument), c.argument);
  EXPECT_EQ(d.numeric_value, c.value);
  EXPECT_EQ(d.error_bits, c.errors);
  EXPECT_EQ(canonical(d), c.canonical);
  // With a canonical form the count is its number of strings. An ignored option has none, and
  // there the count is expected to equal the number of elements consumed: "-fxref" has no strings
  // but a count of 1.
  EXPECT_EQ(d.canonical_form_count,
            c.canonical.empty() ? c.used : unsigned(c.canonical.size()));
  // For an option that took a separate argument the typed text joins both elements with a space,
  // so it can't be compared with argv[0] alone; such cases give the joined text in typed. An empty
  // argument shows up as a pair of quotes.
  EXPECT_EQ(text(d.typed_text), text(c.typed ? c.typed : c.argv[0]));
  EXPECT_EQ(used, c.used);
  EXPECT_EQ(text(d.use_warning), text(c.warning));
}

// Short name for the error that appears most in the tables. It marks an option that was recognised
// but is not valid for the mask; row, argument, value and canonical form are still filled in.
constexpr int LANG = BAD_LANGUAGE;

// Turns a case's name field into the test's suffix, so a single case can be picked with a filter.
// It works for any parameter type with such a field, here decode_case and prune_case; find_case
// has none.
template <typename T>
std::string case_name(const testing::TestParamInfo<T> &info) {
  return info.param.name;
}

// Long forms are rewritten to a short spelling and then looked up like any other. "--machine
// no-isel" becomes "-mno-isel", which is row "-misel" with value 0 and uses two elements;
// "--machine cpu=750" becomes "-mcpu=750" with value 22. When the joined spelling is refused, as
// with "no-32", only "--machine" itself is consumed and reported, so the next element is decoded
// on its own.
INSTANTIATE_TEST_SUITE_P(
    LongForms, Decode,
    testing::Values(
        decode_case{.name = "verb_abbreviates_verbose_an_alias_of_v",
                    .argv = {"--verb"}, .row = "-v", .canonical = {"-v"}},
        decode_case{.name = "ver_is_ambiguous",
                    .argv = {"--ver"}, .argument = "--ver", .canonical = {"--ver"}},
        decode_case{.name = "print_file_abbreviation_takes_separate_argument",
                    .argv = {"--print-file", "libc.a"}, .row = "-print-file-name=",
                    .argument = "libc.a", .canonical = {"-print-file-name=libc.a"},
                    .typed = "--print-file libc.a", .used = 2},
        decode_case{.name = "print_file_name_equals", .argv = {"--print-file-name=libc.a"},
                    .row = "-print-file-name=", .argument = "libc.a",
                    .canonical = {"-print-file-name=libc.a"}},
        decode_case{.name = "print_prog_name_alias_missing_argument",
                    .argv = {"--print-prog-name"}, .row = "-print-prog-name=",
                    .errors = BAD_MISSING_ARGUMENT, .canonical = {"-print-prog-name="}},
        decode_case{.name = "optimize_equals_digit", .argv = {"--optimize=2"}, .row = "-O",
                    .argument = "2", .errors = LANG, .canonical = {"-O2"}},
        decode_case{.name = "optimize_alone_is_an_alias", .argv = {"--optimize"}, .row = "-O",
                    .argument = "", .errors = LANG, .canonical = {"-O"}},
        decode_case{.name = "std_with_separate_element", .argv = {"--std", "c99"},
                    .row = "-std=c99", .errors = LANG, .canonical = {"-std=c99"},
                    .typed = "--std c99", .used = 2},
        decode_case{.name = "std_equals", .argv = {"--std=c99"}, .row = "-std=c99",
                    .errors = LANG, .canonical = {"-std=c99"}},
        decode_case{.name = "std_alias_with_separate_element", .argv = {"--std", "c9x"},
                    .row = "-std=c99", .errors = LANG, .canonical = {"-std=c99"},
                    .typed = "--std c9x", .used = 2},
        decode_case{.name = "std_last_is_unknown", .argv = {"--std"}, .argument = "--std",
                    .canonical = {"--std"}},
        decode_case{.name = "debug_equals_is_g", .argv = {"--debug=2"}, .row = "-g",
                    .argument = "2", .errors = LANG, .canonical = {"-g2"}},
        decode_case{.name = "machine_separate_no_form", .argv = {"--machine", "no-isel"},
                    .row = "-misel", .value = 0, .errors = LANG, .canonical = {"-mno-isel"},
                    .typed = "--machine no-isel", .used = 2},
        decode_case{.name = "machine_separate_positive", .argv = {"--machine", "isel"},
                    .row = "-misel", .errors = LANG, .canonical = {"-misel"},
                    .typed = "--machine isel", .used = 2},
        decode_case{.name = "machine_separate_row_spelled_no", .argv = {"--machine", "no-toc"},
                    .row = "-mno-toc", .errors = LANG, .canonical = {"-mno-toc"},
                    .typed = "--machine no-toc", .used = 2},
        decode_case{.name = "machine_separate_joined_row", .argv = {"--machine", "cpu=750"},
                    .row = "-mcpu=", .argument = "750", .value = 22, .errors = LANG,
                    .canonical = {"-mcpu=750"}, .typed = "--machine cpu=750", .used = 2},
        decode_case{.name = "machine_separate_refused_negative",
                    .argv = {"--machine", "no-32"}, .argument = "--machine",
                    .value = 0, .errors = BAD_NEGATIVE_FORM, .canonical = {"--machine"}},
        decode_case{.name = "machine_equals_joined_row", .argv = {"--machine=cpu=750"},
                    .row = "-mcpu=", .argument = "750", .value = 22, .errors = LANG,
                    .canonical = {"-mcpu=750"}},
        decode_case{.name = "machine_equals_no", .argv = {"--machine=no-isel"},
                    .row = "-misel", .value = 0, .errors = LANG, .canonical = {"-mno-isel"}},
        decode_case{.name = "machine_dash", .argv = {"--machine-isel"}, .row = "-misel",
                    .errors = LANG, .canonical = {"-misel"}},
        decode_case{.name = "machine_dash_no", .argv = {"--machine-no-isel"}, .row = "-misel",
                    .value = 0, .errors = LANG, .canonical = {"-mno-isel"}},
        decode_case{.name = "machine_dash_needs_a_character", .argv = {"--machine-"},
                    .argument = "--machine-", .canonical = {"--machine-"}},
        decode_case{.name = "warn_dash", .argv = {"--warn-all"}, .row = "-Wall",
                    .errors = LANG, .canonical = {"-Wall"}},
        decode_case{.name = "warn_dash_no", .argv = {"--warn-no-all"}, .row = "-Wall",
                    .value = 0, .errors = LANG, .canonical = {"-Wno-all"}},
        decode_case{.name = "double_dash_is_f", .argv = {"--omit-frame-pointer"},
                    .row = "-fomit-frame-pointer", .errors = LANG,
                    .canonical = {"-fomit-frame-pointer"}},
        decode_case{.name = "double_dash_no_is_f_negated", .argv = {"--no-PIC"},
                    .row = "-fPIC", .value = 0, .errors = LANG, .canonical = {"-fno-PIC"}},
        decode_case{.name = "double_dash_alone", .argv = {"--"}, .argument = "--",
                    .canonical = {"--"}}),
    case_name<decode_case>);

// A "no-" after the -f, -W or -m gives the positive row with value 0, unless a row is itself
// spelled that way: "-Wno-effect-assign" is such a row and keeps value 1. A row that refuses
// negation yields an unknown option whose argument is the whole element, with BAD_NEGATIVE_FORM
// and value 0. That differs from a spelling nobody knows, which has value 1 and no error bit.
INSTANTIATE_TEST_SUITE_P(
    NegativeForms, Decode,
    testing::Values(
        decode_case{.name = "fno_PIC", .argv = {"-fno-PIC"}, .row = "-fPIC", .value = 0,
                    .errors = LANG, .canonical = {"-fno-PIC"}},
        decode_case{.name = "fno_PIC_common_mask", .argv = {"-fno-PIC"}, .mask = CLASS_COMMON,
                    .row = "-fPIC", .value = 0, .canonical = {"-fno-PIC"}},
        decode_case{.name = "Wno_error_equals", .argv = {"-Wno-error=foo"}, .row = "-Werror=",
                    .argument = "foo", .value = 0, .errors = LANG,
                    .canonical = {"-Wno-error=foo"}},
        decode_case{.name = "mno_32_refused", .argv = {"-mno-32"}, .argument = "-mno-32",
                    .value = 0, .errors = BAD_NEGATIVE_FORM, .canonical = {"-mno-32"}},
        decode_case{.name = "mno_isel", .argv = {"-mno-isel"}, .row = "-misel", .value = 0,
                    .errors = LANG, .canonical = {"-mno-isel"}},
        decode_case{.name = "fno_unknown", .argv = {"-fno-such-thing"},
                    .argument = "-fno-such-thing", .canonical = {"-fno-such-thing"}},
        decode_case{.name = "Wno_effect_assign_is_a_row", .argv = {"-Wno-effect-assign"},
                    .row = "-Wno-effect-assign", .errors = LANG,
                    .canonical = {"-Wno-effect-assign"}},
        decode_case{.name = "negative_of_joined_unsigned_row_refused",
                    .argv = {"-fno-align-functions=4"}, .argument = "-fno-align-functions=4",
                    .value = 0, .errors = BAD_NEGATIVE_FORM, .canonical = {"-fno-align-functions=4"}},
        decode_case{.name = "fno_builtin_name", .argv = {"-fno-builtin-memcpy"},
                    .row = "-fbuiltin-", .argument = "memcpy", .value = 0, .errors = LANG,
                    .canonical = {"-fno-builtin-memcpy"}}),
    case_name<decode_case>);

// Two distinctions matter most here. An absent argument is an error while an empty one may be
// valid: "-specs=" is missing its argument, but "-O" and "-Wl," accept "". And the mask can decide
// how much is consumed: "-MD x.d" uses one element in the driver and two for a language. A
// separate argument is taken even when it looks like an option, as in "-x -c".
INSTANTIATE_TEST_SUITE_P(
    Arguments, Decode,
    testing::Values(
        decode_case{.name = "o_joined", .argv = {"-ofile"}, .row = "-o", .argument = "file",
                    .canonical = {"-o", "file"}},
        decode_case{.name = "o_separate", .argv = {"-o", "file"}, .row = "-o",
                    .argument = "file", .canonical = {"-o", "file"}, .typed = "-o file",
                    .used = 2},
        decode_case{.name = "o_last", .argv = {"-o"}, .row = "-o",
                    .errors = BAD_MISSING_ARGUMENT, .canonical = {"-o"}},
        decode_case{.name = "o_then_empty_element", .argv = {"-o", ""}, .row = "-o",
                    .argument = "", .canonical = {"-o", ""}, .typed = "-o \"\"", .used = 2},
        decode_case{.name = "output_separate", .argv = {"--output", "a.out"}, .row = "-o",
                    .argument = "a.out", .canonical = {"-o", "a.out"},
                    .typed = "--output a.out", .used = 2},
        decode_case{.name = "output_equals", .argv = {"--output=a.out"}, .row = "-o",
                    .argument = "a.out", .canonical = {"-o", "a.out"}},
        decode_case{.name = "O_alone", .argv = {"-O"}, .row = "-O", .argument = "",
                    .errors = LANG, .canonical = {"-O"}},
        decode_case{.name = "O_digit", .argv = {"-O2"}, .row = "-O", .argument = "2",
                    .errors = LANG, .canonical = {"-O2"}},
        decode_case{.name = "joined_optional_driver_row_empty", .argv = {"-Wl,"},
                    .row = "-Wl,", .argument = "", .canonical = {"-Wl,"}},
        decode_case{.name = "joined_row_empty_is_missing", .argv = {"-specs="},
                    .row = "-specs=", .errors = BAD_MISSING_ARGUMENT, .canonical = {"-specs="}},
        decode_case{.name = "joined_only_never_takes_the_next_element",
                    .argv = {"-specs=", "file"}, .row = "-specs=",
                    .errors = BAD_MISSING_ARGUMENT, .canonical = {"-specs="}},
        decode_case{.name = "separate_alias_to_joined", .argv = {"-specs", "file"},
                    .row = "-specs=", .argument = "file", .canonical = {"-specs=file"},
                    .typed = "-specs file", .used = 2},
        decode_case{.name = "separate_last", .argv = {"-wrapper"}, .row = "-wrapper",
                    .errors = BAD_MISSING_ARGUMENT, .canonical = {"-wrapper"}},
        decode_case{.name = "separate_takes_an_option_like_element", .argv = {"-x", "-c"},
                    .row = "-x", .argument = "-c", .canonical = {"-x", "-c"},
                    .typed = "-x -c", .used = 2},
        decode_case{.name = "MD_in_the_driver_takes_nothing", .argv = {"-MD", "x.d"},
                    .row = "-MD", .errors = LANG, .canonical = {"-MD"}},
        decode_case{.name = "MD_elsewhere_takes_the_next_element", .argv = {"-MD", "x.d"},
                    .mask = LANG_C, .row = "-MD", .argument = "x.d",
                    .canonical = {"-MD", "x.d"}, .typed = "-MD x.d", .used = 2},
        decode_case{.name = "write_dependencies_in_the_driver",
                    .argv = {"--write-dependencies", "x.d"}, .row = "-MD", .errors = LANG,
                    .canonical = {"-MD"}},
        decode_case{.name = "write_dependencies_elsewhere",
                    .argv = {"--write-dependencies", "x.d"}, .mask = LANG_C, .row = "-MD",
                    .argument = "x.d", .canonical = {"-MD", "x.d"},
                    .typed = "--write-dependencies x.d", .used = 2},
        decode_case{.name = "MF_last", .argv = {"-MF"}, .row = "-MF",
                    .errors = BAD_MISSING_ARGUMENT | LANG, .canonical = {"-MF"}},
        decode_case{.name = "falign_functions_letters", .argv = {"-falign-functions=abc"},
                    .row = "-falign-functions=", .argument = "abc", .value = -1,
                    .errors = BAD_UNSIGNED | LANG, .canonical = {"-falign-functions=abc"}},
        decode_case{.name = "falign_functions_number", .argv = {"-falign-functions=16"},
                    .row = "-falign-functions=", .argument = "16", .value = 16,
                    .errors = LANG, .canonical = {"-falign-functions=16"}},
        decode_case{.name = "unsigned_zero", .argv = {"-gdwarf-0"}, .row = "-gdwarf-",
                    .argument = "0", .value = 0, .errors = LANG, .canonical = {"-gdwarf-0"}},
        decode_case{.name = "unsigned_negative", .argv = {"-G", "-1"}, .row = "-G",
                    .argument = "-1", .value = -1, .errors = BAD_UNSIGNED | LANG,
                    .canonical = {"-G", "-1"}, .typed = "-G -1", .used = 2}),
    case_name<decode_case>);

// "native" is accepted only when the mask holds the driver, giving -1; for the target it is a bad
// enum value and the 1 stays. The argument text is kept in either case, so a message can quote it.
// "-ffp-contract=on" has value 0 but is still respelled with "on", since its list has no canonical
// entry to replace the text. Disabled rows are decoded in full and only flagged.
INSTANTIATE_TEST_SUITE_P(
    EnumsAndLanguages, Decode,
    testing::Values(
        decode_case{.name = "mcpu_native_in_the_driver", .argv = {"-mcpu=native"},
                    .row = "-mcpu=", .argument = "native", .value = -1, .errors = LANG,
                    .canonical = {"-mcpu=native"}},
        decode_case{.name = "mcpu_native_for_the_target", .argv = {"-mcpu=native"},
                    .mask = CLASS_TARGET, .row = "-mcpu=", .argument = "native",
                    .errors = BAD_ENUM_VALUE, .canonical = {"-mcpu=native"}},
        decode_case{.name = "mcpu_native_for_a_language", .argv = {"-mcpu=native"},
                    .mask = LANG_D | CLASS_TARGET, .row = "-mcpu=", .argument = "native",
                    .errors = BAD_ENUM_VALUE, .canonical = {"-mcpu=native"}},
        decode_case{.name = "mcpu_known", .argv = {"-mcpu=750"}, .mask = CLASS_TARGET,
                    .row = "-mcpu=", .argument = "750", .value = 22, .canonical = {"-mcpu=750"}},
        decode_case{.name = "mcpu_case_matters", .argv = {"-mcpu=g3"}, .mask = CLASS_TARGET,
                    .row = "-mcpu=", .argument = "g3", .errors = BAD_ENUM_VALUE,
                    .canonical = {"-mcpu=g3"}},
        decode_case{.name = "mtune_shares_the_cpu_list", .argv = {"-mtune=G5"},
                    .row = "-mtune=", .argument = "G5", .value = 41, .errors = LANG,
                    .canonical = {"-mtune=G5"}},
        decode_case{.name = "enum_text_without_canonical_entry", .argv = {"-ffp-contract=on"},
                    .mask = CLASS_COMMON, .row = "-ffp-contract=", .argument = "on",
                    .value = 0, .canonical = {"-ffp-contract=on"}},
        decode_case{.name = "Wall_in_the_driver", .argv = {"-Wall"}, .row = "-Wall",
                    .errors = LANG, .canonical = {"-Wall"}},
        decode_case{.name = "Wall_for_C", .argv = {"-Wall"}, .mask = LANG_C, .row = "-Wall",
                    .canonical = {"-Wall"}},
        decode_case{.name = "target_row_for_a_language_only", .argv = {"-msdata"},
                    .mask = LANG_C, .row = "-msdata", .errors = LANG, .canonical = {"-msdata"}},
        decode_case{.name = "disabled_row", .argv = {"-fkeep-inline-dllexport"},
                    .row = "-fkeep-inline-dllexport", .errors = BAD_DISABLED | LANG,
                    .canonical = {"-fkeep-inline-dllexport"}},
        decode_case{.name = "disabled_row_negative", .argv = {"-fno-keep-inline-dllexport"},
                    .row = "-fkeep-inline-dllexport", .value = 0,
                    .errors = BAD_DISABLED | LANG, .canonical = {"-fno-keep-inline-dllexport"}},
        decode_case{.name = "unknown_takes_one_element", .argv = {"-foo", "bar"},
                    .argument = "-foo", .canonical = {"-foo"}}),
    case_name<decode_case>);

// The record describes what the alias stands for, while typed_text keeps what was written. How a
// negated alias comes out depends on the alias: "-Wno-format" and "-fno-stack-check" swap in
// another argument and are respelled positively, as "-Wformat=0" and "-fstack-check=no", whereas
// "-Wno-error-implicit-function-declaration" keeps its argument and carries the negation as value
// 0. "-d" is an alias only with a separate argument; "-dM" remains "-d".
INSTANTIATE_TEST_SUITE_P(
    Aliases, Decode,
    testing::Values(
        decode_case{.name = "fxref_ignored_with_warning", .argv = {"-fxref"},
                    .special = OPTION_IGNORE, .warning = "switch %qs is no longer supported"},
        decode_case{.name = "fno_xref_ignored_with_warning", .argv = {"-fno-xref"},
                    .special = OPTION_IGNORE, .warning = "switch %qs is no longer supported"},
        decode_case{.name = "ignored_joined_row_drops_its_argument",
                    .argv = {"-fname-mangling-version-3"}, .special = OPTION_IGNORE,
                    .warning = "switch %qs is no longer supported"},
        decode_case{.name = "ignored_without_warning", .argv = {"-mpowerpc"},
                    .special = OPTION_IGNORE},
        decode_case{.name = "d_with_separate_argument", .argv = {"-d", "classes"},
                    .row = "-foutput-class-dir=", .argument = "classes", .errors = LANG,
                    .canonical = {"-foutput-class-dir=classes"}, .typed = "-d classes",
                    .used = 2},
        decode_case{.name = "d_joined_stands_for_itself", .argv = {"-dM"}, .row = "-d",
                    .argument = "M", .errors = LANG, .canonical = {"-dM"}},
        decode_case{.name = "d_last", .argv = {"-d"}, .row = "-d",
                    .errors = BAD_MISSING_ARGUMENT | LANG, .canonical = {"-d"}},
        decode_case{.name = "Wformat_argument_1", .argv = {"-Wformat"}, .row = "-Wformat=",
                    .argument = "1", .errors = LANG, .canonical = {"-Wformat=1"}},
        decode_case{.name = "Wno_format_argument_0", .argv = {"-Wno-format"},
                    .row = "-Wformat=", .argument = "0", .value = 0, .errors = LANG,
                    .canonical = {"-Wformat=0"}},
        decode_case{.name = "misel_no_negates", .argv = {"-misel=no"}, .row = "-misel",
                    .value = 0, .errors = LANG, .canonical = {"-mno-isel"}},
        decode_case{.name = "misel_yes", .argv = {"-misel=yes"}, .row = "-misel",
                    .errors = LANG, .canonical = {"-misel"}},
        decode_case{.name = "fstack_check", .argv = {"-fstack-check"}, .row = "-fstack-check=",
                    .argument = "specific", .errors = LANG,
                    .canonical = {"-fstack-check=specific"}},
        decode_case{.name = "fno_stack_check", .argv = {"-fno-stack-check"},
                    .row = "-fstack-check=", .argument = "no", .errors = LANG,
                    .canonical = {"-fstack-check=no"}},
        decode_case{.name = "mfused_madd_target_enum", .argv = {"-mfused-madd"},
                    .row = "-ffp-contract=", .argument = "fast", .value = 2, .errors = LANG,
                    .canonical = {"-ffp-contract=fast"},
                    .warning = "%<-mfused-madd%> is deprecated; use %<-ffp-contract=%> instead"},
        decode_case{.name = "mno_fused_madd", .argv = {"-mno-fused-madd"},
                    .row = "-ffp-contract=", .argument = "off", .value = 0, .errors = LANG,
                    .canonical = {"-ffp-contract=off"},
                    .warning = "%<-mfused-madd%> is deprecated; use %<-ffp-contract=%> instead"},
        decode_case{.name = "Werror_implicit", .argv = {"-Werror-implicit-function-declaration"},
                    .row = "-Werror=", .argument = "implicit-function-declaration",
                    .errors = LANG, .canonical = {"-Werror=implicit-function-declaration"}},
        decode_case{.name = "Wno_error_implicit",
                    .argv = {"-Wno-error-implicit-function-declaration"}, .row = "-Werror=",
                    .argument = "implicit-function-declaration", .value = 0, .errors = LANG,
                    .canonical = {"-Wno-error=implicit-function-declaration"}},
        decode_case{.name = "include_barrier", .argv = {"--include-barrier"}, .row = "-I",
                    .argument = "-", .errors = LANG, .canonical = {"-I", "-"}},
        decode_case{.name = "joined_alias_passes_its_argument", .argv = {"-Wlarger-than-100"},
                    .row = "-Wlarger-than=", .argument = "100", .value = 100, .errors = LANG,
                    .canonical = {"-Wlarger-than=100"}},
        decode_case{.name = "fhelp_is_help", .argv = {"-fhelp"}, .row = "--help",
                    .canonical = {"--help"}},
        decode_case{.name = "handle_exceptions_warns", .argv = {"-fhandle-exceptions"},
                    .row = "-fexceptions", .errors = LANG, .canonical = {"-fexceptions"},
                    .warning = "-fhandle-exceptions has been renamed -fexceptions (and is now "
                               "on by default)"},
        decode_case{.name = "use_warning_of_a_plain_row", .argv = {"-mabi=d64"},
                    .row = "-mabi=d64", .errors = LANG, .canonical = {"-mabi=d64"},
                    .warning = "using darwin64 ABI"}),
    case_name<decode_case>);

// Only plain decimal digits count, with no sign, space or trailing text. The result -1 always
// means a refusal, so the argument "-1" gives -1 because the sign is refused and not because it
// was read; this is why "-G -1" above expects BAD_UNSIGNED. An empty text gives 0, so a caller
// that must tell "" from "0" has to look at the text itself.
TEST(DecodeHelpers, IntegralArgument) {
  EXPECT_EQ(integral_argument(""), 0);
  EXPECT_EQ(integral_argument("0"), 0);
  EXPECT_EQ(integral_argument("007"), 7);
  EXPECT_EQ(integral_argument("1234"), 1234);
  EXPECT_EQ(integral_argument("12a"), -1);
  EXPECT_EQ(integral_argument("-1"), -1);
  EXPECT_EQ(integral_argument("+1"), -1);
  EXPECT_EQ(integral_argument(" 1"), -1);
}

// A row is accepted when its class or language bits meet the mask, with a stricter rule for target
// rows that also name a language or the driver. The unmodified "-mcpu=" row, which names neither,
// shows the plain case first.
TEST(DecodeHelpers, LanguageCheck) {
  const cl_option &mcpu = cl_options[row_of("-mcpu=")];
  EXPECT_TRUE(option_ok_for_language(&mcpu, CLASS_TARGET));
  EXPECT_FALSE(option_ok_for_language(&mcpu, CLASS_DRIVER));
  const cl_option &wall = cl_options[row_of("-Wall")];
  EXPECT_TRUE(option_ok_for_language(&wall, LANG_D));
  EXPECT_FALSE(option_ok_for_language(&wall, CLASS_DRIVER | CLASS_COMMON));
  // A target row that also names languages is valid only for them, not merely
  // because the mask holds the target class.
  cl_option language_target = mcpu;
  // The bit is added to a copy, because cl_options is the table shared by all tests in this
  // program.
  language_target.flag_bits |= LANG_C;
  EXPECT_FALSE(option_ok_for_language(&language_target, CLASS_TARGET | CLASS_COMMON));
  EXPECT_TRUE(option_ok_for_language(&language_target, CLASS_TARGET | LANG_C));
  cl_option driver_target = mcpu;
  // The driver bit narrows a target row just as a language bit does: CLASS_TARGET was enough for
  // the plain row above and no longer is, while the driver, refused before, is now accepted.
  driver_target.flag_bits |= CLASS_DRIVER;
  EXPECT_FALSE(option_ok_for_language(&driver_target, CLASS_TARGET));
  EXPECT_TRUE(option_ok_for_language(&driver_target, CLASS_DRIVER));
}

// Converts in both directions between an enum argument's text and its value, with the mask
// deciding whether driver-only entries take part.
TEST(DecodeHelpers, EnumTextsAndValues) {
  // The list is picked by its position in cl_enums, as is the one at index 2 further down. If the
  // enum table is reordered, these indices have to follow.
  const cl_enum_arg *cpus = cl_enums[7].values;
  // 99 belongs to none of the results expected here, so a value that was never written can be told
  // from one that was.
  int value = 99;
  EXPECT_TRUE(enum_arg_to_value(cpus, "native", &value, CLASS_DRIVER));
  EXPECT_EQ(value, -1);
  // Set again so that the next failure can show that the output is left untouched. The decoder's
  // records depend on this: a refused "-mcpu=native" keeps the value 1 it started with.
  value = 99;
  EXPECT_FALSE(enum_arg_to_value(cpus, "native", &value, CLASS_TARGET));
  EXPECT_EQ(value, 99);
  // Texts must match in full and in case: neither "Native" nor "75", the start of "750", is taken
  // for an entry.
  EXPECT_FALSE(enum_arg_to_value(cpus, "Native", &value, CLASS_DRIVER));
  EXPECT_FALSE(enum_arg_to_value(cpus, "75", &value, CLASS_DRIVER));
  EXPECT_TRUE(enum_arg_to_value(cpus, "power5+", &value, CLASS_TARGET));
  EXPECT_EQ(value, 46);

  // Starts as a real string so that the null results below can only come from the function writing
  // them.
  const char *arg = "unset";
  // No entry is canonical: the first usable text of the value, and false.
  EXPECT_FALSE(enum_value_to_arg(cl_enums[2].values, &arg, 0, CLASS_COMMON));
  EXPECT_STREQ(arg, "off");
  // The return value says whether the text is canonical, not whether one was found: this call
  // returns false and still delivers "native". Callers have to check the pointer.
  EXPECT_FALSE(enum_value_to_arg(cpus, &arg, -1, CLASS_DRIVER));
  EXPECT_STREQ(arg, "native");
  // The only entry for -1 is closed to this mask, so no text remains and the pointer is set to
  // null, the same as for a value such as 1000 that no entry has.
  EXPECT_FALSE(enum_value_to_arg(cpus, &arg, -1, CLASS_TARGET));
  EXPECT_EQ(arg, nullptr);
  EXPECT_FALSE(enum_value_to_arg(cpus, &arg, 1000, CLASS_TARGET));
  EXPECT_EQ(arg, nullptr);

  // A small list of its own, since neither table list used above has a canonical entry for the
  // values tried. It ends with a null text, which is the terminator.
  const cl_enum_arg with_canonical[] = {
      {"yes", 1, 0}, {"on", 1, ENUMARG_CANONICAL}, {"drv", 2, ENUMARG_CANONICAL | ENUMARG_DRIVER_ONLY},
      {"two", 2, 0}, {nullptr, 0, 0}};
  // "yes" comes first, but the canonical entry for the same value wins over the order of the list.
  EXPECT_TRUE(enum_value_to_arg(with_canonical, &arg, 1, 0));
  EXPECT_STREQ(arg, "on");
  EXPECT_TRUE(enum_value_to_arg(with_canonical, &arg, 2, CLASS_DRIVER));
  EXPECT_STREQ(arg, "drv");
  // Without the driver in the mask the canonical "drv" is skipped, and the search falls back to
  // the plain "two" and reports false.
  EXPECT_FALSE(enum_value_to_arg(with_canonical, &arg, 2, 0));
  EXPECT_STREQ(arg, "two");
}

// Calls the respelling step directly, with a row, argument and value chosen by hand, so that it is
// tested apart from the lookup and alias handling.
TEST(DecodeHelpers, CanonicalForms) {
  struct canonical_case {
    const char *row;
    const char *argument;
    int64_t value;
    std::vector<std::string> form;
  };
  // Value 0 puts "no-" behind the two-character prefix, so "-Wall" becomes "-Wno-all"; rows that
  // refuse negation or lie outside -W, -f and -m keep their spelling even with value 0. The
  // argument becomes a second element for rows with separate arguments, such as "-o", and is glued
  // on otherwise.
  const canonical_case cases[] = {
      {"-fPIC", nullptr, 0, {"-fno-PIC"}},
      {"-fPIC", nullptr, 1, {"-fPIC"}},
      {"-Wall", nullptr, 0, {"-Wno-all"}},
      {"-misel", nullptr, 0, {"-mno-isel"}},
      {"-m32", nullptr, 0, {"-m32"}},  // refuses a negative form
      {"-pie", nullptr, 0, {"-pie"}},  // not a -W, -f or -m row
      {"-o", "x", 1, {"-o", "x"}},
      {"-o", "", 1, {"-o", ""}},
      {"-Werror=", "foo", 0, {"-Wno-error=foo"}},
      {"-specs=", "f", 1, {"-specs=f"}},
      {"-d", "M", 1, {"-dM"}},  // separate only for its alias
      {"-Xlinker", "-q", 1, {"-Xlinker", "-q"}},
  };
  for (const canonical_case &c : cases) {
    // Starts from a zeroed record, so nothing left over from the previous case can make the count
    // or the strings look right.
    cl_decoded_option d{};
    generate_canonical_option(row_of(c.row), c.argument, c.value, &d);
    EXPECT_EQ(canonical(d), c.form) << c.row;
    EXPECT_EQ(d.canonical_form_count, c.form.size()) << c.row;
  }
}

// --- decode_cmdline_options_to_array ---

TEST(DecodeCommandLine, ProgramNameInputFilesAndOptions) {
  // The helper puts the program name "kiln" in front, so record 0 is not one of the elements
  // listed here. The six elements or pairs after it, with "-o app.elf" as one record, bring the
  // total to seven.
  std::vector<cl_decoded_option> d =
      decode_line({"-", "", "main.d", "-o", "app.elf", "-c", "x-y"}, DRIVER);
  // Stops the test at once on a wrong size, because the loop below indexes the two expected arrays
  // by the record's position.
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0].option_index, OPTION_PROGRAM_NAME);
  // A lone "-" and an empty element are input files: an option needs a dash and at least one
  // character after it. A dash further inside, as in "x-y", means nothing.
  const unsigned expected_index[] = {OPTION_PROGRAM_NAME, OPTION_INPUT_FILE, OPTION_INPUT_FILE,
                                     OPTION_INPUT_FILE,   row_of("-o"),      row_of("-c"),
                                     OPTION_INPUT_FILE};
  const char *expected_text[] = {"kiln", "-", "", "main.d", "-o app.elf", "-c", "x-y"};
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(index_name(d[i].option_index), index_name(expected_index[i])) << i;
    EXPECT_STREQ(d[i].typed_text, expected_text[i]) << i;
    EXPECT_EQ(d[i].numeric_value, 1) << i;
    EXPECT_EQ(d[i].error_bits, 0) << i;
    // The special indices lie at or above the number of rows, so this comparison tells them from
    // table rows. The same check must come before any use of an index into cl_options.
    if (expected_index[i] >= cl_options_count) {  // file records: all texts the element
      EXPECT_STREQ(d[i].argument, expected_text[i]);
      EXPECT_EQ(canonical(d[i]), std::vector<std::string>{expected_text[i]});
      EXPECT_EQ(d[i].canonical_form_count, 1u);
      EXPECT_EQ(d[i].use_warning, nullptr);
    }
  }
}

TEST(DecodeCommandLine, AdvancesByTheElementsEachOptionUses) {
  // Each option here uses a different number of elements. "--std c99" takes two. "-MD" takes one
  // in the driver, which leaves "dep.d" as an input file. "--machine" takes one because "-mno-32"
  // is refused, which leaves "no-32" as another. The final "-o" has nothing to take.
  std::vector<cl_decoded_option> d =
      decode_line({"--std", "c99", "-MD", "dep.d", "--machine", "no-32", "-o"}, DRIVER);
  EXPECT_EQ(typed_texts(d), (std::vector<std::string>{"--std c99", "-MD", "dep.d",
                                                       "--machine", "no-32", "-o"}));
  // Record 0 is the program name, which typed_texts leaves out, so the records sit one place later
  // than in the list above: 3 is "dep.d", 5 is "no-32" and 6 is "-o".
  EXPECT_EQ(d[3].option_index, OPTION_INPUT_FILE);
  EXPECT_EQ(d[5].option_index, OPTION_INPUT_FILE);
  EXPECT_EQ(d[6].error_bits, BAD_MISSING_ARGUMENT);
}

// --- pruning ---

struct prune_case {
  const char *name;
  // The elements without the program name, which decode_line adds.
  std::vector<const char *> argv;
  unsigned mask;
  // What must remain, in command-line order and again without the program name. An option with a
  // separate argument counts as one text, such as "-o a".
  std::vector<std::string> kept;  // typed texts
};

std::ostream &operator<<(std::ostream &out, const prune_case &c) { return out << c.name; }

class Prune : public testing::TestWithParam<prune_case> {};

// Goes through the decoding of a whole line, so these cases also cover that pruning is run as its
// last part and not only that the rule works.
TEST_P(Prune, KeepsWhatNoLaterOptionCancels) {
  const prune_case &c = GetParam();
  EXPECT_EQ(typed_texts(decode_line(c.argv, c.mask)), c.kept);
}

// Options on one ring exclude each other whatever their sign, so only the last of "-fpic -fno-PIC
// -fpie" remains, and "-fno-pic" cancels "-fPIC". An option such as "-Wall" forms a ring of one
// and cancels only earlier uses of itself. A language error does not stop this, as the "-Wall"
// case in the driver shows. The two need not be neighbours: "-m64" removes "-m32" across two
// refused options, which themselves stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prune,
    testing::Values(
        prune_case{"pic_ring", {"-fpic", "-fno-PIC", "-fpie"}, DRIVER, {"-fpie"}},
        prune_case{"pic_ring_negative_last", {"-fPIC", "-fno-pic"}, DRIVER, {"-fno-pic"}},
        prune_case{"pic_ring_for_common", {"-fpie", "x.c", "-fPIE"}, CLASS_COMMON,
                   {"x.c", "-fPIE"}},
        prune_case{"Wall_in_the_driver", {"-Wall", "-Wno-all"}, DRIVER, {"-Wno-all"}},
        prune_case{"Wall_for_C", {"-Wno-all", "-Wall"}, LANG_C, {"-Wall"}},
        prune_case{"different_self_rings", {"-Wall", "-Wunused", "-Wno-all"}, DRIVER,
                   {"-Wunused", "-Wno-all"}},
        prune_case{"word_size", {"-m32", "-m64"}, DRIVER, {"-m64"}},
        prune_case{"shared_then_pie", {"-shared", "-pie"}, DRIVER, {"-pie"}},
        prune_case{"pie_then_shared", {"-pie", "-shared"}, DRIVER, {"-shared"}},
        prune_case{"Q_ring", {"-Qn", "-Qy", "-Qn"}, DRIVER, {"-Qn"}},
        prune_case{"cpp_ring", {"-cpp", "-nocpp"}, DRIVER, {"-nocpp"}},
        prune_case{"cpp_joined_is_off_the_ring", {"-cpp=x", "-nocpp", "-cpp=y"}, DRIVER,
                   {"-cpp=x", "-nocpp", "-cpp=y"}},
        prune_case{"linker_ring", {"-fuse-ld=flint", "-fuse-ld=cinder"}, DRIVER,
                   {"-fuse-ld=cinder"}},
        prune_case{"joined_rows_stay", {"-gdwarf-2", "-gdwarf-4", "-gstabs", "-g"}, DRIVER,
                   {"-gdwarf-2", "-gdwarf-4", "-gstabs", "-g"}},
        prune_case{"joined_negative_rows_stay", {"-Wno-error=a", "-Werror=a"}, DRIVER,
                   {"-Wno-error=a", "-Werror=a"}},
        prune_case{"no_ring", {"-o", "a", "-o", "b", "-v", "-v"}, DRIVER,
                   {"-o a", "-o b", "-v", "-v"}},
        prune_case{"errors_other_than_language_stay",
                   {"-fkeep-inline-dllexport", "-fno-keep-inline-dllexport"}, DRIVER,
                   {"-fkeep-inline-dllexport", "-fno-keep-inline-dllexport"}},
        prune_case{"refused_negative_neither_pruned_nor_pruning",
                   {"-m32", "-mno-32", "-mno-64", "-m64"}, DRIVER,
                   {"-mno-32", "-mno-64", "-m64"}},
        prune_case{"ignored_records_stay", {"-fxref", "-fxref"}, DRIVER, {"-fxref", "-fxref"}},
        prune_case{"input_files_stay", {"a.c", "a.c"}, DRIVER, {"a.c", "a.c"}}),
    case_name<prune_case>);

// Records with error bits that this table's rows never produce on a ring row
// (no ring row takes a separate argument): built here by hand. A record with
// an error other than BAD_LANGUAGE neither is pruned nor prunes.
TEST(PruneErrors, OnlyLanguageErrorsTakePart) {
  struct error_case {
    int first_errors, second_errors;
    // Counts only the two ring records; the program name comes on top.
    size_t kept;
  };
  // The first two rows show a cancellation, with and without the language error. In the others one
  // of the records carries a different error, and it makes no difference whether it is the earlier
  // or the later one, nor whether the language bit is set as well.
  const error_case cases[] = {
      {0, 0, 1},
      {BAD_LANGUAGE, BAD_LANGUAGE, 1},
      {BAD_MISSING_ARGUMENT, 0, 2},
      {0, BAD_MISSING_ARGUMENT, 2},
      {BAD_MISSING_ARGUMENT | BAD_LANGUAGE, BAD_LANGUAGE, 2},
      {0, BAD_DISABLED, 2},
      {0, BAD_UNSIGNED, 2},
      {BAD_ENUM_VALUE, 0, 2},
  };
  for (const error_case &c : cases) {
    // Record 0 plays the program name, as in a decoded line, and the two records on one ring
    // follow it.
    std::vector<cl_decoded_option> d(3);
    generate_option_input_file("kiln", &d[0]);
    // The file record already has the right texts for a program name; only its index has to be
    // changed.
    d[0].option_index = OPTION_PROGRAM_NAME;
    generate_option(row_of("-fpic"), nullptr, 1, CLASS_COMMON, &d[1]);
    generate_option(row_of("-fPIC"), nullptr, 0, CLASS_COMMON, &d[2]);
    // Replaces the error bits instead of adding to them, so each case has exactly those listed,
    // whatever generate_option stored.
    d[1].error_bits = c.first_errors;
    d[2].error_bits = c.second_errors;
    prune_options(d);
    EXPECT_EQ(d.size(), c.kept + 1) << c.first_errors << " " << c.second_errors;
    // The last record survives in every case, since nothing after it could cancel it.
    EXPECT_EQ(d.back().option_index, row_of("-fPIC"));
  }
}

// The first argument is the earlier option and the second the later one, from which the walk
// starts. The third repeats the later option in each call here, as in reference_prune, and marks
// where the ring closes.
TEST(PruneErrors, CancelOptionWalksTheRing) {
  unsigned fpic = row_of("-fpic"), fPIC = row_of("-fPIC"), fpie = row_of("-fpie");
  unsigned wall = row_of("-Wall"), m32 = row_of("-m32"), m64 = row_of("-m64");
  EXPECT_TRUE(cancel_option(fpic, fpie, fpie));
  EXPECT_TRUE(cancel_option(fpie, fPIC, fPIC));
  EXPECT_TRUE(cancel_option(fPIC, fPIC, fPIC));
  // A ring of one: the row leads back to itself, so a repeated option cancels its earlier use.
  EXPECT_TRUE(cancel_option(wall, wall, wall));
  EXPECT_TRUE(cancel_option(m32, m64, m64));
  EXPECT_FALSE(cancel_option(m32, fpie, fpie));
  EXPECT_FALSE(cancel_option(fpic, wall, wall));
  EXPECT_TRUE(cancel_option(row_of("-cpp"), row_of("-nocpp"), row_of("-nocpp")));
  // The walk begins at "-nocpp" and goes round a ring that holds "-cpp" but not the joined
  // "-cpp=", so the latter is never reached.
  EXPECT_FALSE(cancel_option(row_of("-cpp="), row_of("-nocpp"), row_of("-nocpp")));
}

// The pairwise rule, written as plainly as it reads: a record that takes part
// is dropped when any later record that takes part reaches it along the ring.
bool takes_part(const cl_decoded_option &d) {
  // Clearing the language bit first lets a record with only that error take part. The index test
  // has to come before the table is read below, because special records such as input files have
  // no row.
  if ((d.error_bits & ~BAD_LANGUAGE) || d.option_index >= cl_options_count)
    return false;
  const cl_option &o = cl_options[d.option_index];
  // A negation_next of -1 means that the row is on no ring. Joined rows stay out even when they
  // have a link, which is why "-gdwarf-2" and "-gdwarf-4" can both remain.
  return o.negation_next != -1 && !(o.flag_bits & ARG_JOINED);
}

// Compares each record with all later ones of the unpruned input, including those that are
// cancelled themselves. Its cost grows with the square of the length, which is fine for the short
// lines used here. The order of the survivors is kept.
std::vector<cl_decoded_option> reference_prune(const std::vector<cl_decoded_option> &in) {
  std::vector<cl_decoded_option> out;
  for (size_t i = 0; i < in.size(); ++i) {
    bool cancelled = false;
    // A record that takes no part is never cancelled, so the search through the later ones is
    // skipped and it is copied as it is.
    if (takes_part(in[i]))
      for (size_t j = i + 1; j < in.size() && !cancelled; ++j)
        cancelled = takes_part(in[j]) &&
                    cancel_option(in[i].option_index, in[j].option_index, in[j].option_index);
    if (!cancelled)
      out.push_back(in[i]);
  }
  return out;
}

// Decodes a line as the array decoder should, but stops short of pruning, so that the same records
// can be given to both versions of the rule. Here argv must begin with the program name and end
// with a null pointer.
std::vector<cl_decoded_option> decode_unpruned(const std::vector<const char *> &argv,
                                               unsigned mask) {
  std::vector<cl_decoded_option> d(1);
  generate_option_input_file(argv[0], &d[0]);
  d[0].option_index = OPTION_PROGRAM_NAME;
  // There is no step in the loop header, because each branch moves on by what it used: the
  // decoder's count for an option, one for a file.
  for (size_t i = 1; argv[i];) {
    d.emplace_back();
    // An empty element is caught by the first test and a lone "-" by the second, so both end up as
    // input files. Reading the second character is fine because the first is known not to be the
    // terminator.
    if (argv[i][0] == '-' && argv[i][1]) {
      // The record was added beforehand and is filled in place; the pointer to it is used only
      // during this call, so later growth of the vector does not matter.
      i += decode_cmdline_option(argv.data() + i, mask, &d.back());
    } else {
      generate_option_input_file(argv[i], &d.back());
      ++i;
    }
  }
  return d;
}

// Reduces each record to its index, typed text and error bits, so that a mismatch prints as
// readable text. The typed text is needed because "-fPIC" and "-fno-PIC" share one index.
std::vector<std::string> describe(const std::vector<cl_decoded_option> &d) {
  std::vector<std::string> out;
  for (const cl_decoded_option &r : d)
    out.push_back(index_name(r.option_index) + " [" + r.typed_text + "] " +
                  std::to_string(r.error_bits));
  return out;
}

// Both prunings get the same decoded records and have to agree. This reaches mixtures that the
// fixed cases above do not spell out, such as several rings interleaved with errors and separate
// arguments.
TEST(PruneProperty, MatchesThePairwiseRuleOnRandomCommandLines) {
  // Options with separate arguments, such as "-o", "-x" and "--machine", swallow whatever is drawn
  // after them, so a ring option can also end up as an argument and must then not take part.
  const char *const pool[] = {
      // ring rows, positive and negative
      "-fPIC", "-fno-PIC", "-fPIE", "-fpic", "-fno-pic", "-fpie", "-fno-pie", "-Qn", "-Qy",
      "-cpp", "-nocpp", "-m32", "-m64", "-pie", "-shared", "-fuse-ld=flint",
      "-fno-use-ld=cinder", "-fuse-ld=cinder", "-Wall", "-Wno-all", "-Wunused", "-misel",
      "-mno-isel", "-misel=no", "-fomit-frame-pointer", "--no-omit-frame-pointer",
      "-fkeep-inline-dllexport", "-gsplit-dwarf",
      // joined rows on rings, or pointing into one
      "-cpp=x", "-gdwarf-2", "-gstabs", "-gxcoff+", "-Wno-error=foo", "-fno-builtin-memcpy",
      // rows off any ring, special records, errors
      "-v", "-o", "out.elf", "-c", "-MD", "-mno-32", "-fxref", "-unknown", "x.c", "-", "",
      "-falign-functions=abc", "-mcpu=native", "--machine", "no-isel", "-x"};
  // The first mask gives many ring options a language error; the second accepts common, target and
  // C options. It also changes how many elements "-MD" uses.
  const unsigned masks[] = {CLASS_DRIVER, CLASS_COMMON | CLASS_TARGET | LANG_C};
  // A fixed seed makes every run use the same lines, and the standard defines this generator's
  // output exactly, so a failing round can be repeated. Any added draw or pool entry changes the
  // lines that follow.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::vector<const char *> argv = {"kiln"};
    // Lengths run from 0 to 13, so lines with nothing but the program name are covered as well.
    size_t length = random() % 14;
    for (size_t i = 0; i < length; ++i)
      argv.push_back(pool[random() % std::size(pool)]);
    // The decoder looks for a separate argument in the next element, so the end has to be marked
    // for an option that comes last.
    argv.push_back(nullptr);
    unsigned mask = masks[round % 2];

    std::vector<cl_decoded_option> unpruned = decode_unpruned(argv, mask);
    // Now and then an error bit that decoding of this table never sets on a
    // ring row, so that both sides of the rule see it.
    for (cl_decoded_option &r : unpruned)
      if (random() % 10 == 0)
        r.error_bits |= random() % 2 ? BAD_MISSING_ARGUMENT : BAD_LANGUAGE;
    // prune_options works in place, and the reference still needs the full list.
    std::vector<cl_decoded_option> pruned = unpruned;
    prune_options(pruned);
    std::vector<std::string> expected = describe(reference_prune(unpruned));
    // Ends the test at the first disagreement, and the round number is enough to find the line
    // again with the fixed seed.
    ASSERT_EQ(describe(pruned), expected) << "round " << round;

    // Multiples of 3 are even and odd in turn, so both masks are used in these 1000 rounds. The
    // line is decoded afresh on both sides, without the error bits added above.
    if (round % 3 == 0) {  // and the whole line, decoded and pruned in one go
      std::vector<cl_decoded_option> line =
          decode_cmdline_options_to_array(unsigned(argv.size() - 1), argv.data(), mask);
      ASSERT_EQ(describe(line), describe(reference_prune(decode_unpruned(argv, mask))))
          << "round " << round;
    }
  }
}

}  // namespace
