// Recording the command line: what process_command makes of decoded options
// (switches, input files, option lists and the driver's settings).

#include "driver/command-line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/compare-debug.h"
#include "driver/compilers.h"
#include "driver/prefixes.h"
#include "driver/run-context.h"
#include "driver/spec-eval.h"
#include "options/opts.h"
#include "tests/driver/decode-support.h"
#include "tests/driver/driver-state-support.h"

namespace {

namespace fs = std::filesystem;

// Runs command lines through decode_for_driver and process_command and checks what they leave in
// the run. The fixture works in a scratch directory, owns the current run and keeps the argument
// strings that decoded records point into. record() does the decoding and processing and hands
// back what was printed, after which the accessors, inputs() and expect_switches() look at the
// result. Recording again without reset() or fresh_run() continues in the same run, so tests that
// loop over cases start over each time.
struct expected_switch {
  // Spelled without the leading dash. A joined value can be part of the name, as in "Llibdir",
  // while a separate one goes to the arguments, as "dir/" does for "B".
  std::string name;
  std::vector<std::string> arguments;
  bool accepted;
  bool in_option_table;
};

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    reset();
    // The process id keeps test processes that run side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("kiln-cl-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    // The tests use relative names, so touch() and the driver must both resolve them in this
    // directory.
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so that the process does not keep a working
    // directory that is gone.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // Forgets everything an earlier command line recorded.
  void reset() {
    // Clears the state shared by the whole process, which replacing the run alone would not touch.
    reset_driver_state();
    fresh_run();
  }
  // A run of its own for the next command line, with the options' defaults.
  void fresh_run() { run_.emplace(); }

  // This and the next two accessors refer into the current run. fresh_run() destroys that run, so
  // don't hold such a reference across it.
  command_line_state &line() { return run_->line; }
  compare_debug_state &compare_debug() { return run_->compare_debug; }
  kiln_options &options() { return run_->options; }

  // The temporary stream closes at the end of the statement, so the file is complete when this
  // returns.
  static void touch(const std::string &name) { std::ofstream(name) << "x"; }

  // Decodes and records `args` (the program name is added) and returns what
  // the diagnostics printed (unless `capture` is false, for death tests).
  std::string record(std::vector<std::string> args, bool capture = true) {
    // The strings are stored in a member, not a local, because what the run records may still
    // point at them after this returns.
    std::vector<cl_decoded_option> decoded = decode_for_driver(args, args_);
    // Capturing would redirect the standard error that a death test wants to match, so this path
    // leaves the stream alone.
    if (!capture) {
      process_command(*run_, decoded, run_->options, run_->options_set);
      return "";
    }
    testing::internal::CaptureStderr();
    process_command(*run_, decoded, run_->options, run_->options_set);
    return testing::internal::GetCapturedStderr();
  }

  void expect_switches(const std::vector<expected_switch> &expected) {
    // The loop indexes both vectors with the same i, so the sizes have to agree first. A failure
    // here returns from this helper only, and the calling test goes on.
    ASSERT_EQ(line().switches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const switch_record &s = line().switches[i];
      SCOPED_TRACE("switch " + std::to_string(i) + " " + s.name);
      EXPECT_EQ(s.name, expected[i].name);
      EXPECT_EQ(s.arguments, expected[i].arguments);
      EXPECT_EQ(s.accepted, expected[i].accepted);
      EXPECT_EQ(s.in_option_table, expected[i].in_option_table);
      // Recording must leave the liveness and the mark at their initial values, whatever the
      // switch, so expected_switch has no fields for them.
      EXPECT_EQ(s.live_state, 0u);
      EXPECT_FALSE(s.marked);
    }
  }

  // Keeps the order of the command line. An input without a language shows as "(none)", which sets
  // it apart from the "*" given to linker words.
  std::vector<std::pair<std::string, std::string>> inputs() {
    std::vector<std::pair<std::string, std::string>> result;
    for (const infile &f : line().infiles)
      result.emplace_back(f.file_name, f.language_name.value_or("(none)"));
    return result;
  }

  // Empty, as the run's table is while the run reads its command line.
  compiler_table &compilers() { return run_->compilers; }

 private:
  fs::path dir_, old_cwd_;
  std::vector<std::string> args_;  // decoded records point into these
  // An optional lets fresh_run() build a new run in place. It is declared after args_ so that it
  // is destroyed first, while the strings still exist.
  std::optional<run_context> run_;
};

TEST_F(CommandLineTest, SavesSwitchesWithTheirAcceptanceAndTableMark) {
  // The input has to exist, or an error about the missing file would join the expected warning.
  touch("main.d");
  EXPECT_EQ(record({"-c", "-O2", "-mrvl", "-fbogus", "-Wno-frob", "-save-temps", "-pipe", "-B",
                    "dir/", "-MD", "main.d", "-specs=my.specs", "-static-libkiln"}),
            "kiln: warning: -pipe ignored because -save-temps specified\n");
  expect_switches({
      {"c", {}, false, true},
      {"O2", {}, false, true},
      {"mrvl", {}, false, true},
      {"fbogus", {}, false, false},   // unknown: only a user spec may accept it
      {"Wno-frob", {}, false, true},  // unknown -Wno-: passed on with -W options
      {"save-temps", {}, true, true},
      {"pipe", {}, true, true},
      {"B", {"dir/"}, true, true},
      {"MD", {}, false, true},  // the driver takes no argument for -MD
      {"specs=my.specs", {}, true, true},
      {"static-libkiln", {}, true, true},
  });
  EXPECT_TRUE(line().have_c);
  // The conflict with -save-temps clears only the option's value; the "pipe" switch is still
  // recorded above.
  EXPECT_EQ(options().opt_pipe, 0);
  EXPECT_EQ(line().user_specs, std::vector<std::string>{"my.specs"});
  // main.d comes right after -MD and still counts as an input, so -MD did not consume it.
  EXPECT_EQ(inputs(), (std::vector<std::pair<std::string, std::string>>{{"main.d", "(none)"}}));
}

TEST_F(CommandLineTest, OutputIsOneSwitchWhateverItsSpelling) {
  for (std::vector<std::string> spelling : {std::vector<std::string>{"-oout.elf"},
                                            {"-o", "out.elf"},
                                            {"--output=out.elf"},
                                            {"--output", "out.elf"}}) {
    // Without this the switches of the earlier spellings would pile up and the size check would
    // fail.
    reset();
    EXPECT_EQ(record(spelling), "");
    SCOPED_TRACE(spelling[0]);
    // Even the joined "-oout.elf" is split into the name "o" and one argument, unlike "-Llibdir",
    // which stays a single name.
    expect_switches({{"o", {"out.elf"}, false, true}});
    EXPECT_TRUE(line().have_o);
    EXPECT_STREQ(options().opt_o, "out.elf");
  }
}

TEST_F(CommandLineTest, PassThroughOptionsFillTheirLists) {
  touch("a.o");
  // -c: no link, so the D language driver adds no libraries.
  EXPECT_EQ(record({"-c", "-Wa,-a,,-b", "-Wp,-DX", "-Xassembler", "--gstabs", "-Xpreprocessor",
                    "-P", "a.o", "-Wl,-Map,out.map", "-lfoo", "-Xlinker", "--gc-sections", "-L",
                    "libdir", "-Fframes"}),
            "");
  // "-Wa,-a,,-b" is cut at every comma and the empty piece is kept, giving "-a", "" and "-b". The
  // -Xassembler word is then added whole.
  EXPECT_EQ(line().assembler_options, (std::vector<std::string>{"-a", "", "-b", "--gstabs"}));
  EXPECT_EQ(line().preprocessor_options, (std::vector<std::string>{"-DX", "-P"}));
  // Linker words are recorded as inputs with the language "*", which keeps their place relative to
  // the object files. "-Wl,-Map,out.map" yields two of them.
  EXPECT_EQ(inputs(), (std::vector<std::pair<std::string, std::string>>{{"a.o", "(none)"},
                                                                        {"-Map", "*"},
                                                                        {"out.map", "*"},
                                                                        {"-lfoo", "*"},
                                                                        {"--gc-sections", "*"}}));
  // The separate words "-L" and "libdir" end up as one name with no arguments.
  expect_switches(
      {{"c", {}, false, true}, {"Llibdir", {}, false, true}, {"Fframes", {}, false, true}});
}

TEST_F(CommandLineTest, LanguageFromDashXAppliesToLaterInputs) {
  touch("a");
  touch("b");
  // "-x none" ends the effect of the earlier "-x c", so "b" gets no language.
  EXPECT_EQ(record({"-x", "c", "a", "-x", "none", "b"}), "");
  EXPECT_EQ(inputs(),
            (std::vector<std::pair<std::string, std::string>>{{"a", "c"}, {"b", "(none)"}}));
}

TEST_F(CommandLineTest, DashXAfterTheLastInputIsWarnedAbout) {
  touch("a.o");
  EXPECT_EQ(record({"-c", "a.o", "-x", "c"}),
            "kiln: warning: '-x c' after last input file has no effect\n");
}

TEST_F(CommandLineTest, MissingInputIsReportedAndDropped) {
  touch("here.d");
  // Reading goes on after the missing file, and "-" for standard input is taken without looking
  // for a file of that name.
  EXPECT_EQ(record({"-c", "gone.d", "here.d", "-"}),
            "kiln: error: gone.d: No such file or directory\n");
  EXPECT_EQ(inputs(), (std::vector<std::pair<std::string, std::string>>{{"here.d", "(none)"},
                                                                        {"-", "(none)"}}));
  EXPECT_TRUE(seen_error());
}

TEST_F(CommandLineTest, ArchiveMemberOffsetsCheckTheArchive) {
  touch("lib.a");
  // What follows the '@' must be a complete number: 0x1000, 4096 and 010 pass. With "0xg" or
  // nothing after it, the whole text is taken as a file name, and no such file exists. For
  // "nolib.a@0x10" the number is fine but the archive is missing, and the error still quotes the
  // whole text.
  struct {
    const char *text;
    const char *error;  // empty: recorded
  } cases[] = {
      {"lib.a@0x1000", ""},
      {"lib.a@4096", ""},
      {"lib.a@010", ""},
      {"nolib.a@0x10", "kiln: error: nolib.a@0x10: No such file or directory\n"},
      {"lib.a@0xg", "kiln: error: lib.a@0xg: No such file or directory\n"},
      {"lib.a@", "kiln: error: lib.a@: No such file or directory\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    reset();
    EXPECT_EQ(record({"-c", c.text}), c.error);
    // An empty error string means that the input was accepted, so one record is expected;
    // otherwise none.
    EXPECT_EQ(line().infiles.size(), *c.error ? 0u : 1u);
  }
}

TEST_F(CommandLineTest, SaveTempsObjectBaseIsTheOutputLessItsSuffix) {
  // Only the last suffix of the file name goes: "a.b.c" gives "a.b", and the dot in "dir.x/out"
  // belongs to the directory, so nothing is cut.
  struct {
    const char *output;
    const char *prefix;
  } cases[] = {{"dir/out.o", "dir/out"}, {"dir.x/out", "dir.x/out"}, {"a.b.c", "a.b"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.output);
    reset();
    record({"-save-temps=obj", "-o", c.output});
    // Stops here if no prefix was set, because the next line dereferences it.
    ASSERT_TRUE(line().save_temps_prefix);
    EXPECT_EQ(*line().save_temps_prefix, c.prefix);
    EXPECT_EQ(line().save_temps_length, std::string(c.prefix).size());
    EXPECT_EQ(line().save_temps_flag, SAVE_TEMPS_OBJ);
  }
  reset();
  // With "cwd" no prefix is derived, although -o names an output in another directory.
  record({"-save-temps=cwd", "-o", "dir/out.o"});
  EXPECT_FALSE(line().save_temps_prefix);
  EXPECT_EQ(line().save_temps_flag, SAVE_TEMPS_CWD);
}

TEST_F(CommandLineTest, UnknownSaveTempsWordStopsTheReadingAndIsLeftToTheCaller) {
  // Nothing after it is read: no error, no switch, no input.
  EXPECT_EQ(record({"-O2", "-save-temps=everything", "-no-such-option", "late.d"}), "");
  // Kept as typed, with its dash, unlike the names of recorded switches.
  EXPECT_EQ(line().unusable_option, "-save-temps=everything");
  expect_switches({{"O2", {}, false, true}});
  EXPECT_TRUE(line().infiles.empty());
  // The call exits the process, so EXPECT_EXIT runs it in a child and the checks below still take
  // place.
  EXPECT_EXIT(report_unusable_option(line()), testing::ExitedWithCode(1),
              "^kiln: fatal error: '-save-temps=everything' is an unknown -save-temps option\n"
              "compilation terminated.\n$");
  reset();
  record({"-save-temps=obj"});
  EXPECT_FALSE(line().unusable_option);
}

TEST_F(CommandLineTest, HelpAndVersionReplaceTheInputsByTheHelpDummy) {
  // The file exists, so its absence from the inputs is due to the request and not to a failed
  // lookup.
  touch("a.d");
  for (const char *request : {"--help", "--version", "--target-help", "--help=warnings"}) {
    SCOPED_TRACE(request);
    reset();
    record({request, "a.d"});
    EXPECT_EQ(inputs(), (std::vector<std::pair<std::string, std::string>>{{"help-dummy", "c"}}));
  }
  fresh_run();
  record({"--help"});
  EXPECT_TRUE(line().print_help_list);
  // The request is also handed on, as a plain "--help", to the assembler and the linker.
  EXPECT_EQ(line().assembler_options, std::vector<std::string>{"--help"});
  EXPECT_EQ(line().linker_options, std::vector<std::string>{"--help"});
}

TEST_F(CommandLineTest, DriverSettingsAndMembers) {
  record({"-###", "-###", "--sysroot=/sys", "-print-prog-name=as", "-print-prog-name=ld",
          "-print-libkiln-file-name", "-pass-exit-codes", "-wrapper", "gdb,--args"});
  // Each -### is counted, so two give 2, while the verbose option they turn on stays at 1.
  EXPECT_EQ(line().verbose_only_flag, 2);
  EXPECT_EQ(options().opt_v, 1);
  EXPECT_EQ(line().target_system_root, "/sys");
  EXPECT_TRUE(line().target_system_root_changed);
  // The later of two -print-prog-name options replaces the earlier one.
  EXPECT_STREQ(options().opt_print_prog_name, "ld");
  // -print-libkiln-file-name has no value of its own; it asks for the file name "libkiln.a".
  EXPECT_STREQ(options().opt_print_file_name, "libkiln.a");
  EXPECT_EQ(options().opt_pass_exit_codes, 1);
  EXPECT_STREQ(options().opt_wrapper, "gdb,--args");
  EXPECT_TRUE(line().switches.empty());  // none of these is saved
}

TEST_F(CommandLineTest, TimeFileIsOpenedForAppending) {
  record({"-time=first.log", "-time=times.log"});
  ASSERT_TRUE(line().report_times_to_file);
  // The first file exists although the second option replaced it, so each file is opened as its
  // option is read.
  EXPECT_TRUE(fs::exists("first.log"));
  EXPECT_TRUE(fs::exists("times.log"));
  fresh_run();
  record({"-time=no/such/dir/t.log"});
  // A file that cannot be opened leaves nothing to report to, and missing directories are not
  // created.
  EXPECT_FALSE(line().report_times_to_file);
}

TEST_F(CommandLineTest, CompilerOnlyOptionsRejectedByTheDriver) {
  EXPECT_EQ(record({"-quiet", "-version"}),
            "kiln: error: unrecognized command line option '-quiet'\n"
            "kiln: error: unrecognized command line option '-version'; did you mean"
            " '--version'?\n");
  EXPECT_TRUE(line().switches.empty());
}

TEST_F(CommandLineTest, SuggestionsForRejectedOptionsNameTheLanguagesOfTheGivenTable) {
  // While the command line is read the run's table is still empty, so only
  // the driver's own options are near; a self spec reads its words with
  // the full table, whose languages bring -MD.
  EXPECT_EQ(record({"-MD_"}), "kiln: error: unrecognized command line option '-MD_'\n");
  // Fills the table of the same run, so the two calls differ only in which languages the
  // suggestion can draw on.
  compilers().reset_to_builtin();
  EXPECT_EQ(record({"-MD_"}),
            "kiln: error: unrecognized command line option '-MD_'; did you mean '-MD'?\n");
}

TEST_F(CommandLineTest, CompareDebugOptionsAndEnvironment) {
  struct {
    std::vector<std::string> args;
    const char *environment;  // KILN_COMPARE_DEBUG, or null
    int compare_debug;
    // Null means that compare_debug_opt is not checked for that case.
    const char *opt;
    // The value after the '=' is the option in force, so a request to turn the comparison off
    // leaves "fcompare-debug=" with nothing behind it. The environment value "0" records no switch
    // at all, while "yes" acts like the bare option.
    std::vector<std::string> switches;
  } cases[] = {
      {{"-fcompare-debug"}, nullptr, 1, "-gtoggle", {"fcompare-debug=-gtoggle"}},
      {{"-fcompare-debug=-O0"}, nullptr, 1, "-O0", {"fcompare-debug=-O0"}},
      // Pruning leaves only the later of the two, which shuts out the
      // environment too.
      {{"-fcompare-debug", "-fno-compare-debug"}, "1", 0, nullptr, {"fcompare-debug="}},
      {{"-fcompare-debug="}, nullptr, 0, nullptr, {"fcompare-debug="}},
      {{}, "-O1 -g", 1, "-O1 -g", {"fcompare-debug=-O1 -g"}},
      {{}, "yes", 1, "-gtoggle", {"fcompare-debug=-gtoggle"}},
      {{}, "0", 0, nullptr, {}},
      {{"-fcompare-debug-second"}, nullptr, 0, nullptr, {"fcompare-debug-second"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(environment)") : c.args[0]);
    reset();
    // Set before record(), because the variable takes effect while the command line is processed.
    if (c.environment)
      setenv("KILN_COMPARE_DEBUG", c.environment, 1);
    record(c.args);
    EXPECT_EQ(compare_debug().compare_debug, c.compare_debug);
    if (c.opt)
      EXPECT_STREQ(compare_debug().compare_debug_opt, c.opt);
    std::vector<std::string> names;
    for (const switch_record &s : line().switches) {
      names.push_back(s.name);
      EXPECT_FALSE(s.accepted);
      EXPECT_TRUE(s.in_option_table);
    }
    EXPECT_EQ(names, c.switches);
  }
  reset();
}

TEST_F(CommandLineTest, EachRunRecordsIntoItsOwnCommandLine) {
  record({"-O2", "-fcompare-debug"});
  // A second run, processed while the fixture's run is still alive. The first run is checked only
  // afterwards, so anything the second one wrote into it would show.
  run_context other;
  std::vector<std::string> storage;
  std::vector<cl_decoded_option> decoded = decode_for_driver({"-g"}, storage);
  process_command(other, decoded, other.options, other.options_set);
  expect_switches({{"O2", {}, false, true}, {"fcompare-debug=-gtoggle", {}, false, true}});
  EXPECT_EQ(compare_debug().compare_debug, COMPARE_DEBUG_FIRST);
  ASSERT_EQ(other.line.switches.size(), 1u);
  EXPECT_EQ(other.line.switches[0].name, "g");
  // The first run asked for a comparison; this one did not and must not pick it up.
  EXPECT_EQ(other.compare_debug.compare_debug, COMPARE_DEBUG_OFF);
}

TEST_F(CommandLineTest, AnImmediateQueryStopsTheReadingAndIsLeftToTheMainSequence) {
  struct {
    // The second word is the query in each case, which the trace below relies on. In the
    // -dumpspecs case a -dumpversion follows, and the first query wins because reading stops
    // there.
    std::vector<std::string> args;
    immediate_query query;
    std::string prefix;
  } cases[] = {
      {{"-O2", "-dumpversion", "-no-such-option", "late.d"}, immediate_query::DUMPVERSION, ""},
      {{"-O2", "-dumpmachine", "-no-such-option"}, immediate_query::DUMPMACHINE, ""},
      {{"-O2", "-dumpspecs", "-dumpversion"}, immediate_query::DUMPSPECS, ""},
      {{"-O2", "--complete=-fno-", "-no-such-option"}, immediate_query::COMPLETE, "-fno-"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1]);
    reset();
    // Nothing after the query is read: no error, no switch, no input.
    EXPECT_EQ(record(c.args), "");
    EXPECT_EQ(line().query, c.query);
    // Only --complete= carries a prefix; for the other queries it stays empty.
    EXPECT_EQ(line().completion_prefix, c.prefix);
    expect_switches({{"O2", {}, false, true}});
    EXPECT_TRUE(line().infiles.empty());
  }
  reset();
  record({"-O2"});
  EXPECT_EQ(line().query, immediate_query::NONE);
}

TEST_F(CommandLineTest, BOptionsGoToTheSearchListsOfTheirRun) {
  run_context run;
  std::vector<std::string> storage;
  // Covers both the joined and the separate form of -B.
  std::vector<cl_decoded_option> decoded = decode_for_driver({"-Bone/", "-B", "two/"}, storage);
  process_command(run, decoded, run.options, run.options_set);
  // A self spec's -B reaches the run through the run's evaluator.
  do_self_spec(run.evaluator, "-Bthree/");
  // Every -B directory must be in all three lists, not only in the one for programs.
  for (const path_prefix *list :
       {&run.paths.exec_prefixes, &run.paths.startfile_prefixes, &run.paths.include_prefixes}) {
    SCOPED_TRACE(list->list_name);
    std::vector<std::string> b_directories;
    // The lists can hold directories from other sources, so only entries of the -B class are
    // compared. They must keep the order in which they were given, with the self spec's directory
    // last.
    for (const prefix_entry &entry : list->entries)
      if (entry.order_class == ORDER_B_OPTION)
        b_directories.push_back(entry.directory);
    EXPECT_EQ(b_directories, (std::vector<std::string>{"one/", "two/", "three/"}));
  }
}

}  // namespace
