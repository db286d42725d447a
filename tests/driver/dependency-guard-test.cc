// The default dependency file names and what counts as a dependency file.

#include "driver/dependency-guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two tables check how dependency files are named and recognized. The first turns a language key,
// an input and an optional output into a file name, with an empty result where no such file is
// written; the second sorts text into make rules and everything else.
TEST(DefaultDependencyFile, FollowsTheObjectOrTheInput) {
  struct name_case {
    const char *language_key;
    const char *input;
    const char *output;  // null: no -o
    const char *expected;
  };
  // D rows end in ".deps" because ".d" would name the source itself. Only a suffix of the last
  // path component is replaced, so "out.dir/app" keeps its directory's dot.
  const name_case cases[] = {
      {"@c", "src/x.c", nullptr, "x.d"},
      {"@c", "src/x.c", "obj/x.o", "obj/x.d"},
      {"@c++", "y.cc", nullptr, "y.d"},
      {"@assembler-with-cpp", "start.S", nullptr, "start.d"},
      {"@d", "src/x.d", nullptr, "x.deps"},
      {"@d", "x.d", "obj/x.o", "obj/x.deps"},
      {"@d", "x.d", "app", "app.deps"},
      {"@d", "x.d", "out.dir/app", "out.dir/app.deps"},
      {"@c", ".hidden", nullptr, ".hidden.d"},
      // Rows that write no dependency file.
      {"@cpp-output", "x.i", nullptr, ""},
      {"@assembler", "x.s", nullptr, ""},
  };
  for (const name_case &c : cases) {
    std::string output = c.output ? c.output : "";
    // A null pointer stands for no -o, which differs from an empty name.
    EXPECT_EQ(default_dependency_file(c.language_key, c.input, c.output ? &output : nullptr),
              c.expected)
        << c.language_key << " " << c.input;
  }
}

TEST(DependencyText, RulesAreDependencyFilesAndSourcesAreNot) {
  struct text_case {
    const char *text;
    bool is_dependency;
  };
  // A colon alone proves nothing: the import line has one followed by a space and is still source.
  const text_case cases[] = {
      {"x.o: x.c\n", true},
      {"x.o: x.c \\\n  include/a.h \\\n  include/b.h\n\ninclude/a.h:\n\ninclude/b.h:\n", true},
      {"main.o: \\\n  main.d \\\n  lib/util.d\n", true},
      {"c$$d a\\ b: main.d\n", true},
      {"", false},
      {"\n\n", false},
      {"module x;\nint v;\n", false},
      {"// x: the module\nmodule x;\n", false},
      {"import std.stdio: writeln;\n", false},
      {"int main(void) { return 0; }\n", false},
      {"label:\n  goto label;\n", false},
      {"x.o:x.c\n", false},
  };
  for (const text_case &c : cases)
    EXPECT_EQ(is_dependency_text(c.text), c.is_dependency) << c.text;
}

}  // namespace
