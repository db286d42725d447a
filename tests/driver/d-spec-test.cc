// The D language driver: how it rewrites decoded command lines (the D and
// system libraries of a link, the D-specific options, the generated object
// name) and when it leaves them alone.

#include "driver/d-spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "options/opts-decode.h"
#include "tests/driver/decode-support.h"
#include "tests/driver/driver-state-support.h"

namespace {

using forms = std::vector<std::string>;

class DSpecTest : public testing::Test {
 protected:
  diagnostic_context diagnostics;  // the test's own, which global_dc names
  scoped_global_dc reporting{diagnostics};
  void SetUp() override { reset_driver_state(); }

  // Decodes "kiln" followed by `args` into decoded_.
  void decode(const std::vector<std::string> &args) { decoded_ = decode_for_driver(args, args_); }

  // Decodes `args`, runs the D driver on them and returns what it printed.
  std::string run(const std::vector<std::string> &args) {
    decode(args);
    return rewrite();
  }

  // Runs the D driver on decoded_ and returns what it printed.
  std::string rewrite() {
    added_ = 0;
    testing::internal::CaptureStderr();
    lang_specific_driver(decoded_, &added_);
    return testing::internal::GetCapturedStderr();
  }

  // Each record as its canonical elements joined by one space.
  forms canonical_forms() const {
    forms result;
    for (const cl_decoded_option &d : decoded_) {
      std::string text;
      for (unsigned i = 0; i < d.canonical_form_count; ++i)
        text += (i ? " " : "") + std::string(d.canonical_form[i]);
      result.push_back(text);
    }
    return result;
  }

  std::vector<cl_decoded_option> decoded_;
  int added_ = 0;

 private:
  std::vector<std::string> args_;  // decoded records point into these
};

struct rewrite_case {
  std::vector<std::string> args;
  forms expected;
  int added;
};

TEST_F(DSpecTest, RewritesTheListForALink) {
  const rewrite_case cases[] = {
      // One D source: phobos, then the system libraries, after the user's options.
      {{"-mrvl", "-O2", "-o", "app.elf", "main.d"},
       {"kiln", "-mrvl", "-O2", "-o app.elf", "main.d", "-l dphobos2", "-l m", "-l pthread",
        "-l rt"},
       4},
      // -static-libphobos: phobos between -Bstatic and -Bdynamic, the option gone.
      {{"-static-libphobos", "main.d"},
       {"kiln", "main.d", "-Wl,-Bstatic", "-l dphobos2", "-Wl,-Bdynamic", "-l m", "-l pthread",
        "-l rt"},
       4},
      // ... but not with -static, which links everything statically anyway.
      {{"-static", "-static-libphobos", "main.d"},
       {"kiln", "-static", "main.d", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      // -static-libphobos decides the link by itself.
      {{"-static-libphobos"},
       {"kiln", "-Wl,-Bstatic", "-l dphobos2", "-Wl,-Bdynamic", "-l m", "-l pthread", "-l rt"},
       4},
      // -defaultlib= replaces phobos; the last one counts.
      {{"-defaultlib=first", "main.d", "-defaultlib=mine"},
       {"kiln", "main.d", "-l mine", "-l m", "-l pthread", "-l rt"},
       4},
      // -debuglib= counts only with -g ...
      {{"-g", "-debuglib=dbg", "-defaultlib=def", "main.d"},
       {"kiln", "-g", "main.d", "-l dbg", "-l m", "-l pthread", "-l rt"},
       4},
      {{"-g3", "-debuglib=dbg", "main.d"},
       {"kiln", "-g3", "main.d", "-l dbg", "-l m", "-l pthread", "-l rt"},
       4},
      // ... without it the default library is used, else none.
      {{"-debuglib=dbg", "-defaultlib=def", "main.d"},
       {"kiln", "main.d", "-l def", "-l m", "-l pthread", "-l rt"},
       4},
      {{"-debuglib=dbg", "main.d"}, {"kiln", "main.d", "-l m", "-l pthread", "-l rt"}, 3},
      // -nophoboslib: no D library, the system libraries still.
      {{"-nophoboslib", "main.d"}, {"kiln", "main.d", "-l m", "-l pthread", "-l rt"}, 3},
      // A user -lm moves behind the D library and is not added again; a
      // later -lm stays where it is; other libraries stay too.
      {{"-lm", "main.d", "-lz", "-l", "m"},
       {"kiln", "main.d", "-l z", "-l m", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       3},
      // Every user system library takes its place in the fixed order, -lc last.
      {{"-lc", "-lrt", "-lpthread", "main.d", "-lm"},
       {"kiln", "main.d", "-l dphobos2", "-l m", "-l pthread", "-l rt", "-l c"},
       1},
      // An interface file alone does not link; with a D source it does.
      {{"iface.di", "main.d"},
       {"kiln", "iface.di", "main.d", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      // Any input but an interface file decides to link; a name of three
      // characters is too short to be an interface file.
      {{"start.o"}, {"kiln", "start.o", "-l dphobos2", "-l m", "-l pthread", "-l rt"}, 4},
      {{".di"}, {"kiln", ".di", "-l dphobos2", "-l m", "-l pthread", "-l rt"}, 4},
      // A C++ source adds the C++ library right behind the D library ...
      {{"main.d", "util.cc"},
       {"kiln", "main.d", "util.cc", "-l dphobos2", "-l stdc++", "-l m", "-l pthread", "-l rt"},
       5},
      {{"main.d", "util.c++", "more.cpp"},
       {"kiln", "main.d", "util.c++", "more.cpp", "-l dphobos2", "-l stdc++", "-l m", "-l pthread",
        "-l rt"},
       5},
      // ... unless the user gave it, which is moved there instead.
      {{"-lstdc++", "main.d", "util.cpp"},
       {"kiln", "main.d", "util.cpp", "-l dphobos2", "-l stdc++", "-l m", "-l pthread", "-l rt"},
       4},
      // -fonly= compiles one module: the other D sources are dropped and the
      // file, with ".d" added when it has no suffix, is the only D input.
      {{"a.d", "-fonly=b", "b.d", "c.c"},
       {"kiln", "c.c", "-fonly=b.d", "b.d", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      {{"a.d", "-fonly=src/b.d"},
       {"kiln", "-fonly=src/b.d", "src/b.d", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      // Linker options, -x d, other -l libraries decide to link.
      {{"-Wl,-Map=app.map"},
       {"kiln", "-Wl,-Map=app.map", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      {{"-Xlinker", "-Map"},
       {"kiln", "-Xlinker -Map", "-l dphobos2", "-l m", "-l pthread", "-l rt"},
       4},
      {{"-x", "d", "-"}, {"kiln", "-x d", "-", "-l dphobos2", "-l m", "-l pthread", "-l rt"}, 4},
      {{"-lz"}, {"kiln", "-l z", "-l dphobos2", "-l m", "-l pthread", "-l rt"}, 4},
      // A -g whose level reads "d" counts like -x d.
      {{"-gd"}, {"kiln", "-gd", "-l dphobos2", "-l m", "-l pthread", "-l rt"}, 4},
  };
  for (const rewrite_case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run(c.args), "");
    EXPECT_EQ(canonical_forms(), c.expected);
    EXPECT_EQ(added_, c.added);
  }
}

TEST_F(DSpecTest, RewritesTheListWithoutALink) {
  const rewrite_case cases[] = {
      // Several D sources compiled together are named after the first.
      {{"-c", "-nophoboslib", "src/first.d", "second.d"},
       {"kiln", "-c", "src/first.d", "second.d", "-o first.o"},
       0},
      // -nostdlib links without default libraries, into the object name.
      {{"-nostdlib", "-nophoboslib", "main.d"}, {"kiln", "-nostdlib", "main.d", "-o main.o"}, 0},
      // No name is made when the user gave one or there is no D source.
      {{"-c", "-nophoboslib", "-o", "out.o", "a.d", "b.d"},
       {"kiln", "-c", "-o out.o", "a.d", "b.d"},
       0},
      {{"-c", "-nophoboslib", "iface.di"}, {"kiln", "-c", "iface.di"}, 0},
      {{"-nophoboslib", "iface.di"}, {"kiln", "iface.di"}, 0},
      // Without a link a user -lm stays in place and nothing is added.
      {{"-c", "-nophoboslib", "-lm", "a.o"}, {"kiln", "-c", "-l m", "a.o"}, 0},
      // A kept library name is added even without a link.
      {{"-c", "-defaultlib=def", "lib.d"}, {"kiln", "-c", "lib.d", "-o lib.o", "-l def"}, 1},
      // -fonly= alone rewrites; the object is named after the first D source.
      {{"-c", "a.d", "-fonly=b"}, {"kiln", "-c", "-fonly=b.d", "b.d", "-o a.o"}, 0},
      // -fonly= without a name is left for option handling to report.
      {{"-c", "a.d", "-fonly="}, {"kiln", "-c", "a.d", "-fonly="}, 0},
  };
  for (const rewrite_case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run(c.args), "");
    EXPECT_EQ(canonical_forms(), c.expected);
    EXPECT_EQ(added_, c.added);
  }
}

TEST_F(DSpecTest, LeavesTheListUntouchedWhenNothingConcernsD) {
  const std::vector<std::string> cases[] = {
      {},
      {"iface.di"},
      {"-g", "-x", "c", "-"},
      {"-c", "main.d"},
      // -static-libphobos is no reason to rewrite when nothing is linked; it
      // reaches the driver like any other option.
      {"-c", "-static-libphobos", "main.d"},
      {"-static-libphobos", "-c", "main.d"},
      // No link is final: later inputs and libraries do not undo it.
      {"-S", "main.d", "-lz"},
      {"-E", "-"},
      {"-M", "main.d"},
      {"-MM", "main.d"},
      {"-fsyntax-only", "main.d", "-Wl,-s"},
      {"main.d", "-nodefaultlibs"},
      {"main.d", "util.cc", "-nostdlib"},
  };
  for (const std::vector<std::string> &args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    decode(args);
    std::vector<cl_decoded_option> before = decoded_;
    EXPECT_EQ(rewrite(), "");
    ASSERT_EQ(decoded_.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(decoded_[i].option_index, before[i].option_index);
      EXPECT_EQ(decoded_[i].typed_text, before[i].typed_text);
      EXPECT_EQ(decoded_[i].argument, before[i].argument);
    }
    EXPECT_EQ(added_, 0);
  }
}

TEST_F(DSpecTest, GeneratedRecordsAreDriverOptionsAndInputFiles) {
  EXPECT_EQ(run({"-static-libphobos", "-fonly=mod", "x.d"}), "");
  ASSERT_EQ(decoded_.size(), 9u);
  EXPECT_EQ(decoded_[0].option_index, OPTION_PROGRAM_NAME);
  EXPECT_EQ(decoded_[1].option_index, unsigned(OPT_fonly_eq));
  EXPECT_STREQ(decoded_[1].argument, "mod.d");
  EXPECT_EQ(decoded_[2].option_index, OPTION_INPUT_FILE);
  EXPECT_STREQ(decoded_[2].argument, "mod.d");
  EXPECT_EQ(decoded_[3].option_index, unsigned(OPT_Wl_comma));
  EXPECT_STREQ(decoded_[3].argument, "-Bstatic");
  EXPECT_EQ(decoded_[4].option_index, unsigned(OPT_l));
  EXPECT_STREQ(decoded_[4].argument, "dphobos2");
  EXPECT_STREQ(decoded_[4].typed_text, "-l dphobos2");
  EXPECT_EQ(decoded_[4].numeric_value, 1);
  EXPECT_EQ(decoded_[4].error_bits, 0);

  EXPECT_EQ(run({"-c", "-nophoboslib", "dir/a.d"}), "");
  ASSERT_EQ(decoded_.size(), 4u);
  EXPECT_EQ(decoded_[3].option_index, unsigned(OPT_o));
  EXPECT_STREQ(decoded_[3].argument, "a.o");
}

TEST_F(DSpecTest, MissingLibraryNamesAreErrorsAndTheRunGoesOn) {
  struct error_case {
    std::vector<std::string> args;
    std::string message;
    forms expected;
    int added;
  };
  const error_case cases[] = {
      {{"-defaultlib=", "main.d"},
       "kiln: error: missing argument to 'defaultlib=' option\n",
       {"kiln", "main.d", "-l m", "-l pthread", "-l rt"},
       3},
      {{"-g", "-debuglib=", "main.d"},
       "kiln: error: missing argument to 'debuglib=' option\n",
       {"kiln", "-g", "main.d", "-l m", "-l pthread", "-l rt"},
       3},
      // The name given before a missing one stays.
      {{"-defaultlib=def", "-debuglib=", "-defaultlib=", "main.d"},
       "kiln: error: missing argument to 'debuglib=' option\n"
       "kiln: error: missing argument to 'defaultlib=' option\n",
       {"kiln", "main.d", "-l def", "-l m", "-l pthread", "-l rt"},
       4},
  };
  for (const error_case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    diagnostic_initialize(global_dc, 0);
    EXPECT_EQ(run(c.args), c.message);
    EXPECT_TRUE(seen_error());
    EXPECT_EQ(canonical_forms(), c.expected);
    EXPECT_EQ(added_, c.added);
  }
}

TEST_F(DSpecTest, AddsToTheLibrariesAlreadyCounted) {
  decode({"main.d"});
  added_ = 2;
  lang_specific_driver(decoded_, &added_);
  EXPECT_EQ(added_, 6);
}

}  // namespace
