// The commands a spec builds, seen through a recording runner without an
// installation tree: the groups and their stages, the wrapper, how a failed
// command stops the spec, and the -### echo of a group.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/command-line.h"
#include "driver/command-runner.h"
#include "driver/compilers.h"
#include "driver/driver.h"
#include "driver/spec-eval.h"
#include "options/opts.h"
#include "tests/driver/spec-test-support.h"

namespace {

class CommandRunnerTest : public SpecFixture {
 protected:
  // The compiler row of the current input, as the main sequence finds it.
  const char *compiler_spec() {
    const compiler_entry *compiler = compilers.lookup("dir/main.d", 10, nullptr);
    sequence.input_file_compiler = compiler;
    return compiler->spec_text;
  }
};

TEST_F(CommandRunnerTest, ACompilationIsTwoGroupsLinkedByTheirTemporaryFile) {
  switches({"c", "O2"});
  ASSERT_EQ(run_spec(evaluator, compiler_spec()), 0);
  ASSERT_EQ(runner.groups.size(), 2u);
  const command &compile = runner.groups[0].commands.at(0);
  const command &assemble = runner.groups[1].commands.at(0);
  EXPECT_EQ(compile.program_name, "compd");
  EXPECT_EQ(assemble.program_name, "as");
  // Nothing is installed: the names stay as the spec wrote them.
  EXPECT_FALSE(compile.found);
  EXPECT_EQ(compile.argument_vector[0], "compd");
  const std::vector<std::string> &compile_args = compile.argument_vector;
  EXPECT_EQ(compile_args[1], "dir/main.d");
  EXPECT_NE(std::find(compile_args.begin(), compile_args.end(), "-O2"), compile_args.end());
  // The compiler's output is the assembler's input, and the object is main.o.
  ASSERT_GE(compile_args.size(), 2u);
  EXPECT_EQ(compile_args[compile_args.size() - 2], "-o");
  EXPECT_EQ(assemble.argument_vector.back(), compile_args.back());
  EXPECT_EQ(sequence.outfiles[0], "main.o");
  EXPECT_EQ(sequence.execution_count, 2);
}

TEST_F(CommandRunnerTest, UnderPipeTheStagesAreOneGroup) {
  switches({"c", "pipe"});
  options.opt_pipe = 1;
  ASSERT_EQ(run_spec(evaluator, compiler_spec()), 0);
  ASSERT_EQ(runner.groups.size(), 1u);
  const std::vector<command> &stages = runner.groups[0].commands;
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0].program_name, "compd");
  EXPECT_EQ(stages[0].argument_vector.back(), "-");
  EXPECT_EQ(stages[1].program_name, "as");
  EXPECT_EQ(stages[1].argument_vector.back(), "main.o");
}

TEST_F(CommandRunnerTest, TheWrapperGoesInFrontOfEachCommand) {
  options.opt_wrapper = "gdb,--args";
  ASSERT_EQ(run_spec(evaluator, "first a\nsecond b"), 0);
  EXPECT_EQ(runner.argument_vectors(),
            (std::vector<std::vector<std::string>>{{"gdb", "--args", "first", "a"},
                                                   {"gdb", "--args", "second", "b"}}));
  EXPECT_EQ(runner.groups[0].commands[0].program_name, "gdb");
}

TEST_F(CommandRunnerTest, AFailedCommandStopsTheSpec) {
  runner.status = -1;
  EXPECT_EQ(run_spec(evaluator, "first\nsecond\nthird"), -1);
  EXPECT_EQ(runner.argument_vectors(), (std::vector<std::vector<std::string>>{{"first"}}));
}

TEST_F(CommandRunnerTest, EmptyLinesAndATrailingBarRunNothingExtra) {
  EXPECT_EQ(run_spec(evaluator, "\n\nonly x |\n"), 0);
  EXPECT_EQ(runner.argument_vectors(), (std::vector<std::vector<std::string>>{{"only", "x"}}));
  EXPECT_EQ(sequence.execution_count, 1);
}

TEST_F(CommandRunnerTest, TheEchoShowsTheGroupAsAShellReadsIt) {
  command_group group;
  group.commands = {{"first", {"first", "a b", ""}, false}, {"second", {"second", "$x"}, false}};
  for (bool help : {false, true}) {
    line.print_help_list = help;
    echo_runner echoes(line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(echoes.run(group), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(help ? "\n" : "") + " first \"a b\" \"\" |\n second \"\\$x\"\n");
  }
}

TEST_F(CommandRunnerTest, TheProcessRunnerJudgesHowTheCommandsEnded) {
  auto group_of = [](std::vector<std::vector<std::string>> stages) {
    command_group group;
    for (std::vector<std::string> &stage : stages)
      group.commands.push_back({stage[0], stage, false});
    return group;
  };
  process_runner processes(options, line);
  EXPECT_EQ(processes.run(group_of({{"true"}})), 0);
  EXPECT_EQ(processes.greatest_status(), 1);
  // A failed stage fails the group; the greatest status is kept.
  EXPECT_EQ(processes.run(group_of({{"sh", "-c", "exit 3"}})), -1);
  EXPECT_EQ(processes.run(group_of({{"sh", "-c", "exit 2"}, {"cat"}})), -1);
  EXPECT_EQ(processes.greatest_status(), 3);
  // Under -v the group is shown as it is, unquoted, before it runs.
  options.opt_v = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(processes.run(group_of({{"true", "a b"}, {"cat"}})), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " true a b |\n cat\n");
}

}  // namespace
