// The guards that keep a run from destroying a user's file: outputs compared
// with the inputs and with each other, and the names of kept intermediate
// files under -save-temps.

#include "driver/current-input.h"
#include "driver/file-guards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/spec-eval.h"
#include "tests/driver/spec-test-support.h"

namespace {

class FileGuardsTest : public SpecFixture {
 protected:
  // Inputs as the command line records them, each with its compiler.
  void inputs(const words &names) {
    line.infiles.clear();
    for (const std::string &name : names) {
      add_infile(line, name, nullptr);
      infile &f = line.infiles.back();
      f.chosen_compiler = compilers.lookup(name.c_str(), name.size(), nullptr);
    }
  }

  std::string clobbered(bool expected) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(report_clobbered_files(line, identify_inputs(line), run.switch_index), expected);
    return testing::internal::GetCapturedStderr();
  }

  // The words of `spec` for input number `input`.
  words eval_for(int input, const std::string &file, const char *spec) {
    sequence.input_file_number = input;
    set_input(sequence, file);
    evaluate_spec_words(evaluator, spec);
    return evaluator.state.argbuf;
  }
};

TEST_F(FileGuardsTest, OutputThatIsAnInputIsReported) {
  inputs({"main.c", "util.c"});
  switches({"o ./util.c"});
  line.have_o = true;
  EXPECT_EQ(clobbered(true),
            "kiln: error: output file './util.c' would overwrite input file 'util.c'\n");
  // Standard output and the null device never are.
  line.switches.clear();
  switches({"o -", "o /dev/null"});
  EXPECT_EQ(clobbered(false), "");
  inputs({"-", "/dev/null"});
  EXPECT_EQ(clobbered(false), "");
}

TEST_F(FileGuardsTest, OptionsForTheLinkerAreNoFiles) {
  // -lm and a -Wl, word go to the linker as they are: an output named like
  // them replaces nothing, while a -Xlinker file is a file.
  inputs({"main.c"});
  for (const char *option : {"-lm", "--gc-sections", "extra.o"})
    add_infile(line, option, LINKER_INPUT_LANGUAGE);
  switches({"o ./-lm", "o ./--gc-sections"});
  line.have_o = true;
  EXPECT_EQ(clobbered(false), "");
  switches({"o ./extra.o"});
  EXPECT_EQ(clobbered(true),
            "kiln: error: output file './extra.o' would overwrite input file 'extra.o'\n");
}

TEST_F(FileGuardsTest, InputsCompiledToOneFileAreReported) {
  inputs({"a/x.c", "b/x.d", "x.h", "c/x.S"});
  switches({"c"});
  EXPECT_EQ(clobbered(true),
            "kiln: error: 'a/x.c' and 'b/x.d' would both be compiled to 'x.o'\n"
            "kiln: error: 'a/x.c' and 'c/x.S' would both be compiled to 'x.o'\n");
  // Under -S the assembler input gives nothing; headers never give x.o or x.s.
  inputs({"a/x.c", "x.h", "c/x.S"});
  line.switches.clear();
  switches({"S"});
  EXPECT_EQ(clobbered(false), "");
  // Nothing is named after the inputs under -E or with -o.
  inputs({"a/x.c", "b/x.c"});
  line.switches.clear();
  switches({"E"});
  EXPECT_EQ(clobbered(false), "");
  line.switches.clear();
  switches({"c", "o out.o"});
  line.have_o = true;
  EXPECT_EQ(clobbered(false), "");
}

TEST_F(FileGuardsTest, KeptIntermediateNamesAreFreeInTheRun) {
  inputs({"x.c", "x.s", "foo.i"});
  switches({"o foo.o"});
  note_run_files(guards, line, identify_inputs(line));
  // Free names stay; a name of an input or of the -o output gets "-N".
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".i"), "x.i");
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".s"), "x-2.s");
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "foo", ".o"), "foo-2.o");
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "./foo", ".i"), "./foo-2.i");
  // Asked again by the same input: the same name.
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".s"), "x-2.s");
  // Another input never gets a name already given.
  sequence.input_file_number = 1;
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".i"), "x-2.i");
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".s"), "x-3.s");
  sequence.input_file_number = 0;
  EXPECT_EQ(kept_intermediate_name(guards, sequence.input_file_number, "x", ".i"), "x.i");
}

TEST_F(FileGuardsTest, BaseNameFilesAreKeptIntermediatesUnderSaveTemps) {
  inputs({"foo.i", "a/foo.c"});
  note_run_files(guards, line, identify_inputs(line));
  // Without -save-temps nothing changes.
  EXPECT_EQ(eval_for(0, "foo.i", "-o %b.i"), (words{"-o", "foo.i"}));
  line.save_temps_flag = SAVE_TEMPS_CWD;
  EXPECT_EQ(eval_for(0, "foo.i", "-o %b.i %b.i -auxbase %b -dumpbase %B --pch=%b.i %b%O"),
            (words{"-o", "foo-2.i", "foo-2.i", "-auxbase", "foo", "-dumpbase", "foo.i",
                   "--pch=foo-2.i", "foo.o"}));
  EXPECT_EQ(eval_for(1, "a/foo.c", "%b.i %g.s %b.o x%b.i"),
            (words{"foo-3.i", "foo.s", "foo-2.o", "xfoo.i"}));
}

}  // namespace
