// Handling: read_cmdline_option's messages and their order, the callbacks it
// reaches, handle_option's walk over the handlers, set_option for each kind
// of member, and the records that generate_option builds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "option-test-support.h"
#include "options/opts-handle.h"
#include "options/opts.h"

namespace {

using option_test::canonical;
using option_test::decode;
using option_test::decode_line;
using option_test::row_of;
using option_test::text;

// What the callbacks saw, in order. Each also writes "[event]" to standard
// error, so that the captured text shows it among the diagnostics.
struct callback_log {
  // Gains one entry per callback run. HandlersAreChosenByClassMask compares the whole list, while
  // the message tests look at the markers in the captured text.
  std::vector<std::string> events;
  // Returned by on_unknown. With true, read_cmdline_option goes on to report "unrecognized command
  // line option"; with false it stays silent and leaves the matter to the callback.
  bool unknown_result = false;
  // Returned by driver_handler and record_a. False stands for a refusal, which ends the walk
  // before the handlers that follow.
  bool driver_result = true;
  std::string opt_o_seen_by_driver;  // the member when the driver handler ran
  unsigned kinds_seen = 0;           // handler diagnostic kinds or'ed together
};
// The callbacks are plain functions with no argument for test state, so they share this one
// object. SetUp replaces it before each test; a test that walks the handlers several times has to
// reset it itself.
callback_log log_;

// Writing to the same stream as the diagnostics is what lets one string comparison check the order
// of callbacks and messages together.
void note(const std::string &event) {
  log_.events.push_back(event);
  std::fprintf(stderr, "[%s]\n", event.c_str());
}

// For an unknown option the text to report is in argument: "-foo" is noted as "unknown -foo". For
// the pair "--machine", "no-32" the cases expect just the first element there.
bool on_unknown(const cl_decoded_option *d) {
  note(std::string("unknown ") + d->argument);
  return log_.unknown_result;
}

// The "%#x" format prints the mask with its prefix, so CLASS_DRIVER shows up as 0x80000 in the
// expected texts. With a 32-bit unsigned the longest result is ten characters and the terminator,
// which fits the buffer.
void on_wrong_language(const cl_decoded_option *d, unsigned lang_mask, const cl_option_handlers *) {
  char mask[16];
  std::snprintf(mask, sizeof mask, "%#x", lang_mask);
  note(std::string("wrong-language ") + d->typed_text + " " + mask);
}

// Samples opt_o at the moment it is called, so that a test can tell whether the member was stored
// before or after the handlers ran. The null check is needed because assigning a null pointer to a
// std::string is undefined.
bool driver_handler(kiln_options *opts, kiln_options *, const cl_decoded_option *d, unsigned,
                    int kind, unsigned, const cl_option_handlers *, diagnostic_context *) {
  note(std::string("driver ") + d->typed_text);
  log_.opt_o_seen_by_driver = opts->opt_o ? opts->opt_o : "(null)";
  log_.kinds_seen |= unsigned(kind);
  return log_.driver_result;
}

// Adds the marker and then hands every argument on unchanged, so the result, and any refusal, is
// that of the real common_handle_option.
bool common_handler(kiln_options *opts, kiln_options *opts_set, const cl_decoded_option *d,
                    unsigned lang_mask, int kind, unsigned location,
                    const cl_option_handlers *handlers, diagnostic_context *dc) {
  note(std::string("common ") + d->typed_text);
  return common_handle_option(opts, opts_set, d, lang_mask, kind, location, handlers, dc);
}

// Works like common_handler, with the result coming from target_handle_option.
bool target_handler(kiln_options *opts, kiln_options *opts_set, const cl_decoded_option *d,
                    unsigned lang_mask, int kind, unsigned location,
                    const cl_option_handlers *handlers, diagnostic_context *dc) {
  note(std::string("target ") + d->typed_text);
  return target_handle_option(opts, opts_set, d, lang_mask, kind, location, handlers, dc);
}

// The handlers as the driver installs them, with recording callbacks.
const cl_option_handlers driver_handlers = {on_unknown,
                                            on_wrong_language,
                                            3,
                                            {{driver_handler, CLASS_DRIVER},
                                             {common_handler, CLASS_COMMON},
                                             {target_handler, CLASS_TARGET}}};

// Holds a fresh pair of option structures for each test and drives the reader through them. The
// read functions return the captured standard error, while stored values are checked through opts_
// and opts_set_, and diagnostic totals through count().
class Handling : public testing::Test {
 protected:
  void SetUp() override {
    // global_dc is shared by all tests in the program and count() is compared with exact totals,
    // so it has to be initialised again for each test.
    diagnostic_initialize(global_dc, 0);
    init_options_struct(&opts_, &opts_set_);
    log_ = callback_log{};
  }

  // Reads `d` under `lang_mask` and returns what was written to stderr.
  std::string read(const cl_decoded_option &d, unsigned lang_mask = CLASS_DRIVER,
                   const cl_option_handlers &handlers = driver_handlers) {
    // GoogleTest allows one capture of standard error at a time, so each capture has to be ended
    // by GetCapturedStderr before the next one begins. A test that captures by itself therefore
    // must not call read() in between.
    testing::internal::CaptureStderr();
    read_cmdline_option(&opts_, &opts_set_, &d, 0, lang_mask, &handlers, global_dc);
    return testing::internal::GetCapturedStderr();
  }

  // Decodes `elements` for the driver and reads the first record.
  std::string read(std::vector<const char *> elements) {
    return read(decode(elements, CLASS_DRIVER).option);
  }

  // Decodes a command line for the driver and reads every record after the
  // program name that is not an input file, as the driver does.
  std::string read_line(std::vector<const char *> elements) {
    // Record 0 is the program name, hence the loop from 1. In DriverMembersByRow the trailing
    // "main.d" becomes an input file record and is skipped; it has no option row to be read
    // against.
    std::vector<cl_decoded_option> d = decode_line(elements, CLASS_DRIVER);
    std::string err;
    for (size_t i = 1; i < d.size(); ++i)
      if (d[i].option_index != OPTION_INPUT_FILE)
        err += read(d[i]);
    return err;
  }

  // Totals since SetUp, added up over all reads in the test and not just the latest one.
  static int count(diagnostic_t kind) { return global_dc->kind_counts[kind]; }

  // opts_ holds the values, and opts_set_ has the same layout but marks which members were given
  // explicitly. A flag is marked with 1, a string with "", and a mask member with the bits that
  // were touched.
  kiln_options opts_;
  kiln_options opts_set_;
};

// --- messages ---

struct message_case {
  // Becomes the last part of the test's name through case_name, so it must be unique in the list
  // and made of letters, digits and underscores.
  const char *name;
  std::vector<const char *> argv;
  std::string expected;  // standard error, callback markers included
  // Cases are filled in by position, so a case that needs a later field must spell out the ones
  // before it. For example "1, 0, 0, true" means one error, no warnings, no notes, and
  // unknown_result set.
  int errors = 0;
  int warnings = 0;
  int notes = 0;
  bool unknown_result = false;
  bool driver_result = true;
};

// GoogleTest prints the parameter of a failing case with this operator; without it the output
// would be a dump of the object's bytes.
std::ostream &operator<<(std::ostream &out, const message_case &c) { return out << c.name; }

class ReadMessages : public Handling, public testing::WithParamInterface<message_case> {};

TEST_P(ReadMessages, ReportsInOrder) {
  const message_case &c = GetParam();
  // SetUp has already reset log_ by now, so the results the callbacks should return are set here,
  // before the read that uses them.
  log_.unknown_result = c.unknown_result;
  log_.driver_result = c.driver_result;
  EXPECT_EQ(read(c.argv), c.expected);
  EXPECT_EQ(count(DIAG_ERROR), c.errors);
  EXPECT_EQ(count(DIAG_WARNING), c.warnings);
  EXPECT_EQ(count(DIAG_NOTE), c.notes);
  // Warnings and notes do not count as errors here: "-fxref" gives one warning and must leave
  // seen_error() false.
  EXPECT_EQ(seen_error(), c.errors > 0);
}

// The list as the note prints it, in byte order, so upper-case names precede lower-case ones and
// "7400" comes between "740" and "750". It serves both -mcpu= and -mtune=. Each literal but the
// last ends in a space, which the joined text needs. A CPU added to the option's values must be
// added here too.
const char cpu_texts[] =
    "401 403 405 405fp 440 440fp 464 464fp 476 476fp 505 601 602 603 603e 604 604e 620 630 740 "
    "7400 7450 750 801 821 823 8540 8548 860 970 G3 G4 G5 a2 cell e300c2 e300c3 e500mc "
    "e500mc64 e5500 e6500 ec603e native power3 power4 power5 power5+ power6 power6x power7 "
    "power8 powerpc powerpc64 rs64 titan";

// Without a name generator GoogleTest would number the cases, and adding one in the middle would
// rename those after it.
std::string case_name(const testing::TestParamInfo<message_case> &info) { return info.param.name; }

// Together the cases fix which check wins when several apply. A use warning comes first, even
// before the wrong-language callback. A disabled option, a missing argument or a bad argument then
// gives its error and stops there, so "-MF" alone reports the missing filename although the row is
// not a driver one. The wrong-language callback comes next, and the handlers run last. Most errors
// quote the text as typed, but the integer error names the row: "-Wlarger-than-abc" is reported as
// '-Wlarger-than='.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMessages,
    testing::Values(
        message_case{"use_warning_then_dropped",
                     {"-fxref"},
                     "kiln: warning: switch '-fxref' is no longer supported\n",
                     0,
                     1},
        message_case{"use_warning_names_the_typed_text",
                     {"-fno-xref"},
                     "kiln: warning: switch '-fno-xref' is no longer supported\n",
                     0,
                     1},
        message_case{"use_warning_even_with_a_missing_argument",
                     {"-fname-mangling-version-"},
                     "kiln: warning: switch '-fname-mangling-version-' is no longer supported\n",
                     0,
                     1},
        message_case{"use_warning_before_wrong_language",
                     {"-fhandle-exceptions"},
                     "kiln: warning: -fhandle-exceptions has been renamed -fexceptions (and is "
                     "now on by default)\n[wrong-language -fhandle-exceptions 0x80000]\n",
                     0,
                     1},
        message_case{"use_warning_quotes",
                     {"-mfused-madd"},
                     "kiln: warning: '-mfused-madd' is deprecated; use '-ffp-contract=' "
                     "instead\n[wrong-language -mfused-madd 0x80000]\n",
                     0,
                     1},
        message_case{"use_warning_of_a_plain_row",
                     {"-mabi=d32"},
                     "kiln: warning: using old darwin ABI\n[wrong-language -mabi=d32 0x80000]\n",
                     0,
                     1},
        message_case{"unknown_reported_when_the_callback_asks",
                     {"-foo"},
                     "[unknown -foo]\nkiln: error: unrecognized command line option '-foo'\n",
                     1,
                     0,
                     0,
                     true},
        message_case{"unknown_left_to_the_callback", {"-foo"}, "[unknown -foo]\n"},
        message_case{"refused_negative_form_as_typed",
                     {"-mno-32"},
                     "[unknown -mno-32]\nkiln: error: unrecognized command line option "
                     "'-mno-32'\n",
                     1,
                     0,
                     0,
                     true},
        message_case{"unknown_long_form_as_typed",
                     {"--machine", "no-32"},
                     "[unknown --machine]\nkiln: error: unrecognized command line option "
                     "'--machine'\n",
                     1,
                     0,
                     0,
                     true},
        message_case{"disabled_before_wrong_language",
                     {"-fkeep-inline-dllexport"},
                     "kiln: error: command line option '-fkeep-inline-dllexport' is not "
                     "supported by this configuration\n",
                     1},
        message_case{"disabled_negative_form",
                     {"-fno-keep-inline-dllexport"},
                     "kiln: error: command line option '-fno-keep-inline-dllexport' is not "
                     "supported by this configuration\n",
                     1},
        message_case{"missing_with_the_row_message",
                     {"-o"},
                     "kiln: error: missing filename after '-o'\n",
                     1},
        message_case{"missing_of_a_non_driver_row_not_passed_on",
                     {"-MF"},
                     "kiln: error: missing filename after '-MF'\n",
                     1},
        message_case{"missing_makefile_target",
                     {"-MT"},
                     "kiln: error: missing makefile target after '-MT'\n",
                     1},
        message_case{"missing_macro_name",
                     {"-D"},
                     "kiln: error: macro name missing after '-D'\n",
                     1},
        message_case{"missing_through_an_alias_names_the_typed_text",
                     {"--output"},
                     "kiln: error: missing filename after '--output'\n",
                     1},
        message_case{"missing_generic", {"-x"}, "kiln: error: missing argument to '-x'\n", 1},
        message_case{"missing_generic_of_a_joined_row",
                     {"-specs="},
                     "kiln: error: missing argument to '-specs='\n",
                     1},
        message_case{"missing_generic_through_an_alias",
                     {"--print-prog-name"},
                     "kiln: error: missing argument to '--print-prog-name'\n",
                     1},
        message_case{"unsigned_names_the_row",
                     {"-falign-functions=abc"},
                     "kiln: error: argument to '-falign-functions=' should be a non-negative "
                     "integer\n",
                     1},
        message_case{"unsigned_names_the_alias_target",
                     {"-Wlarger-than-abc"},
                     "kiln: error: argument to '-Wlarger-than=' should be a non-negative "
                     "integer\n",
                     1},
        message_case{"enum_generic_message_and_every_text",
                     {"-mcpu=foo"},
                     std::string("kiln: error: unrecognized argument in option '-mcpu=foo'\n"
                                 "kiln: note: valid arguments to '-mcpu=' are: ") +
                         cpu_texts + "\n",
                     1,
                     0,
                     1},
        message_case{"enum_generic_message_names_the_typed_text",
                     {"--machine", "tune=foo"},
                     std::string("kiln: error: unrecognized argument in option '--machine "
                                 "tune=foo'\nkiln: note: valid arguments to '-mtune=' are: ") +
                         cpu_texts + "\n",
                     1,
                     0,
                     1},
        message_case{"enum_descriptor_message_names_the_argument",
                     {"-fvisibility=bogus"},
                     "kiln: error: unrecognized visibility value 'bogus'\n"
                     "kiln: note: valid arguments to '-fvisibility=' are: default hidden "
                     "internal protected\n",
                     1,
                     0,
                     1},
        message_case{"enum_driver_only_text_accepted",
                     {"-mcpu=native"},
                     "[wrong-language -mcpu=native 0x80000]\n"},
        message_case{"wrong_language", {"-Wall"}, "[wrong-language -Wall 0x80000]\n"},
        message_case{"wrong_language_of_a_two_element_option",
                     {"-MD", "x.d"},
                     "[wrong-language -MD 0x80000]\n"},
        message_case{"handled_by_driver_and_common",
                     {"-ofile"},
                     "[driver -ofile]\n[common -ofile]\n"},
        message_case{"handled_by_driver_only", {"-pipe"}, "[driver -pipe]\n"},
        message_case{"refused_by_a_handler",
                     {"-ofile"},
                     "[driver -ofile]\nkiln: error: unrecognized command line option '-ofile'\n",
                     1,
                     0,
                     0,
                     false,
                     false},
        message_case{"refused_names_the_typed_text",
                     {"--output", "a.out"},
                     "[driver --output a.out]\nkiln: error: unrecognized command line option "
                     "'--output a.out'\n",
                     1,
                     0,
                     0,
                     false,
                     false}),
    case_name);

// --- storing and handling ---

TEST_F(Handling, MembersAreStoredBeforeTheHandlersRun) {
  EXPECT_EQ(read({"-ofile"}), "[driver -ofile]\n[common -ofile]\n");
  // This is the value driver_handler saw, so the store had happened before the first handler was
  // called.
  EXPECT_EQ(log_.opt_o_seen_by_driver, "file");
  EXPECT_STREQ(opts_.opt_o, "file");
  ASSERT_NE(opts_set_.opt_o, nullptr);
  // A string member is marked as given by an empty string and not by a copy of the text, so code
  // that asks whether it was given must test for null and not for length.
  EXPECT_STREQ(opts_set_.opt_o, "");
  EXPECT_EQ(log_.kinds_seen, 0u);  // read_cmdline_option passes kind 0
}

TEST_F(Handling, DriverMembersByRow) {
  // Long spellings reach the same members as the short ones, with "--verbose" setting opt_v.
  // "--print-file" and "-wrapper" each take the next element as their argument, and the text
  // "gdb,--" is kept whole, not split at the comma.
  read_line({"--verbose", "-pipe", "-time", "--print-file", "libc.a", "-E", "-wrapper", "gdb,--",
             "-fcompare-debug=-gtoggle", "--no-sysroot-suffix", "-print-multi-lib", "main.d"});
  EXPECT_EQ(opts_.opt_v, 1);
  EXPECT_EQ(opts_.opt_pipe, 1);
  EXPECT_EQ(opts_.opt_time, 1);
  EXPECT_STREQ(opts_.opt_print_file_name, "libc.a");
  EXPECT_EQ(opts_.opt_E, 1);
  EXPECT_STREQ(opts_.opt_wrapper, "gdb,--");
  EXPECT_STREQ(opts_.opt_fcompare_debug, "-gtoggle");
  EXPECT_EQ(opts_.opt_no_sysroot_suffix, 1);
  EXPECT_EQ(opts_.opt_print_multi_lib, 1);
  // Checked because its name is so close to -print-multi-lib: reading one row must leave the
  // other's value and mark alone.
  EXPECT_EQ(opts_.opt_print_multi_directory, 0);
  EXPECT_EQ(opts_set_.opt_v, 1);
  EXPECT_EQ(opts_set_.opt_print_multi_lib, 1);
  EXPECT_EQ(opts_set_.opt_print_multi_directory, 0);
  EXPECT_STREQ(opts_set_.opt_print_file_name, "");
  EXPECT_EQ(opts_set_.opt_print_prog_name, nullptr);
}

TEST_F(Handling, StringMembersKeepTheLastTextUncopied) {
  // The count passed to the decoder is 3 and leaves out the closing null. The array's strings must
  // outlive opts_, which keeps pointers into them.
  std::vector<const char *> argv = {"kiln", "-print-prog-name=as", "-print-prog-name=ld", nullptr};
  std::vector<cl_decoded_option> d = decode_cmdline_options_to_array(3, argv.data(), CLASS_DRIVER);
  // Both repeats survive decoding as records of their own, so it is the second store that makes
  // "ld" win. The assertion also guards the indexing below.
  ASSERT_EQ(d.size(), 3u);
  read(d[1]);
  read(d[2]);
  EXPECT_STREQ(opts_.opt_print_prog_name, "ld");
  // Compares addresses: the member must point 17 characters into argv[2], just after the equals
  // sign.
  EXPECT_EQ(opts_.opt_print_prog_name, argv[2] + std::strlen("-print-prog-name="));
}

// Two rows share one member here, -gsplit-dwarf storing 1 and -gno-split-dwarf storing 0, so the
// later one on the line decides.
TEST_F(Handling, EqualsMembers) {
  read_line({"-gsplit-dwarf"});
  EXPECT_EQ(opts_.opt_gsplit_dwarf, 1);
  read_line({"-gsplit-dwarf", "-gno-split-dwarf"});
  EXPECT_EQ(opts_.opt_gsplit_dwarf, 0);
  // The mark is about being given, not about the value, so it stays 1 although the flag ended up
  // 0.
  EXPECT_EQ(opts_set_.opt_gsplit_dwarf, 1);
  read_line({"-gno-split-dwarf", "-gsplit-dwarf"});
  EXPECT_EQ(opts_.opt_gsplit_dwarf, 1);

  // The negative forms of the two rows, given a value 0.
  set_option(&opts_, &opts_set_, OPT_gsplit_dwarf, 0, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_gsplit_dwarf, 0);
  // This row stores 0 when switched on, so switching it off has to give the opposite, 1.
  set_option(&opts_, &opts_set_, OPT_gno_split_dwarf, 0, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_gsplit_dwarf, 1);
}

TEST_F(Handling, FlagMembersTakeTheValue) {
  // A value other than 0 or 1 shows that the number is stored as it is, while the mark beside it
  // is plain 1.
  set_option(&opts_, &opts_set_, OPT_v, 7, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_v, 7);
  EXPECT_EQ(opts_set_.opt_v, 1);
  // A null second structure is accepted: the value is stored and no mark is made, which is why
  // opts_set_ still reads 0 below.
  set_option(&opts_, nullptr, OPT_pipe, 1, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_pipe, 1);
  EXPECT_EQ(opts_set_.opt_pipe, 0);
}

TEST_F(Handling, WideMaskMembers) {
  const cl_option &m64 = cl_options[row_of("-m64")];
  const cl_option &isel = cl_options[row_of("-misel")];
  // These checks are the test's preconditions. The sums below hold only if both rows set bits in
  // the same member and their bits are non-zero and do not overlap.
  ASSERT_EQ(m64.variable_kind, VAR_SET_MASK);
  ASSERT_EQ(m64.variable_offset, isel.variable_offset);
  uint64_t m64_bit = uint64_t(m64.variable_value), isel_bit = uint64_t(isel.variable_value);
  ASSERT_NE(m64_bit, 0u);
  ASSERT_NE(isel_bit, 0u);
  ASSERT_EQ(m64_bit & isel_bit, 0u);

  opts_.opt_target_flags = uint64_t(1) << 63;  // a bit no row owns stays as it is
  set_option(&opts_, &opts_set_, row_of("-m64"), 1, nullptr, 0, 0, global_dc);
  set_option(&opts_, &opts_set_, row_of("-misel"), 1, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_target_flags, (uint64_t(1) << 63) | m64_bit | isel_bit);
  // Switching off must clear this row's bit alone, leaving the -m64 bit and bit 63.
  set_option(&opts_, &opts_set_, row_of("-misel"), 0, nullptr, 0, 0, global_dc);
  EXPECT_EQ(opts_.opt_target_flags, (uint64_t(1) << 63) | m64_bit);
  // Switching -misel off counts as giving it, so its bit stays marked. Bit 63 was written directly
  // and not through set_option, so it is absent.
  EXPECT_EQ(opts_set_.opt_target_flags, m64_bit | isel_bit);
  // For a mask row the address returned is that of the whole shared member, so a caller still has
  // to apply the row's mask.
  EXPECT_EQ(option_flag_var(row_of("-m64"), &opts_), &opts_.opt_target_flags);
}

TEST_F(Handling, RowsWithoutAMemberStoreNothing) {
  // Local structures cleared with memset replace the fixture's own, because memcmp also looks at
  // padding bytes and those must start out equal.
  kiln_options blank_opts, blank_set;
  std::memset(&blank_opts, 0, sizeof blank_opts);
  std::memset(&blank_set, 0, sizeof blank_set);
  unsigned char zeros[sizeof(kiln_options)] = {};
  for (const char *spelling : {"-c", "-mcpu=", "-fPIC", "-Wall", "--help="}) {
    unsigned r = row_of(spelling);
    EXPECT_EQ(option_flag_var(r, &blank_opts), nullptr) << spelling;
    // The value 5 and the text "x" are both non-zero, so a stray store into either structure would
    // show up in the comparison.
    set_option(&blank_opts, &blank_set, r, 5, "x", 0, 0, global_dc);
  }
  EXPECT_EQ(std::memcmp(&blank_opts, zeros, sizeof zeros), 0);
  EXPECT_EQ(std::memcmp(&blank_set, zeros, sizeof zeros), 0);
  // The counterpart to the null results above: a row with a member gives that member's address
  // inside whichever structure was passed.
  EXPECT_EQ(option_flag_var(OPT_o, &blank_opts), &blank_opts.opt_o);
  EXPECT_EQ(option_flag_var(OPT_o, &blank_set), &blank_set.opt_o);
}

TEST_F(Handling, GeneratedOptionsAreNotMarkedAsGiven) {
  cl_decoded_option d;
  generate_option(OPT_v, nullptr, 1, CLASS_DRIVER, &d);
  testing::internal::CaptureStderr();
  // The argument true marks the option as generated. The handlers run and the value is stored as
  // usual, but opts_set_ is left alone, so the option does not look as if the user gave it.
  EXPECT_TRUE(
      handle_option(&opts_, &opts_set_, &d, CLASS_DRIVER, 0, 0, &driver_handlers, true, global_dc));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[driver -v]\n[common -v]\n");
  EXPECT_EQ(opts_.opt_v, 1);
  EXPECT_EQ(opts_set_.opt_v, 0);
  // The second call differs just in passing false, and that alone makes the mark appear. The
  // capture keeps the callback markers out of the test's own output.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(handle_option(&opts_, &opts_set_, &d, CLASS_DRIVER, 0, 0, &driver_handlers, false,
                            global_dc));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(opts_set_.opt_v, 1);
}

// Handlers that only record, for the walk over handler entries.
bool record_a(kiln_options *, kiln_options *, const cl_decoded_option *, unsigned, int, unsigned,
              const cl_option_handlers *, diagnostic_context *) {
  // Pushes directly instead of calling note(), so these walks need no capture of standard error.
  log_.events.push_back("A");
  return log_.driver_result;
}
bool record_b(kiln_options *, kiln_options *, const cl_decoded_option *, unsigned, int, unsigned,
              const cl_option_handlers *, diagnostic_context *) {
  log_.events.push_back("B");
  return true;
}
bool record_c(kiln_options *, kiln_options *, const cl_decoded_option *, unsigned, int, unsigned,
              const cl_option_handlers *, diagnostic_context *) {
  log_.events.push_back("C");
  return true;
}

TEST_F(Handling, HandlersAreChosenByClassMask) {
  const cl_option_handlers recorders = {
      on_unknown,
      on_wrong_language,
      3,
      {{record_a, CLASS_DRIVER}, {record_b, CLASS_COMMON}, {record_c, CLASS_TARGET}}};
  // first_accepts is what record_a will return, result is what handle_option should return, and
  // called lists the recorders expected, in order.
  struct walk_case {
    const char *spelling;
    bool first_accepts;
    bool result;
    std::vector<std::string> called;
  };
  // "-o" belongs to both the driver and common classes, so A and B run; when A refuses, the walk
  // stops with false and B is not called. "-fPIC" does not match A, so A's refusal has no effect
  // on it. "-Wall" matches none of the three, and an empty walk counts as success.
  const walk_case cases[] = {
      {"-o", true, true, {"A", "B"}}, {"-pipe", true, true, {"A"}}, {"-fPIC", true, true, {"B"}},
      {"-mcpu=", true, true, {"C"}},  {"-Wall", true, true, {}},    {"-o", false, false, {"A"}},
      {"-fPIC", false, true, {"B"}},
  };
  for (const walk_case &c : cases) {
    // Without this reset the events of earlier cases would pile up and the comparison would fail
    // from the second case on.
    log_ = callback_log{};
    log_.driver_result = c.first_accepts;
    cl_decoded_option d;
    generate_option(row_of(c.spelling), nullptr, 1, CLASS_DRIVER, &d);
    EXPECT_EQ(
        handle_option(&opts_, &opts_set_, &d, CLASS_DRIVER, 0, 0, &recorders, false, global_dc),
        c.result)
        << c.spelling;
    EXPECT_EQ(log_.events, c.called) << c.spelling;
  }

  // Only the first handler_count entries are walked.
  cl_option_handlers one = recorders;
  // "-o" would also reach B with the full count, as the first case shows, so a lone "A" proves
  // that the limit is kept.
  one.handler_count = 1;
  log_ = callback_log{};
  cl_decoded_option d;
  generate_option(OPT_o, "x", 1, CLASS_DRIVER, &d);
  EXPECT_TRUE(handle_option(&opts_, &opts_set_, &d, CLASS_DRIVER, 0, 0, &one, false, global_dc));
  EXPECT_EQ(log_.events, std::vector<std::string>{"A"});
  // The member is stored by handle_option itself and does not depend on which handlers are walked.
  EXPECT_STREQ(opts_.opt_o, "x");
}

TEST_F(Handling, CommonAndTargetHandlersAcceptFromTheDriver) {
  for (const char *spelling : {"--help", "--help=", "--target-help", "--version", "-v",
                               "-fcompare-debug-second", "-gsplit-dwarf"}) {
    cl_decoded_option d;
    generate_option(row_of(spelling), nullptr, 1, CLASS_DRIVER, &d);
    // Called directly and not through handle_option, so this checks the function's own verdict
    // with no class mask choosing the handler first.
    EXPECT_TRUE(common_handle_option(&opts_, &opts_set_, &d, CLASS_DRIVER, 0, 0, &driver_handlers,
                                     global_dc))
        << spelling;
  }
  cl_decoded_option d;
  generate_option(row_of("-mcpu="), "750", 22, CLASS_TARGET, &d);
  EXPECT_TRUE(target_handle_option(&opts_, &opts_set_, &d, CLASS_TARGET, 0, 0, &driver_handlers,
                                   global_dc));
}

TEST_F(Handling, InitialisationResetsBothStructures) {
  // SetUp has already initialised both structures, so they are filled with other values first;
  // otherwise the checks would pass even if init_options_struct did nothing.
  opts_.opt_v = 3;
  opts_.opt_o = "x";
  opts_.opt_target_flags = 5;
  opts_set_.opt_v = 1;
  opts_set_.opt_o = "";
  init_options_struct(&opts_, &opts_set_);
  EXPECT_EQ(opts_.opt_v, 0);
  EXPECT_EQ(opts_.opt_o, nullptr);
  EXPECT_EQ(opts_.opt_target_flags, 0u);
  EXPECT_EQ(opts_set_.opt_v, 0);
  EXPECT_EQ(opts_set_.opt_o, nullptr);
  EXPECT_EQ(global_options_init.opt_v, 0);
  EXPECT_EQ(global_options_init.opt_print_prog_name, nullptr);
}

// --- generated records ---

struct generate_case {
  // The row's spelling, which row_of turns into an index, so the cases do not depend on the order
  // of the option table.
  const char *row;
  const char *argument;
  int64_t value;
  unsigned mask;
  // BAD_LANGUAGE is expected when the row's class is not in mask: "-fPIC" has it under
  // CLASS_DRIVER and is free of it under CLASS_COMMON.
  int errors;
  std::vector<std::string> canonical;
  const char *typed;
};

TEST_F(Handling, GeneratedRecords) {
  // The row decides how the argument is attached. "-o" with "app.elf" gives two canonical
  // elements, joined by a space in the typed text, while "-specs=" with "x.specs" gives the single
  // element "-specs=x.specs". A value of 0 turns "-fPIC" into its negative spelling, "-fno-PIC".
  const generate_case cases[] = {
      {"-fPIC", nullptr, 1, CLASS_DRIVER, BAD_LANGUAGE, {"-fPIC"}, "-fPIC"},
      {"-fPIC", nullptr, 0, CLASS_COMMON, 0, {"-fno-PIC"}, "-fno-PIC"},
      {"-o", "app.elf", 1, CLASS_DRIVER, 0, {"-o", "app.elf"}, "-o app.elf"},
      {"-l", "phobos2", 1, CLASS_DRIVER, 0, {"-l", "phobos2"}, "-l phobos2"},
      {"-specs=", "x.specs", 1, CLASS_DRIVER, 0, {"-specs=x.specs"}, "-specs=x.specs"},
      {"-mcpu=", "750", 22, CLASS_DRIVER, BAD_LANGUAGE, {"-mcpu=750"}, "-mcpu=750"},
      {"-mabi=d32", nullptr, 1, CLASS_DRIVER, BAD_LANGUAGE, {"-mabi=d32"}, "-mabi=d32"},
  };
  for (const generate_case &c : cases) {
    cl_decoded_option d;
    std::memset(&d, 0xa5, sizeof d);  // every field must be written
    generate_option(row_of(c.row), c.argument, c.value, c.mask, &d);
    EXPECT_EQ(d.option_index, row_of(c.row));
    EXPECT_EQ(text(d.argument), text(c.argument)) << c.row;
    EXPECT_EQ(d.numeric_value, c.value) << c.row;
    EXPECT_EQ(d.error_bits, c.errors) << c.row;
    EXPECT_EQ(d.use_warning, nullptr) << c.row;
    EXPECT_EQ(canonical(d), c.canonical) << c.row;
    EXPECT_EQ(d.canonical_form_count, c.canonical.size()) << c.row;
    EXPECT_STREQ(d.typed_text, c.typed);
  }
}

TEST_F(Handling, GeneratedNonDriverRowGoesToTheWrongLanguageCallback) {
  cl_decoded_option d;
  generate_option(row_of("-fPIC"), nullptr, 1, CLASS_DRIVER, &d);
  // The BAD_LANGUAGE bit set by generate_option sends the record to the callback just as a decoded
  // one would be, and no handler sees it.
  EXPECT_EQ(read(d), "[wrong-language -fPIC 0x80000]\n");
  // read_cmdline_option reports nothing of its own here; whether a wrong-language option is an
  // error is up to the callback.
  EXPECT_EQ(count(DIAG_ERROR), 0);
}

TEST_F(Handling, GeneratedInputFile) {
  cl_decoded_option d;
  std::memset(&d, 0xa5, sizeof d);
  // An input file has no row, so the file name serves as argument, typed text and sole canonical
  // element at once. The fill above makes a field left unwritten show up in the checks.
  generate_option_input_file("main.d", &d);
  EXPECT_EQ(d.option_index, OPTION_INPUT_FILE);
  EXPECT_STREQ(d.argument, "main.d");
  EXPECT_STREQ(d.typed_text, "main.d");
  EXPECT_EQ(canonical(d), std::vector<std::string>{"main.d"});
  EXPECT_EQ(d.canonical_form_count, 1u);
  EXPECT_EQ(d.numeric_value, 1);
  EXPECT_EQ(d.error_bits, 0);
  EXPECT_EQ(d.use_warning, nullptr);
}

}  // namespace
