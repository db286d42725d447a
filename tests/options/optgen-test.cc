// optgen's checks of a table declaration: every broken declaration below is
// refused with a message that names the fault, and nothing else gets into
// the build. Each case is a small table that is sound but for one fault.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/scratch-dir.h"

namespace {

// A sound table: two languages, one enumeration and the row that uses it.
const std::string sound_start =
    "languages Alpha Beta\n"
    "enum 0 width 4\n"
    "  a=0 b=1\n"
    "-e                driver joined\n"
    "  enum 0\n";

// What one run left behind: its exit code, or -1 when it did not exit normally, and all it wrote
// to standard error.
struct run_result {
  int status;
  std::string errors;
};

// Writes the table to a scratch directory, runs the real generator on it through the shell and
// collects the outcome. The directory goes away on return, generated file included, so the
// messages are copied into the result first.
run_result run_optgen(const std::string &table) {
  ScratchDir dir;
  std::string input = dir.write("t.tbl", table);
  std::string errors = dir.file("errors");
  // The paths are put into the shell command without quotes, so they must not contain spaces or
  // other characters special to the shell.
  std::string command =
      std::string(KILN_OPTGEN) + " " + input + " " + dir.file("t.cc") + " 2>" + errors;
  int status = std::system(command.c_str());
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  // The value from std::system is a wait status, and the exit code has to be taken out of it
  // before it can be compared with 0 or 1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The counterpart of the faults below, using the same facts correctly. -ma and -mb name each other
// and so close a ring of two, -mc points into that ring without being on it, and -fx may stand for
// -e because both take a joined argument.
TEST(Optgen, AcceptsASoundTable) {
  run_result r = run_optgen(sound_start +
                            "-ma               target no-argument\n"
                            "  ring next -mb\n"
                            "-mb               target no-argument\n"
                            "  ring next -ma\n"
                            "-mc               target no-argument\n"
                            "  ring into -ma\n"
                            "  member opt_target_flags wide set-mask bit 3\n"
                            "-fx               language joined Beta\n"
                            "  alias -e\n");
  // Printing the messages on failure shows which check refused the table.
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
}

// The records of a row are added to the sound start, so they may refer to its -e and its
// enumeration 0. The alias to -e, for example, fails because -e takes a joined argument and -a has
// none to pass on. In the ring that joins, -ma and -mb both name -mc as next, so -mc would follow
// two rows.
TEST(Optgen, RefusesEachFault) {
  const struct {
    const char *fault;
    std::string records;
    // A part of the expected message, which is searched for anywhere in the output, so the text
    // around it may change freely.
    const char *message;
  } cases[] = {
      {"a spelling twice", "-a driver no-argument\n-a driver joined\n", "-a declared twice"},
      {"an unknown class", "-a compiler no-argument\n", "unknown class compiler"},
      {"an unknown style", "-a driver optional\n", "unknown argument style optional"},
      {"an unknown language", "-a language no-argument Gamma\n", "unknown language Gamma"},
      {"languages on a driver row", "-a driver no-argument Alpha\n",
       "only language rows carry languages"},
      {"an unknown fact", "-a driver no-argument\n  colour blue\n", "unknown fact colour"},
      {"an unknown flag", "-a driver no-argument\n  flags shiny\n", "unknown flag shiny"},
      {"a fact twice", "-a driver joined\n  help \"x\"\n  help \"y\"\n", "has two help lines"},
      {"an alias of no row", "-a driver no-argument\n  alias -b\n", "alias target -b is no row"},
      {"an alias of an alias",
       "-a driver no-argument\n  alias -b\n-b driver no-argument\n  alias -c\n"
       "-c driver no-argument\n",
       "the target is an alias itself"},
      {"an alias that cannot give the argument", "-a driver no-argument\n  alias -e\n",
       "the target needs an argument that the alias cannot give"},
      {"a ring of one", "-ma target no-argument\n  ring next -ma\n",
       "a ring has at least two rows"},
      {"a ring left open", "-ma target no-argument\n  ring next -mb\n-mb target no-argument\n",
       "which is on no ring"},
      {"a ring that joins",
       "-ma target no-argument\n  ring next -mc\n-mb target no-argument\n  ring next -mc\n"
       "-mc target no-argument\n  ring next -ma\n",
       "follows both"},
      {"a pointer to no ring",
       "-ma target no-argument\n  ring into -mb\n"
       "-mb target no-argument\n",
       "which is on no ring"},
      {"a mask bit twice",
       "-ma target no-argument\n  member m wide set-mask bit 2\n"
       "-mb target no-argument\n  member m wide set-mask bit 2\n",
       "both take bit 2 of m"},
      {"a member of two types",
       "-a driver no-argument\n  member m int flag\n-b driver no-argument\n  member m wide flag\n",
       "member m declared with two types"},
      {"a text member set by flag", "-a driver joined\n  member m text flag\n",
       "text members, and only they, are set by string"},
      {"an enumeration of no descriptor", "-a driver joined\n  enum 4\n", "no enumeration 4"},
      {"an index that is no number", "-a driver joined\n  enum x\n", "not a number: x"},
      {"an enumerated row without a joined argument", "-a driver separate\n  enum 0\n",
       "is enumerated but takes no joined argument"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault);
    run_result r = run_optgen(sound_start + c.records);
    // Exactly 1 is a refusal. A generator that crashes or that the shell cannot start gives
    // another value, and so does not pass for one.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

// These faults lie in the languages and enum records at the head of a table, so most rows spell
// out a whole table instead of adding to the sound one. Such a table still has a row using its
// enumeration, since an unused one is a fault of its own. In the first row b stands before a, and
// the message names a, the text that breaks the order.
TEST(Optgen, RefusesFaultyEnumerationsAndLanguages) {
  const struct {
    const char *fault;
    std::string table;
    const char *message;
  } cases[] = {
      {"texts out of order", "languages A\nenum 0 width 4\n  b=0 a=1\n-e driver joined\n  enum 0\n",
       "enumerated texts out of byte order at a"},
      {"a descriptor no row uses", sound_start + "enum 1 width 1\n  x=0\n",
       "no row uses enumeration 1"},
      {"a width of two bytes", "languages A\nenum 0 width 2\n  a=0\n-e driver joined\n  enum 0\n",
       "an enumerated member is 1 or 4 bytes wide"},
      {"no languages", "enum 0 width 4\n  a=0\n-e driver joined\n  enum 0\n",
       "the table names no languages"},
      {"a language twice", "languages A A\nenum 0 width 4\n  a=0\n-e driver joined\n  enum 0\n",
       "language A named twice"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault);
    // The table is passed as it is, without the sound start in front, which would bring a second
    // languages line and a second enumeration 0.
    run_result r = run_optgen(c.table);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

}  // namespace
