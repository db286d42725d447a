// The spec language: scanning, escapes, conditions, switch liveness and
// removal, self specs, evaluated in-process on a fixed set of switches.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compare-debug.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/spec-cond.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "options/opts.h"
#include "tests/driver/run-evaluator.h"
#include "tests/driver/spec-test-support.h"

namespace {

// Fixture for evaluating one spec text at a time. A caller that passes no message pointer demands
// silence and a status of 0; one that passes a pointer gets the printed text and has to check it
// itself.
class SpecEvalTest : public SpecFixture {
 protected:
  // The words of `spec`, with what the diagnostics printed.
  words eval(const char *spec, std::string *messages = nullptr) {
    testing::internal::CaptureStderr();
    int result = evaluate_spec_words(evaluator, spec);
    std::string printed = testing::internal::GetCapturedStderr();
    if (messages)
      *messages = printed;
    else
      EXPECT_EQ(printed, "") << spec;
    // With `messages` given, the result is compared with itself, so the status is checked only for
    // specs that should succeed quietly.
    EXPECT_EQ(result, messages ? result : 0) << spec;
    return evaluator.state.argbuf;
  }
};

TEST_F(SpecEvalTest, WordsAndQuoting) {
  // Each row is one spec and the argument vector it leaves. The undefined name in
  // `%(no-such-spec)` gives nothing and prints nothing, and the backslash that ends `trailing\` is
  // dropped. `%O` adds its suffix to the argument being built, so `x%Oy` becomes the one word
  // `x.oy`.
  struct {
    const char *spec;
    words expected;
  } cases[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"a\\ b c", {"a b", "c"}},
      {"%%x", {"%x"}},
      {"a %% b", {"a", "%b"}},  // the lone % joins the next argument
      {"%b.o %B", {"main.o", "main.d"}},
      {"x%Oy", {"x.oy"}},
      {"a |", {"a", "|"}},
      {"%(no-such-spec) z", {"z"}},
      {"trailing\\", {"trailing"}},
      {"%M/x %R", {"./x"}},  // neither starts an argument of its own
  };
  for (const auto &c : cases)
    EXPECT_EQ(eval(c.spec), c.expected) << c.spec;
}

TEST_F(SpecEvalTest, EmptyLiteralIsOneEmptyArgument) {
  // Evaluating an empty spec first leaves no earlier words in argbuf. The scanner is then called
  // directly, so end_going_arg has to close the argument before argbuf is read. The expected value
  // is a vector of one empty string, not an empty vector.
  evaluate_spec_words(evaluator, "");
  scan_spec_text(evaluator, "", 1, nullptr);
  end_going_arg(evaluator);
  EXPECT_EQ(evaluator.state.argbuf, words{""});
}

TEST_F(SpecEvalTest, TemporaryNamesFollowTheirKind) {
  // `%g` gives one name for a suffix however often it is used, `%u` makes a new name each time,
  // and `%U` repeats the latest `%u`. So words 0 and 1 agree, 2 and 3 differ, and 4 equals 3.
  words w = eval("%g.s %g.s %u.s %u.s %U.s %j.d");
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0], w[1]);
  EXPECT_NE(w[2], w[3]);
  EXPECT_EQ(w[3], w[4]);
  EXPECT_NE(w[0], w[2]);
  EXPECT_EQ(w[5], "/dev/null");  // the suffix is not part of the name
  EXPECT_EQ(w[0].substr(w[0].size() - 2), ".s");
  // A later input gets the same %g name.
  set_input(sequence, "other.d");
  EXPECT_EQ(eval("%g.s")[0], w[0]);
  // Compares the last two characters only, because the rest of a temporary name is not
  // predictable. The spec can be evaluated twice here since `%g` gives the same name both times.
  EXPECT_EQ(eval("%g%O")[0].substr(eval("%g%O")[0].size() - 2), ".o");
}

TEST_F(SpecEvalTest, EachRunHasItsOwnTemporaryNamesAndCommands) {
  // A second evaluator beside the fixture's, as a second run would have.
  recording_runner other_runner;
  // The evaluator is built on these objects, so they are declared before it and have to outlive
  // it. Setting the input after construction still reaches the evaluator.
  file_guard_state other_guards;
  main_sequence_state other_sequence;
  run_context other_run;
  spec_evaluator other = evaluator_of(other_run, other_runner, other_guards, other_sequence);
  set_input(other_sequence, "dir/main.d");
  ASSERT_EQ(run_spec(evaluator, "first %g.s"), 0);
  ASSERT_EQ(run_spec(other, "second %g.s"), 0);
  // Fatal assertions, because the lines below index the first group of each runner. Exactly one
  // group in each also shows that neither evaluator handed its command to the other's runner.
  ASSERT_EQ(runner.groups.size(), 1u);
  ASSERT_EQ(other_runner.groups.size(), 1u);
  const std::vector<std::string> &mine = runner.groups[0].commands[0].argument_vector;
  const std::vector<std::string> &theirs = other_runner.groups[0].commands[0].argument_vector;
  EXPECT_EQ(mine[0], "first");
  EXPECT_EQ(theirs[0], "second");
  EXPECT_NE(mine[1], theirs[1]);
  // Within one run the same kind of name is the same file.
  EXPECT_EQ(eval("%g.s")[0], mine[1]);
  EXPECT_EQ(sequence.execution_count, 1);
  EXPECT_EQ(other_sequence.execution_count, 1);
  // And its own specs.
  init_spec(other_run.specs, other_run.options);
  // Both runs now define `asm`, but only the second defines `theirs`. In the fixture's run
  // `%(theirs)` therefore expands to nothing and one word remains, while the other run gives two.
  set_spec(specs, "asm", "my-asm", false);
  set_spec(other_run.specs, "asm", "their-asm", false);
  set_spec(other_run.specs, "theirs", "only-theirs", false);
  EXPECT_EQ(eval("%a %(theirs)"), words{"my-asm"});
  ASSERT_EQ(evaluate_spec_words(other, "%a %(theirs)"), 0);
  EXPECT_EQ(other.state.argbuf, (words{"their-asm", "only-theirs"}));
}

TEST_F(SpecEvalTest, SaveTempsNamesFollowTheInput) {
  // With this flag, temporaries are named after the input's base name, so `%g.s` and `%u.i` for
  // main.d become main.s and main.i, and `%u` no longer makes a fresh name.
  line.save_temps_flag = SAVE_TEMPS_CWD;
  EXPECT_EQ(eval("%g.s %u.i"), (words{"main.s", "main.i"}));
  // Never the input itself.
  set_input(sequence, "main.s");
  words w = eval("%g.s");
  // The name built from the base would be main.s again, and writing the temporary would overwrite
  // the source.
  EXPECT_NE(w[0], "main.s");
  // The prefix and its length are set as a pair: `obj/out` has 7 characters. The prefix then
  // replaces the input's base name in both `%g` and `%b`.
  line.save_temps_prefix = "obj/out";
  line.save_temps_length = 7;
  EXPECT_EQ(eval("%g.s %b"), (words{"obj/out.s", "obj/out"}));
}

TEST_F(SpecEvalTest, LinkerOptionsAreAddedOnce) {
  // `%x{...}` stores its text in line.linker_options and adds nothing to the argument vector; `%X`
  // below is what writes the stored options out.
  EXPECT_EQ(eval("a %x{-foo} b"), (words{"a", "b"}));
  EXPECT_EQ(line.linker_options, words{"-foo"});
  // Seen again: the rest of this level is not evaluated.
  EXPECT_EQ(eval("c %x{-foo} d"), (words{"c"}));
  EXPECT_EQ(line.linker_options, words{"-foo"});
  EXPECT_EQ(eval("%X"), words{"-foo"});
}

TEST_F(SpecEvalTest, ErrorsThatLetScanningGoOn) {
  std::string messages;
  // An unknown option letter is reported and skipped, and the words on both sides of it are kept.
  EXPECT_EQ(eval("a %q b", &messages), (words{"a", "b"}));
  EXPECT_EQ(messages, "kiln: error: spec failure: unrecognized spec option 'q'\n");
  EXPECT_EQ(eval("%* c", &messages), (words{"c"}));
  EXPECT_EQ(messages,
            "kiln: error: spec failure: '%*' has not been initialized by pattern match\n");
  // The note's text runs to the newline, and scanning goes on behind it, so `z` is an ordinary
  // word. The words are read from argbuf afterwards because this call drops the returned copy.
  eval("%na note\nz", &messages);
  EXPECT_EQ(messages, "kiln: note: a note\n");
  EXPECT_EQ(evaluator.state.argbuf, words{"z"});
}

TEST_F(SpecEvalTest, PercentEStopsTheSpec) {
  testing::internal::CaptureStderr();
  // Unlike the errors above, `%e` gives up the evaluation with -1. The evaluator is called
  // directly because eval does not check the status when it collects messages.
  EXPECT_EQ(evaluate_spec_words(evaluator, "a %eno way\nb"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kiln: error: no way\n");
}

TEST_F(SpecEvalTest, MalformedSpecsAreFatal) {
  struct {
    const char *spec;
    const char *message;
  } cases[] = {
      {"abc%", "spec 'abc%' invalid"},
      {"%Wx", "spec '%Wx' has invalid '%Wx'"},
      {"%x(", "spec '%x(' has invalid '%x('"},
      {"%g.s%Oz", "spec '%g.s%Oz' has invalid '%0z'"},
      {"%{foo", "braced spec 'foo' is invalid at ''"},
      {"%{!S}", "braced spec '!S}' is invalid at '}'"},
      {"%{S:a;:b;T:c}", "braced spec 'S:a;:b;T:c}' is invalid at 'T'"},
      {"%{S|:b}", "braced spec 'S|:b}' is invalid at ':'"},
      {"%{:b}", "braced spec ':b}' is invalid at ':'"},
      {"%{S:a", "braced spec body 'a' is invalid"},
      {"%{S:%* x}", "braced spec body '%* x}' is invalid"},
      {"%:replace-extension(a\nb .c)", "spec function arguments 'a\nb .c' contain a newline"},
  };
  // EXPECT_EXIT runs the statement in a child process, so a fatal spec cannot end the test program
  // or change the fixture for the next row. StrEq demands that nothing else is printed.
  for (const auto &c : cases)
    EXPECT_EXIT(evaluate_spec_words(evaluator, c.spec), testing::ExitedWithCode(1),
                testing::StrEq(std::string("kiln: fatal error: ") + c.message +
                               "\ncompilation terminated.\n"))
        << c.spec;
}

TEST_F(SpecEvalTest, ConditionsOnSwitches) {
  // A typed string such as `D X` is a switch named D with the separate argument X. It is written
  // as two words, yet a condition sees name and argument joined, so `D FOO` satisfies `%{DFOO:x}`.
  // For `o dir.x/obj.o`, `%{!o:...}` is skipped and `%.d%*` puts .d in place of the argument's
  // suffix, giving dir.x/obj.d.
  struct {
    words typed;
    const char *spec;
    words expected;
  } cases[] = {
      {{"S", "T", "S"}, "%{S}", {"-S", "-S"}},
      {{"T", "S"}, "%{S&T}", {"-T", "-S"}},
      {{}, "%{!S:x}", {"x"}},
      {{"S"}, "%{!S:x}", {}},
      {{"fno-foo", "ffoo"}, "%{fno-foo:x} %{ffoo:y}", {"y"}},
      {{"ffoo", "fno-foo"}, "%{fno-foo:x} %{ffoo:y}", {"x"}},
      {{"fno-foo", "ffoo"}, "%{f*}", {"-fno-foo", "-ffoo"}},
      {{"O2", "O0"}, "%{O2:x} %{O0:y}", {"y"}},
      {{"O2", "O0"}, "%{O*}", {"-O2", "-O0"}},
      // Judged not live once, a switch stays so for later copies.
      {{"O2", "O0"}, "%{O2:x} %{O*}", {"-O0"}},
      {{"S", "T"}, "%{S:x;T:y;:z}", {"x"}},
      {{"T"}, "%{S:x;T:y;:z}", {"y"}},
      {{}, "%{S:x;T:y;:z}", {"z"}},
      {{"S", "T"}, "%{S|T:x}", {"x"}},
      {{"mcpu=750", "mcpu=G4"}, "%{mcpu=*:%*}", {"750", "G4"}},
      {{"Wfoo", "Wbar"}, "%{W*:-W%*}", {"-Wfoo", "-Wbar"}},
      {{"D X", "UY", "DZ"}, "%{D*&U*}", {"-D", "X", "-UY", "-DZ"}},
      {{"D FOO"}, "%{DFOO:x}", {"x"}},
      {{"D FOOBAR"}, "%{DFOO:x} %{DFOO*:y}", {"y"}},
      {{"MD", "o dir.x/obj.o"}, "%{MD:-MD %{!o:%b.d}%{o*:%.d%*}}", {"-MD", "dir.x/obj.d"}},
      {{"S"}, "%{S:a b  ;:c}", {"a", "b"}},
      {{}, "%{S:%e not evaluated;:ok}", {"ok"}},
  };
  for (const auto &c : cases) {
    // switches() appends to the command line and liveness verdicts are stored in the records, so
    // every row has to start from a fresh fixture.
    SetUp();
    switches(c.typed);
    EXPECT_EQ(eval(c.spec), c.expected) << c.spec;
  }
}

TEST_F(SpecEvalTest, ConditionsOnTheInput) {
  // Starts from the last row so that the pointer is not null whatever the table holds; the loop
  // then moves it to the row for `@d`. Keys are C strings, hence the conversion to std::string to
  // compare their text.
  sequence.input_file_compiler = &compilers.rows.back();
  for (const compiler_entry &c : compilers.rows)
    if (std::string(c.key) == "@d")
      sequence.input_file_compiler = &c;
  // `.d` tests the suffix of the file name and `,d` the language of the compiler row. The suffix
  // has to match as a whole, so `.dd` fails for main.d.
  EXPECT_EQ(eval("%{.d:x} %{.dd:y} %{,d:z} %{,c:w} %{!.d:n}"), (words{"x", "z"}));
  // Changing the input's name leaves input_file_compiler as it was, so the suffix test now fails
  // while the language test still holds.
  set_input(sequence, "module.di");
  EXPECT_EQ(eval("%{.d:x} %{,d:z}"), (words{"z"}));
}

TEST_F(SpecEvalTest, RemovedSwitchesAreNeitherSeenNorGiven) {
  switches({"S", "T"});
  // T is tested before its removal: still seen, no longer written.
  EXPECT_EQ(eval("%{T:t} %<S %<T %{S:s} %{T:t2} %{S} %{T}"), (words{"t", "t2"}));
  // A removed switch still counts as accepted.
  EXPECT_TRUE(line.switches[0].accepted);
  // An empty pattern removes nothing.
  SetUp();
  switches({"S"});
  EXPECT_EQ(eval("%< %{S}"), (words{"-S"}));
  // %> keeps the switch for COLLECT_KILN_OPTIONS.
  eval("%>S");
  // Masking first lets the record carry other state bits as well.
  EXPECT_EQ(line.switches[0].live_state & SWITCH_STATE_KEEP_FOR_DRIVER,
            SWITCH_STATE_KEEP_FOR_DRIVER);
}

TEST_F(SpecEvalTest, OutputFilesAndDeletionMarks) {
  switches({"o out.o"});
  EXPECT_EQ(eval("%W{o*}"), (words{"-o", "out.o"}));
  // `%w` makes the argument being built the output file of the current input. It is recorded in
  // outfiles[0] once complete, as main.o, and `%V` below empties that slot again.
  EXPECT_EQ(eval("-o %w%b%O"), (words{"-o", "main.o"}));
  EXPECT_EQ(sequence.outfiles[0], "main.o");
  eval("%V");
  EXPECT_FALSE(sequence.outfiles[0]);
  // An empty slot stands for an input without an output file; `%o` passes over it and gives no
  // empty argument.
  sequence.outfiles = {std::string("a.o"), std::nullopt, std::string("b.o")};
  EXPECT_EQ(eval("%o"), (words{"a.o", "b.o"}));
}

TEST_F(SpecEvalTest, SelfSpecsAddSwitches) {
  switches({"fdump-final-insns"});
  do_self_spec(evaluator, "%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns");
  // The removed switch keeps its place in the array and is only marked, so the new one is the
  // second record and indices taken earlier stay valid.
  ASSERT_EQ(line.switches.size(), 2u);
  EXPECT_EQ(line.switches[1].name, "fdump-final-insns=.");
  EXPECT_TRUE(line.switches[0].live_state & SWITCH_STATE_IGNORED_FOR_GOOD);
  // The configured default CPU becomes a switch unless one was given.
  do_option_spec(evaluator, "cpu", "%{!mcpu=*:-mcpu=%(VALUE)}");
  EXPECT_EQ(line.switches.back().name, "mcpu=750");
  // The switch added by the first call now makes `!mcpu=*` false, so repeating the call adds
  // nothing and the count stays at three.
  do_option_spec(evaluator, "cpu", "%{!mcpu=*:-mcpu=%(VALUE)}");
  EXPECT_EQ(line.switches.size(), 3u);
  // This spec has no condition, yet `abi` adds no switch, unlike `cpu`, for which a value of 750
  // is configured.
  do_option_spec(evaluator, "abi", "-mabi=%(VALUE)");
  EXPECT_EQ(line.switches.size(), 3u);
}

TEST_F(SpecEvalTest, SelfSpecWordsMustBeSwitches) {
  // Each word of a self spec is stored as a switch name without its dash, so a word with no dash,
  // or with nothing behind it, has no name to store and ends the run.
  EXPECT_EXIT(do_self_spec(evaluator, "foo"), testing::ExitedWithCode(1),
              testing::StrEq("kiln: fatal error: switch 'foo' does not start with '-'\n"
                             "compilation terminated.\n"));
  EXPECT_EXIT(do_self_spec(evaluator, "-"), testing::ExitedWithCode(1),
              testing::StrEq("kiln: fatal error: spec-generated switch is just '-'\n"
                             "compilation terminated.\n"));
}

TEST_F(SpecEvalTest, LivenessIsLinearAndExact) {
  // Many switches, each cancelled by the next: only the last stays live.
  words typed;
  // Even indices hold fno-foo and odd ones ffoo, so the last switch, index 19999, is ffoo and has
  // no opposite behind it. With this many switches, a search through all later ones for each
  // switch would take noticeably long.
  for (int i = 0; i < 20000; ++i)
    typed.push_back(i % 2 ? "ffoo" : "fno-foo");
  switches(typed);
  size_t live = 0;
  for (size_t i = 0; i < line.switches.size(); ++i)
    live += check_live_switch(line, run.switch_index, i, -1);
  EXPECT_EQ(live, 1u);
  EXPECT_TRUE(check_live_switch(line, run.switch_index, line.switches.size() - 1, -1));
}

TEST_F(SpecEvalTest, EchoUnderHashes) {
  line.verbose_only_flag = 1;
  options.opt_v = 1;
  // The evaluator holds a plain pointer to its runner, so this object has to live until run_spec
  // has returned.
  echo_runner echoes(line);
  evaluator.runner = &echoes;
  testing::internal::CaptureStderr();
  // Three commands, ended by a newline, by `|` with a newline, and by the end of the text. Without
  // the pipe option the `|` only separates, so each is echoed as a group of its own. Arguments
  // with a blank, `$` or a double quote are quoted; plain/path-1.x is not.
  EXPECT_EQ(run_spec(evaluator, "prog plain/path-1.x a\\ b $q \"x\"\nnext |\nlast"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "COLLECT_KILN_OPTIONS=\n"
            " prog plain/path-1.x \"a b\" \"\\$q\" \"\\\"x\\\"\"\n"
            "COLLECT_KILN_OPTIONS=\n"
            " next\n"
            "COLLECT_KILN_OPTIONS=\n"
            " last\n");
  // Nothing ran, but every command counts as executed.
  EXPECT_EQ(sequence.execution_count, 3);
}

TEST_F(SpecEvalTest, PipelinesUnderPipe) {
  line.verbose_only_flag = 1;
  options.opt_v = 1;
  options.opt_pipe = 1;
  echo_runner echoes(line);
  evaluator.runner = &echoes;
  testing::internal::CaptureStderr();
  // With the pipe option, `%|.s` becomes `-` and `%m.s` becomes nothing, so the first command
  // writes to standard output and the second reads its standard input.
  EXPECT_EQ(run_spec(evaluator, "first -o %|.s |\nsecond %m.s"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "COLLECT_KILN_OPTIONS=\n"
            " first -o - |\n"
            " second\n");
  // The count goes up once for a group, not once for a command: both commands form one pipeline.
  EXPECT_EQ(sequence.execution_count, 1);
}

}  // namespace
