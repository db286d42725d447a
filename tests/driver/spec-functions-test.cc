// Spec functions: the %: call syntax, how arguments are evaluated around the
// caller's state, and each built-in function of the table.

#include "driver/current-input.h"
#include "driver/spec-functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/run-context.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "options/opts.h"
#include "tests/diagnostics/expected-output.h"
#include "tests/driver/driver-state-support.h"
#include "tests/driver/recording-runner.h"
#include "tests/driver/run-evaluator.h"
#include "tests/host/scratch-dir.h"

namespace {

using diagnostics_test::exactly;
using words = std::vector<std::string>;

// What a fatal error with `message` writes before the driver exits with 1.
std::string fatal(const std::string &message) {
  // The whole of standard error has to match, so a second message or a missing closing line fails
  // the test.
  return exactly("kiln: fatal error: " + message + "\ncompilation terminated.\n");
}

// Fixture with a complete evaluator of its own, on a bare run: tests add the switches, input names
// and search prefixes they need. Functions are reached either through a `%:` spec, which also
// evaluates their result, or by a direct call, which shows the raw result.
class SpecFunctionsTest : public testing::Test {
 protected:
  recording_runner runner;
  file_guard_state guards;
  main_sequence_state sequence;
  run_context run;  // the command line the functions read
  compiler_table &compilers = run.compilers;
  // Declared after everything it is built from, because member initializers run in the order of
  // declaration.
  spec_evaluator evaluator = evaluator_of(run, runner, guards, sequence);

  void SetUp() override { reset_driver_state(); }
  // The environment belongs to the whole process, so a value left behind would be visible to the
  // tests that follow.
  void TearDown() override { unsetenv(variable); }

  // The words that evaluating `spec` leaves in the argument vector.
  words evaluate(const char *spec) {
    EXPECT_EQ(evaluate_spec_words(evaluator, spec), 0) << spec;
    return evaluator.state.argbuf;
  }

  // Adds a switch as if it had been typed. The name comes without its leading dash, and separate
  // arguments go into their own vector: `-o out.o` is the name `o` with one argument.
  void add_switch(const std::string &name, std::vector<std::string> arguments = {},
                  uint32_t live_state = 0) {
    switch_record s;
    s.name = name;
    s.arguments = std::move(arguments);
    s.live_state = live_state;
    s.in_option_table = true;
    run.line.switches.push_back(s);
  }

  // The specs below spell this name out inside their string literals, so both have to change
  // together.
  static constexpr const char *variable = "KILN_SPEC_FUNCTION_TEST";
};

TEST_F(SpecFunctionsTest, LookupTakesExactNamesOnly) {
  for (const char *name :
       {"getenv", "if-exists", "if-exists-else", "replace-outfile", "remove-outfile",
        "version-compare", "include", "find-file", "find-plugindir", "print-asm-header",
        "pass-through-libs", "replace-extension"}) {
    SCOPED_TRACE(name);
    const spec_function_entry *entry = lookup_spec_function(name);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, name);
  }
  // A shortened name, a longer one, another case, an underscore for the dash and a trailing blank
  // all have to miss, as does the empty name.
  for (const char *name : {"", "get", "getenv2", "GETENV", "if_exists", "replace-extension "})
    EXPECT_EQ(lookup_spec_function(name), nullptr) << name;
}

// ---- Call syntax and evaluation state ----

TEST_F(SpecFunctionsTest, CallsAreEvaluatedInPlace) {
  // Gives `%{o*:%*}` a value to substitute, so that the first row shows a nested brace spec
  // evaluated before the function sees its arguments.
  add_switch("o", {"dir.x/out.o"});
  // In the nested row, the inner call turns a/b.c into a/b.d, and the outer one replaces .d with
  // .e.
  struct {
    const char *spec;
    words expected;
  } cases[] = {
      // The argument text runs to the matching parenthesis.
      {"%:replace-extension(%{o*:%*} .dwo) next", {"dir.x/out.dwo", "next"}},
      // The result of an inner call is an argument word of the outer one.
      {"%:replace-extension(%:replace-extension(a/b.c .d) .e)", {"a/b.e"}},
      // The result text is a spec: its blanks separate words.
      {"%:pass-through-libs(-lc x.a)",
       {"-plugin-opt=-pass-through=-lc", "-plugin-opt=-pass-through=x.a"}},
      // A function without a result leaves the argument around the call whole.
      {"pre%:remove-outfile(x.o)post", {"prepost"}},
      // A result ends the argument it was appended to.
      {"-I%:replace-extension(inc/x .d) y", {"-Iinc/x.d", "y"}},
      {"%:replace-extension(a .o)b", {"a.o", "b"}},
      {"%:if-exists(relative) alone", {"alone"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(evaluate(c.spec), c.expected);
    // The nesting count has to be back at 0 after every call, including the row with a call inside
    // a call.
    EXPECT_EQ(evaluator.state.processing_spec_function, 0);
  }
}

TEST_F(SpecFunctionsTest, TheCallerStateSurvivesTheCall) {
  add_switch("o", {"out.o"});
  // Every field gets a value that differs from a fresh state, so a field that the call resets and
  // fails to restore shows up below. The count of 1 imitates a call made while another is being
  // processed.
  evaluator.state.argbuf = {"prog", "-x"};
  evaluator.state.obstack = "-Wa,";
  evaluator.state.arg_going = true;
  evaluator.state.delete_this_arg = 2;
  evaluator.state.this_is_output_file = true;
  evaluator.state.this_is_library_file = true;
  evaluator.state.this_is_linker_script = true;
  const char *suffix = ".d";
  evaluator.state.suffix_subst = suffix;
  evaluator.state.processing_spec_function = 1;

  // The argument text is a spec of its own: it evaluates to the two words out.o and .s, which have
  // to be collected without touching the caller's argbuf or its half-built argument `-Wa,`.
  spec_function_result result = eval_spec_function(evaluator, "replace-extension", "%{o*:%*} .s");
  EXPECT_EQ(result, "out.s");
  EXPECT_EQ(evaluator.state.argbuf, (words{"prog", "-x"}));
  EXPECT_EQ(evaluator.state.obstack, "-Wa,");
  EXPECT_TRUE(evaluator.state.arg_going);
  EXPECT_EQ(evaluator.state.delete_this_arg, 2);
  EXPECT_TRUE(evaluator.state.this_is_output_file);
  EXPECT_TRUE(evaluator.state.this_is_library_file);
  EXPECT_TRUE(evaluator.state.this_is_linker_script);
  EXPECT_EQ(evaluator.state.suffix_subst, suffix);
  EXPECT_EQ(evaluator.state.processing_spec_function, 1);
}

TEST_F(SpecFunctionsTest, HandleReturnsThePositionAfterTheCallOrNullOnFailure) {
  const char *call = "replace-extension((a) .o)rest";
  // The parentheses of `(a)` are balanced and belong to the argument, so the call ends at the
  // second closing one. The expected pointer is the start of `rest` within the same string, where
  // the caller goes on scanning.
  EXPECT_EQ(handle_spec_function(evaluator, call), call + std::string_view(call).find("rest"));
  EXPECT_EQ(evaluator.state.processing_spec_function, 0);

  // The result "%ebad" reports an error when it is evaluated.
  testing::internal::CaptureStderr();
  // The backslash protects `%` while the arguments are evaluated, so the function receives `%ebad`
  // as plain text and returns it. Only the evaluation of that result meets `%e`, which makes the
  // call fail with a null pointer.
  EXPECT_EQ(handle_spec_function(evaluator, "if-exists-else(/no/such/file \\%ebad)rest"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kiln: error: bad\n");
  // The count is restored on the failure path too.
  EXPECT_EQ(evaluator.state.processing_spec_function, 0);

  // The same failure seen from the outside: the null pointer becomes a negative status. The text
  // was checked above, so here it is captured only to keep it out of the test log.
  testing::internal::CaptureStderr();
  EXPECT_LT(evaluate_spec_words(evaluator, "%:if-exists-else(/no/such/file \\%ebad) rest"), 0);
  testing::internal::GetCapturedStderr();
}

using SpecFunctionsDeathTest = SpecFunctionsTest;

TEST_F(SpecFunctionsDeathTest, MalformedCallsAreFatal) {
  // A name runs up to the opening parenthesis, and a blank or `%` inside it is malformed.
  // `%:getenv(X (y)` closes only the inner parenthesis, so its argument list never ends. `%:()` is
  // well formed but names no function.
  struct {
    const char *spec;
    const char *message;
  } cases[] = {
      {"%:get env(X y)", "malformed spec function name"},
      {"%:getenv%(X)", "malformed spec function name"},
      {"%:getenv", "no arguments for spec function"},
      {"%:", "no arguments for spec function"},
      {"%:getenv(X (y)", "malformed spec function arguments"},
      {"%:getenv(", "malformed spec function arguments"},
      {"%:no-such(x)", "unknown spec function 'no-such'"},
      {"%:()", "unknown spec function ''"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EXIT(evaluate_spec_words(evaluator, c.spec), testing::ExitedWithCode(1),
                fatal(c.message));
  }
}

TEST_F(SpecFunctionsDeathTest, FailedArgumentsAreFatal) {
  // `%e` takes the rest of the argument text as its message, so the extension becomes part of it:
  // `no .o`. The failure is then reported a second time, with the function's name, as a fatal
  // error.
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%:replace-extension(a %eno .o)"),
              testing::ExitedWithCode(1),
              exactly("kiln: error: no .o\n"
                      "kiln: fatal error: error in args to spec function 'replace-extension'\n"
                      "compilation terminated.\n"));
}

TEST_F(SpecFunctionsDeathTest, WrongArgumentCountsAreFatal) {
  // version-compare takes four arguments with a one-version operator (operator, version, switch
  // prefix, result) and five with a range operator, which needs two versions. `>= 1 2 mv= x` is
  // thus one too many.
  struct {
    const char *spec;
    const char *message;
  } cases[] = {
      {"%:replace-outfile(a.o)", "wrong number of arguments to %:replace-outfile"},
      {"%:replace-outfile(a.o b.o c.o)", "wrong number of arguments to %:replace-outfile"},
      {"%:remove-outfile()", "wrong number of arguments to %:remove-outfile"},
      {"%:remove-outfile(a.o b.o)", "wrong number of arguments to %:remove-outfile"},
      {"%:include()", "wrong number of arguments to %:include"},
      {"%:include(a.specs b.specs)", "wrong number of arguments to %:include"},
      {"%:find-file()", "wrong number of arguments to %:find-file"},
      {"%:find-file(a b)", "wrong number of arguments to %:find-file"},
      {"%:find-plugindir(plugin)", "wrong number of arguments to %:find-plugindir"},
      {"%:replace-extension(a.c)", "too few arguments to %:replace-extension"},
      {"%:replace-extension(a.c .o .s)", "too few arguments to %:replace-extension"},
      {"%:version-compare(>= 1)", "too few arguments to %:version-compare"},
      {"%:version-compare(>= 1 2 mv= x)", "too many arguments to %:version-compare"},
      {"%:version-compare(>< 1 mv= x)", "too many arguments to %:version-compare"},
      {"%:version-compare(!> 1 2 mv= x)", "too many arguments to %:version-compare"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EXIT(evaluate_spec_words(evaluator, c.spec), testing::ExitedWithCode(1),
                fatal(c.message));
  }
}

// getenv, if-exists and if-exists-else give nothing for a wrong count.
TEST_F(SpecFunctionsTest, LenientFunctionsGiveNothingForAWrongCount) {
  // The variable is set and `/` is an absolute path that exists, so an empty answer can come only
  // from the wrong count. An unset variable would end the process instead.
  setenv(variable, "value", 1);
  EXPECT_EQ(getenv_spec_function(evaluator, {variable}), std::nullopt);
  EXPECT_EQ(getenv_spec_function(evaluator, {variable, "a", "b"}), std::nullopt);
  EXPECT_EQ(if_exists_spec_function(evaluator, {}), std::nullopt);
  EXPECT_EQ(if_exists_spec_function(evaluator, {"/", "/"}), std::nullopt);
  EXPECT_EQ(if_exists_else_spec_function(evaluator, {"/"}), std::nullopt);
  EXPECT_EQ(if_exists_else_spec_function(evaluator, {"/", "b", "c"}), std::nullopt);
}

// ---- getenv ----

TEST_F(SpecFunctionsTest, GetenvKeepsTheValueLiteralAndEvaluatesTheSuffix) {
  // basename_length cuts the name before its suffix: the first 4 characters of main.d make `%b`
  // give main.
  sequence.input_basename = "main.d";
  sequence.basename_length = 4;
  // In the second row the backslash carries `%b` unevaluated through the argument pass, and it
  // expands when the result is evaluated, giving /main.o. The `%b` inside the variable's value has
  // to stay as it is, so the word is a%b\c/main.o.
  struct {
    const char *value;
    const char *spec;
    words expected;
  } cases[] = {
      {"/opt/my tools", "%:getenv(KILN_SPEC_FUNCTION_TEST /lib) x", {"/opt/my tools/lib", "x"}},
      // '%' and '\' in the value stay; the suffix's %b is the input's base.
      {"a%b\\c", "%:getenv(KILN_SPEC_FUNCTION_TEST /\\%b.o)", {"a%b\\c/main.o"}},
      {"", "%:getenv(KILN_SPEC_FUNCTION_TEST .x)", {".x"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    setenv(variable, c.value, 1);
    EXPECT_EQ(evaluate(c.spec), c.expected);
  }
  setenv(variable, "a b", 1);
  // The direct call shows how the value is kept literal: each of its characters gets a backslash,
  // including the blank that would otherwise split the word. The suffix is appended unescaped, so
  // its `%s` stays active.
  EXPECT_EQ(getenv_spec_function(evaluator, {variable, "%s"}), "\\a\\ \\b%s");
}

TEST_F(SpecFunctionsDeathTest, GetenvOfAnUnsetVariableIsFatal) {
  // The variable could have been set in the environment the tests were started from.
  unsetenv(variable);
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%:getenv(KILN_SPEC_FUNCTION_TEST x)"),
              testing::ExitedWithCode(1),
              fatal("environment variable 'KILN_SPEC_FUNCTION_TEST' not defined"));
}

// ---- if-exists, if-exists-else ----

TEST_F(SpecFunctionsTest, IfExistsNeedsAReadableAbsolutePath) {
  ScratchDir dir;
  std::string file = dir.write("crt0.o", "x");
  std::string cwd = std::filesystem::current_path();
  // Moving into the scratch directory makes crt0.o exist under its relative name, so those rows
  // can fail only because the path is not absolute.
  std::filesystem::current_path(dir.path());
  struct {
    std::string file;
    bool found;
  } cases[] = {
      {file, true},
      {"crt0.o", false},  // relative, even though it exists here
      {"./crt0.o", false},
      {dir.file("missing.o"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // Stays empty for the rows that should find nothing; on success the function returns the path
    // exactly as it was given.
    std::optional<std::string> found;
    if (c.found)
      found = c.file;
    EXPECT_EQ(if_exists_spec_function(evaluator, {c.file}), found);
    EXPECT_EQ(if_exists_else_spec_function(evaluator, {c.file, "fallback"}),
              c.found ? c.file : "fallback");
  }
  // The second call finds nothing and leaves no empty word, so one argument remains.
  EXPECT_EQ(evaluate(("%:if-exists(" + file + ") %:if-exists(crt0.o)").c_str()), words{file});
  EXPECT_EQ(evaluate("%:if-exists-else(crt0.o -lalt)"), words{"-lalt"});
  // The current directory is shared by the whole process, so it is put back for later tests. The
  // checks above are all non-fatal, so this line is reached even when one of them fails.
  std::filesystem::current_path(cwd);
}

// ---- replace-outfile, remove-outfile ----

TEST_F(SpecFunctionsTest, OutfileFunctionsChangeOnlyTheInputSlots) {
  // The number of input files bounds the slots the functions look at: with three inputs, only
  // outfiles[0] to outfiles[2] can change.
  run.line.infiles.resize(3);
  // The fourth slot is a language's extra slot, out of the functions' reach.
  sequence.outfiles = {"a.o", std::nullopt, "A.o", "a.o"};
  // The function works by its effect on outfiles and adds no word. Names are compared with regard
  // to case, so A.o stays, and an empty slot stays empty.
  EXPECT_EQ(evaluate("%:replace-outfile(a.o /tmp/b.o)"), words{});
  EXPECT_EQ(sequence.outfiles,
            (std::vector<std::optional<std::string>>{"/tmp/b.o", std::nullopt, "A.o", "a.o"}));

  sequence.outfiles = {"a.o", "c.o", "a.o", "a.o"};
  // Matching slots are emptied, not erased, so every other output keeps its index and still
  // belongs to the same input.
  EXPECT_EQ(evaluate("%:remove-outfile(a.o)"), words{});
  EXPECT_EQ(sequence.outfiles,
            (std::vector<std::optional<std::string>>{std::nullopt, "c.o", std::nullopt, "a.o"}));
}

// ---- find-file, find-plugindir, include ----

class SpecFunctionsFileTest : public SpecFunctionsTest {
 protected:
  void SetUp() override {
    SpecFunctionsTest::SetUp();
    // Replaces the whole prefix list, so a file is found here or not at all.
    run.paths.startfile_prefixes.entries = {
        {dir_.path() + "/", SUFFIX_AND_PLAIN, ORDER_STANDARD, false}};
    cwd_ = std::filesystem::current_path();
    // Moves to a different directory, so that a file found through the prefix cannot be confused
    // with one found by its plain name.
    std::filesystem::current_path(elsewhere_.path());
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the process has left elsewhere_ by the time that
    // object goes away.
    std::filesystem::current_path(cwd_);
    SpecFunctionsTest::TearDown();
  }

  ScratchDir dir_;        // the one start-file prefix
  ScratchDir elsewhere_;  // the current directory
  // The directory to return to in TearDown.
  std::filesystem::path cwd_;
};

TEST_F(SpecFunctionsFileTest, FindFileSearchesTheStartfilePrefixes) {
  dir_.write("crt0.o", "x");
  std::filesystem::create_directory(dir_.file("plugin"));
  // A file that no prefix holds is passed on under the name it was given.
  EXPECT_EQ(evaluate("%:find-file(crt0.o) %:find-file(none.o)"),
            (words{dir_.file("crt0.o"), "none.o"}));
  // The answer is a complete option, not a bare path. Once the directory is removed, the option
  // carries the plain name `plugin`.
  EXPECT_EQ(evaluate("%:find-plugindir()"), words{"-iplugindir=" + dir_.file("plugin")});
  std::filesystem::remove(dir_.file("plugin"));
  EXPECT_EQ(evaluate("%:find-plugindir()"), words{"-iplugindir=plugin"});
}

TEST_F(SpecFunctionsFileTest, IncludeReadsASpecsFileFromThePrefixesOrAsNamed) {
  // Each file exists in one place only: extra.specs under the prefix, local.specs in the current
  // directory. Both lookups have to work for the two words to appear.
  dir_.write("extra.specs", "*kiln_test_prefixed:\n-from-prefix\n\n");
  elsewhere_.write("local.specs", "*kiln_test_local:\n-from-cwd\n\n");
  // An include takes effect at once: the specs it defines are already known to the `%(...)`
  // references later in the same text.
  EXPECT_EQ(evaluate("%:include(extra.specs) %:include(local.specs)"
                     " %(kiln_test_prefixed) %(kiln_test_local)"),
            (words{"-from-prefix", "-from-cwd"}));
}

TEST_F(SpecFunctionsFileTest, LookupsTryTheEvaluatorsMultilibFirst) {
  // The files exist twice, at the top and under m, and each specs file sets the same spec to a
  // different word. The word that comes out tells which was read: -top, -top-inner or
  // -variant-inner.
  std::filesystem::create_directories(dir_.file("m"));
  for (const char *name : {"crt0.o", "m/crt0.o"})
    dir_.write(name, "x");
  dir_.write("extra.specs", "*kiln_test_variant:\n-top\n\n");
  dir_.write("m/extra.specs", "%include <inner.specs>\n");
  dir_.write("inner.specs", "*kiln_test_variant:\n-top-inner\n\n");
  dir_.write("m/inner.specs", "*kiln_test_variant:\n-variant-inner\n\n");
  // Set after the evaluator was built and still seen by it. The lookup then takes m/extra.specs,
  // whose %include resolves to m/inner.specs.
  run.multilib.selection.multilib_dir = "m";
  // A specs file that %:include reads finds its own %include files there too.
  EXPECT_EQ(evaluate("%:find-file(crt0.o) %:include(extra.specs) %(kiln_test_variant)"),
            (words{dir_.file("m/crt0.o"), "-variant-inner"}));
}

TEST_F(SpecFunctionsFileTest, IncludeAddsCompilerRowsToTheEvaluatorsTable) {
  dir_.write("rows.specs", ".dx:\n@d\n\n");
  // Both tables start from the same built-in rows, so any difference afterwards comes from the
  // include.
  compilers.reset_to_builtin();
  compiler_table other;
  other.reset_to_builtin();
  evaluate("%:include(rows.specs)");
  // Fatal, because the next line takes the last row to be the new one. Rows read from a file go
  // behind the built-in ones.
  ASSERT_EQ(compilers.rows.size(), size_t(n_default_compilers) + 1);
  EXPECT_STREQ(compilers.rows.back().key, ".dx");
  // The second table shows that the row went into this run's table and not into one shared by all
  // runs.
  EXPECT_EQ(other.rows.size(), size_t(n_default_compilers));
}

TEST_F(SpecFunctionsFileTest, IncludeOfAMissingFileEndsTheRun) {
  // Only the error line is printed, without the closing `compilation terminated.`, so this uses
  // `exactly` and not `fatal`.
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%:include(missing.specs)"),
              testing::ExitedWithCode(1),
              exactly("kiln: error: missing.specs: No such file or directory\n"));
}

TEST_F(SpecFunctionsFileTest, IncludeOfAMalformedFileEndsTheRunWithItsMessage) {
  // The first entry is valid and the rename behind it is not. The message has to name the file by
  // the full path under which it was found.
  dir_.write("bad.specs", "*asm:\nA\n\n%rename asm cpp\n");
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%:include(bad.specs)"), testing::ExitedWithCode(1),
              fatal(dir_.file("bad.specs") +
                    ": attempt to rename spec 'asm' to already defined spec 'cpp'"));
}

// ---- version-compare ----

TEST_F(SpecFunctionsTest, VersionCompareOperators) {
  // The range operators include the lower bound and exclude the upper: for 10.3, `>< 10.3 11`
  // holds and `>< 10.0 10.3` does not, and `<>` gives the opposite. Without a matching switch,
  // `>=` and `><` fail and the other four hold, so `!<` differs from `>=` only in that case.
  struct {
    std::vector<std::string> switch_values;  // each a switch "mversion=VALUE"
    const char *arguments;
    bool holds;
  } cases[] = {
      {{"10.3"}, ">= 10.3", true},
      {{"10.3"}, ">= 10.4", false},
      {{"10.10"}, ">= 10.9", true},  // numbers, not characters
      {{}, ">= 1", false},
      {{"10.3"}, "< 10.4", true},
      {{"10.3"}, "< 10.3", false},
      {{}, "< 1", true},
      {{"10.3"}, "!< 10.3", true},
      {{"10.3"}, "!< 10.4", false},
      {{}, "!< 1", true},
      {{"10.3"}, "!> 10.4", true},
      {{"10.3"}, "!> 10.3", false},
      {{}, "!> 1", true},
      {{"10.3"}, ">< 10.3 11", true},
      {{"10.3"}, ">< 10.0 10.3", false},
      {{"10.3"}, ">< 10.4 11", false},
      {{}, ">< 1 2", false},
      {{"10.3"}, "<> 10.4 11", true},
      {{"10.3"}, "<> 10.0 10.3", true},
      {{"10.3"}, "<> 10.0 10.4", false},
      {{}, "<> 1 2", true},
      // The last switch of the command line gives the value.
      {{"9", "10.3"}, ">= 10", true},
      {{"10.3", "9"}, ">= 10", false},
  };
  for (const auto &c : cases) {
    std::string spec = std::string("%:version-compare(") + c.arguments + " mversion= -DNEW)";
    SCOPED_TRACE(spec + " with " + std::to_string(c.switch_values.size()) + " switches");
    // The rows share one fixture, so the switches of the row before have to go.
    run.line.switches.clear();
    add_switch("mversionx");  // does not begin with the prefix
    for (const std::string &value : c.switch_values)
      add_switch("mversion=" + value);
    // A comparison that does not hold gives no word at all, not an empty one.
    EXPECT_EQ(evaluate(spec.c_str()), c.holds ? words{"-DNEW"} : words{});
  }
}

TEST_F(SpecFunctionsTest, VersionCompareSeesOnlyLiveSwitches) {
  // An ignored switch counts as absent, and `<` holds for an absent one. If its 10.3 were used, `<
  // 1` would fail.
  add_switch("mversion=10.3", {}, SWITCH_STATE_IGNORED);  // removed before any test
  EXPECT_EQ(evaluate("%:version-compare(< 1 mversion= old)"), words{"old"});
  // Now a live switch gives the value 2. Both checks below would turn out the other way with the
  // ignored 10.3.
  add_switch("mversion=2");
  EXPECT_EQ(evaluate("%:version-compare(< 10 mversion= old)"), words{"old"});
  EXPECT_EQ(evaluate("%:version-compare(>= 10 mversion= new)"), words{});
}

TEST_F(SpecFunctionsDeathTest, VersionCompareErrorsAreFatal) {
  // The first switch holds a malformed version and the second a valid one, so the rows can put the
  // bad number either in the switch or in the function's arguments.
  add_switch("mversion=10.03");
  add_switch("mv=1.2");
  struct {
    const char *spec;
    const char *message;
  } cases[] = {
      {"%:version-compare(== 1 mv= x)", "unknown operator '==' in %:version-compare"},
      {"%:version-compare(> 1 mv= x)", "unknown operator '>' in %:version-compare"},
      {"%:version-compare(>= 1 mversion= x)", "invalid version number '10.03'"},
      {"%:version-compare(>= 1.02 mv= x)", "invalid version number '1.02'"},
      {"%:version-compare(>< 1 1..2 mv= x)", "invalid version number '1..2'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EXIT(evaluate_spec_words(evaluator, c.spec), testing::ExitedWithCode(1),
                fatal(c.message));
  }
}

TEST_F(SpecFunctionsTest, VersionStringsCompareByNumber) {
  // Components are compared as numbers from the left, so 1.10 is above 1.9. When one version runs
  // out first, the longer one is greater, even if only a zero follows: 0 is below 0.0.
  struct {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"0.9", "0.9", 0}, {"10.3.1", "10.3", 1}, {"9", "10", -1},       {"1.10", "1.9", 1},
      {"0", "0.0", -1},  {"2.0", "10.0", -1},   {"4.8.2", "4.8.2", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(compare_version_strings(c.a, c.b), c.sign) << c.a << " " << c.b;
    // Swapping the operands has to flip the sign, which also runs every pair through the other
    // branch.
    EXPECT_EQ(compare_version_strings(c.b, c.a), -c.sign) << c.b << " " << c.a;
  }
}

TEST_F(SpecFunctionsDeathTest, MalformedVersionStringsAreFatal) {
  // A version is made of decimal numbers joined by single dots, with no leading zero, sign, blank
  // or empty part. Each bad string is tried on both sides, because either operand may come from a
  // user.
  for (const char *bad : {"10.03", "1..2", "", "01", "1.", ".1", "1.a", "-1", "1 "}) {
    SCOPED_TRACE(bad);
    EXPECT_EXIT(compare_version_strings(bad, "1"), testing::ExitedWithCode(1),
                fatal(std::string("invalid version number '") + bad + "'"));
    EXPECT_EXIT(compare_version_strings("1", bad), testing::ExitedWithCode(1),
                fatal(std::string("invalid version number '") + bad + "'"));
  }
}

// ---- pass-through-libs, replace-extension ----

TEST_F(SpecFunctionsTest, PassThroughLibsKeepsLibrariesAndArchives) {
  const std::string pass = "-plugin-opt=-pass-through=";
  // A lone `-l` takes the next word as its library name, so `-l m` becomes -lm, and it is dropped
  // when nothing follows. Words ending in .a are kept, even `.a` itself; the word `a`, shared
  // objects and other options are left out.
  struct {
    words arguments;
    std::string expected;
  } cases[] = {
      // The console board's library sequence.
      {{"-lkiln", "--start-group", "-lsysglue", "-lc", "--end-group", "-lkiln"},
       " " + pass + "-lkiln " + pass + "-lsysglue " + pass + "-lc " + pass + "-lkiln "},
      {{"-l", "m", "lib/libx.a", "a", ".a", "x.so", "-L/lib"},
       " " + pass + "-lm " + pass + "lib/libx.a " + pass + ".a "},
      {{"-lc", "-l"}, " " + pass + "-lc "},
      {{}, " "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    // Called directly because the blanks matter: the result is a spec text, and the blanks around
    // each option separate it from its neighbours. Evaluation would consume them.
    EXPECT_EQ(pass_through_libs_spec_func(evaluator, c.arguments), c.expected);
  }
}

TEST_F(SpecFunctionsTest, ReplaceExtensionReplacesTheSuffixOfTheBaseName) {
  // Only a dot behind the last slash counts, and of several the last one: a.b.c becomes a.b.o,
  // while dir.x/out has no suffix and just gains one. For .hidden the whole base name is the
  // suffix, leaving dir/.o.
  struct {
    const char *file, *extension, *expected;
  } cases[] = {
      {"dir/out.o", ".dwo", "dir/out.dwo"},
      {"a.b.c", ".o", "a.b.o"},
      {"dir.x/out", ".dwo", "dir.x/out.dwo"},
      {"out", ".dwo", "out.dwo"},
      {"dir/", ".o", "dir/.o"},
      {"dir/.hidden", ".o", "dir/.o"},
      {"x.y\\z", ".o", "x.o"},  // a backslash is no directory separator here
      {"a.c", "", "a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(replace_extension_spec_func(evaluator, {c.file, c.extension}), c.expected);
  }
}

// ---- print-asm-header ----

TEST_F(SpecFunctionsTest, PrintAsmHeaderPrintsTheHeading) {
  // The heading goes to standard output, not to standard error like the diagnostics. The arguments
  // are ignored, and no word is added to the command.
  testing::internal::CaptureStdout();
  EXPECT_EQ(evaluate("%:print-asm-header(whatever words)"), words{});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Assembler options\n=================\n\n"
            "Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n");
}

}  // namespace
