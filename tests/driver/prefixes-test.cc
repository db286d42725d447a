// Search prefixes and file lookup: how the lists are ordered and filled
// (relocation, COMPILER_PATH, -B, the standard and start-file directories),
// which candidate directories a lookup tries, and how the lists are exported.

#include "driver/prefixes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/child-environment.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/multilib.h"
#include "driver/run-context.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "host/lrealpath.h"
#include "host/update-path.h"
#include "options/opts.h"
#include "tests/diagnostics/expected-output.h"
#include "tests/driver/driver-state-support.h"
#include "tests/driver/recording-runner.h"
#include "tests/driver/run-evaluator.h"
#include "tests/host/scoped-env.h"
#include "tests/host/scratch-dir.h"

namespace {

namespace fs = std::filesystem;
using diagnostics_test::exactly;
using texts = std::vector<std::string>;

// Both suffixes end in a slash and are glued straight onto a directory that ends in one too, so
// expected paths are plain concatenations: "/p/" + M is "/p/powerpc-eabi/4.8.2/".
const std::string M = machine_suffix;       // powerpc-eabi/4.8.2/
const std::string J = just_machine_suffix;  // powerpc-eabi/

// An entry as "DIRECTORY rRULE[ os][ -B]", to compare whole lists at once.
texts describe(const path_prefix &list) {
  // The number after "r" is the enumerator's value: SUFFIX_AND_PLAIN shows as r0 and SUFFIX_ONLY
  // as r1. Renumbering prefix_suffix_rule would therefore change the expected texts throughout
  // these tests.
  texts result;
  for (const prefix_entry &e : list.entries)
    result.push_back(e.directory + " r" + std::to_string(e.suffix_rule) +
                     (e.os_multilib_dir ? " os" : "") +
                     (e.order_class == ORDER_B_OPTION ? " -B" : ""));
  return result;
}

// Every candidate for_each_path offers, in order.
texts candidates(const path_prefix &list, const multilib_selection &multilib, bool do_multilibs) {
  texts seen;
  for_each_path(list, multilib, do_multilibs,
                [&](const std::string &dir) -> std::optional<std::string> {
                  seen.push_back(dir);
                  // An empty result tells for_each_path to go on, so the collected list holds the
                  // whole enumeration, including a second pass if there is one.
                  return std::nullopt;
                });
  return seen;
}

// Replaces every "$T" of `text` by `root`.
std::string expand(std::string text, const std::string &root) {
  // The search restarts at the beginning after each replacement, so `root` must not itself contain
  // "$T", or the loop would not end.
  for (size_t at; (at = text.find("$T")) != std::string::npos;)
    text.replace(at, 2, root);
  return text;
}
// The list is taken by value: the loop edits a copy, and the tables of expected texts stay
// reusable with their "$T" in place.
texts expand(texts list, const std::string &root) {
  for (std::string &text : list)
    text = expand(text, root);
  return list;
}

// Missing parent directories are created first, because an ofstream does not create them. The mode
// is set by chmod after writing, so the process's umask has no influence on it; the X_OK lookups
// depend on the exact bits.
void make_file(const std::string &path, mode_t mode) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
  chmod(path.c_str(), mode);
}

// Gives each test its own run_context, with short names for the parts the tests change, and a
// scratch tree as file system. The references are bound to members of `run`, and the evaluator is
// built from `run`, `runner`, `guards` and `sequence`, so those four have to stay declared before
// them.
class PrefixesTest : public testing::Test {
 protected:
  recording_runner runner;
  file_guard_state guards;
  main_sequence_state sequence;
  run_context run;  // the command line, with its system root
  // An alias, not a copy: what a test stores here is what the evaluator sees when it works on
  // `run`.
  search_paths &paths = run.paths;
  multilib_selection &multilib = run.multilib.selection;
  spec_set &specs = run.specs;
  compiler_table &compilers = run.compilers;
  kiln_options &options = run.options;
  spec_evaluator evaluator = evaluator_of(run, runner, guards, sequence);

  void SetUp() override {
    reset_state();
    // Relocation resolves symbolic links in the driver's path. The root is made canonical so that
    // expected texts still match when the temporary directory is itself reached through a link.
    root_ = host::lrealpath(scratch_.path().c_str());
  }
  // The standard prefix is process-wide. Some tests set it directly, and relocation can set it as
  // a side effect, so it is put back here for the next test.
  void TearDown() override { host::set_std_prefix(KILN_PREFIX); }

  // Forgets every prefix and setting an earlier step made.
  void reset_state() {
    // The environment is not touched, so a loop that calls this between cases must itself remove
    // variables that the previous case exported.
    reset_driver_state();
    paths = search_paths{};
  }

  // The null key means no translation: the directory enters the list as written, whatever
  // KILN_ROOT or ASMLINK_ROOT say.
  static void add(path_prefix &list, const std::string &dir, prefix_suffix_rule rule,
                  bool os = false) {
    add_prefix(list, dir, nullptr, ORDER_STANDARD, rule, os);
  }

  // The decoded form of `args`, element 0 being the program name.
  std::vector<cl_decoded_option> decode(const texts &args) {
    // The strings are kept in the fixture because the decoded options point into them. A second
    // call replaces them, so the result of an earlier call must not be used after it.
    args_ = args;
    std::vector<const char *> argv;
    for (const std::string &arg : args_)
      argv.push_back(arg.c_str());
    // argv ends with a null pointer as for main, but the count passed below leaves it out.
    argv.push_back(nullptr);
    return decode_cmdline_options_to_array(unsigned(args_.size()), argv.data(), CLASS_DRIVER);
  }

  // A null value unsets the variable. Without these four, settings in the shell that runs the
  // tests would redirect prefixes or add directories to the lists.
  ScopedEnv kiln_root_{"KILN_ROOT", nullptr};
  ScopedEnv asmlink_root_{"ASMLINK_ROOT", nullptr};
  ScopedEnv exec_prefix_{"KILN_EXEC_PREFIX", nullptr};
  ScopedEnv compiler_path_{"COMPILER_PATH", nullptr};
  ScratchDir scratch_;
  std::string root_;  // the scratch directory, canonical

 private:
  texts args_;  // decoded records point into these
};

// The order class decides before the order of the calls: "/b2/" is added last, yet it lands
// second, behind the earlier -B entry and ahead of both standard ones.
TEST_F(PrefixesTest, BOptionEntriesPrecedeStandardOnesInCommandLineOrder) {
  add(paths.exec_prefixes, "/s1/", SUFFIX_AND_PLAIN);
  add_prefix(paths.exec_prefixes, "/b1/", nullptr, ORDER_B_OPTION, SUFFIX_AND_PLAIN, false);
  add(paths.exec_prefixes, "/s2/", SUFFIX_ONLY);
  add_prefix(paths.exec_prefixes, "/b2/", nullptr, ORDER_B_OPTION, SUFFIX_AND_PLAIN, false);
  EXPECT_EQ(describe(paths.exec_prefixes),
            (texts{"/b1/ r0 -B", "/b2/ r0 -B", "/s1/ r0", "/s2/ r1"}));
}

TEST_F(PrefixesTest, AddPrefixTranslatesWithItsKey) {
  // With the key "KILN", the leading KILN_PREFIX is replaced by the value of KILN_ROOT. The same
  // directory added with a null key stays as it is, which shows that the key, not the path, asks
  // for the translation.
  ScopedEnv root("KILN_ROOT", "/r");
  add_prefix(paths.exec_prefixes, KILN_PREFIX "/lib/kiln/", "KILN", ORDER_STANDARD, SUFFIX_ONLY,
             false);
  add_prefix(paths.exec_prefixes, KILN_PREFIX "/lib/kiln/", nullptr, ORDER_STANDARD, SUFFIX_ONLY,
             false);
  EXPECT_EQ(describe(paths.exec_prefixes), (texts{"/r/lib/kiln/ r1", KILN_PREFIX "/lib/kiln/ r1"}));
}

TEST_F(PrefixesTest, BOptionGoesToEveryListAndGetsASlashOnlyForADirectory) {
  fs::create_directories(root_ + "/tools");
  // The standard entry goes in first, so its last place in the expected lists comes from the order
  // class and not from the order of insertion.
  for (path_prefix *list :
       {&paths.exec_prefixes, &paths.startfile_prefixes, &paths.include_prefixes})
    add(*list, "/standard/", SUFFIX_AND_PLAIN);
  // "$T/tools" names an existing directory and gains a slash; without it, a program name would be
  // joined to "tools" itself. The third call already ends in a slash and gets no second one. The
  // resulting duplicate is kept, so "$T/tools/" appears twice.
  add_b_option_prefix(paths, (root_ + "/tools").c_str());
  add_b_option_prefix(paths, (root_ + "/pre-").c_str());  // no directory: a file-name prefix
  add_b_option_prefix(paths, (root_ + "/tools/").c_str());
  const texts expected =
      expand({"$T/tools/ r0 -B", "$T/pre- r0 -B", "$T/tools/ r0 -B", "/standard/ r0"}, root_);
  EXPECT_EQ(describe(paths.exec_prefixes), expected);
  EXPECT_EQ(describe(paths.startfile_prefixes), expected);
  EXPECT_EQ(describe(paths.include_prefixes), expected);
}

TEST_F(PrefixesTest, CompilerPathAddsProgramAndIncludeDirectories) {
  // "/cp1" lacks its slash and receives one, while "/cp2/" is left alone. The empty element after
  // the last colon stands for the current directory and becomes "./".
  ScopedEnv path("COMPILER_PATH", "/cp1:/cp2/:");
  add_environment_prefixes(paths);
  const texts expected = {"/cp1/ r0", "/cp2/ r0", "./ r0"};
  EXPECT_EQ(describe(paths.exec_prefixes), expected);
  EXPECT_EQ(describe(paths.include_prefixes), expected);
  EXPECT_TRUE(paths.startfile_prefixes.entries.empty());
}

TEST_F(PrefixesTest, CandidatesFollowSuffixRulesAndMultilibPasses) {
  struct entry {
    const char *dir;
    prefix_suffix_rule rule;
    // Marks an entry whose plain directory takes the OS multilib directory instead of the
    // compiler's. With "m" and "os" chosen, "/p/" gives "/p/m/" but "/q/" gives "/q/os/"; below
    // the machine suffix both use "m".
    bool os;
  };
  struct {
    const char *what;
    std::vector<entry> entries;
    // The members are, in order, the compiler multilib, OS multilib and multiarch directories. A
    // value of "." counts as none, so it causes neither a subdirectory nor a second pass.
    multilib_selection chosen;
    // When false, both multilib directories are ignored and there is a single pass. The multiarch
    // directory is still tried, between the machine directory and the plain one.
    bool do_multilibs;
    // The second pass offers what the first one could not. If just the OS directory is set, the
    // first pass already tried "/p/" and "/q/" + M without a multilib, so "/q/" is all that
    // remains.
    texts expected;
  } cases[] = {
      {"the three suffix rules",
       {{"/p/", SUFFIX_AND_PLAIN, false},
        {"/q/", SUFFIX_ONLY, false},
        {"/r/", SUFFIX_AND_MACHINE, false}},
       {},
       true,
       {"/p/" + M, "/p/", "/q/" + M, "/r/" + M, "/r/" + J}},
      {"multiarch, with or without multilibs",
       {{"/p/", SUFFIX_AND_PLAIN, false}, {"/r/", SUFFIX_AND_MACHINE, false}},
       {std::nullopt, std::nullopt, "ma"},
       false,
       {"/p/" + M, "/p/ma/", "/p/", "/r/" + M, "/r/" + J}},
      {"compiler multilib, then a pass without it",
       {{"/p/", SUFFIX_AND_PLAIN, false},
        {"/q/", SUFFIX_AND_PLAIN, true},
        {"/r/", SUFFIX_AND_MACHINE, false}},
       {"m", std::nullopt, std::nullopt},
       true,
       {"/p/" + M + "m/", "/p/m/", "/q/" + M + "m/", "/q/", "/r/" + M + "m/", "/r/" + J + "m/",
        // second pass: the OS kind was tried already
        "/p/" + M, "/p/", "/q/" + M, "/r/" + M, "/r/" + J}},
      {"OS multilib only, then a pass without it",
       {{"/p/", SUFFIX_AND_PLAIN, false}, {"/q/", SUFFIX_AND_PLAIN, true}},
       {std::nullopt, "os", std::nullopt},
       true,
       {"/p/" + M, "/p/", "/q/" + M, "/q/os/",
        // second pass: only what the OS directory hid
        "/q/"}},
      {"both kinds",
       {{"/p/", SUFFIX_AND_PLAIN, false}, {"/q/", SUFFIX_AND_PLAIN, true}},
       {"m", "os", std::nullopt},
       true,
       {"/p/" + M + "m/", "/p/m/", "/q/" + M + "m/", "/q/os/", "/p/" + M, "/p/", "/q/" + M, "/q/"}},
      {"multilibs not asked for",
       {{"/p/", SUFFIX_AND_PLAIN, false}, {"/q/", SUFFIX_AND_PLAIN, true}},
       {"m", "os", std::nullopt},
       false,
       {"/p/" + M, "/p/", "/q/" + M, "/q/"}},
      {"top directories are no multilib directories",
       {{"/p/", SUFFIX_AND_PLAIN, false}, {"/q/", SUFFIX_AND_PLAIN, true}},
       {".", ".", std::nullopt},
       true,
       {"/p/" + M, "/p/", "/q/" + M, "/q/"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty list, since add() appends to what is there.
    path_prefix list{{}, "test"};
    for (const entry &e : c.entries)
      add(list, e.dir, e.rule, e.os);
    EXPECT_EQ(candidates(list, c.chosen, c.do_multilibs), c.expected);
  }
}

TEST_F(PrefixesTest, FirstCallbackResultEndsTheEnumeration) {
  path_prefix list{{}, "test"};
  add(list, "/p/", SUFFIX_AND_PLAIN);
  add(list, "/q/", SUFFIX_AND_PLAIN);
  multilib.multilib_dir = "m";
  texts seen;
  std::optional<std::string> result = for_each_path(
      list, multilib, true, [&](const std::string &dir) -> std::optional<std::string> {
        seen.push_back(dir);
        // "/p/" is first offered in the second pass, after the four multilib candidates, so the
        // test shows that a result ends that pass as well as the enumeration as a whole.
        if (dir == "/p/")
          return "found";
        return std::nullopt;
      });
  EXPECT_EQ(result, "found");
  // The last text is the candidate that was accepted. "/q/" + M and "/q/" would come next, and
  // their absence proves that nothing is tried after a result.
  EXPECT_EQ(seen, (texts{"/p/" + M + "m/", "/p/m/", "/q/" + M + "m/", "/q/m/", "/p/" + M, "/p/"}));
}

TEST_F(PrefixesTest, FindAFileForReadingOrExecution) {
  // Directories normally carry execute permission, which for them means search, so a bare
  // permission test would accept this one as a program.
  fs::create_directories(root_ + "/d1/compd");  // a directory named like the program
  make_file(root_ + "/d2/compd", 0644);         // not executable
  make_file(root_ + "/d3/compd", 0755);
  make_file(root_ + "/d4/" + M + "crt0.o", 0644);  // the machine directory comes first
  make_file(root_ + "/d4/crt0.o", 0644);
  // libx.a exists just below "m" and liby.a just beside it, so the first needs the multilib pass
  // and the second the pass without it.
  make_file(root_ + "/d5/m/libx.a", 0644);
  make_file(root_ + "/d5/liby.a", 0644);
  path_prefix list{{}, "test"};
  for (const char *dir : {"/d1/", "/d2/", "/d3/", "/d4/", "/d5/"})
    add(list, root_ + dir, SUFFIX_AND_PLAIN);
  // Set for every row, so the row's do_multilibs alone decides whether "m" is searched: libx.a is
  // found with true and missed with false.
  multilib.multilib_dir = "m";

  struct {
    const char *name;
    // The mode is that of access(2). X_OK makes the search for "compd" pass over the directory in
    // d1 and the 0644 file in d2 and stop at d3; R_OK stops at d1.
    int mode;
    bool do_multilibs;
    std::optional<std::string> expected;
  } cases[] = {
      {"compd", X_OK, false, "$T/d3/compd"},
      {"compd", R_OK, false, "$T/d1/compd"},  // reading does not look at the kind of file
      {"crt0.o", R_OK, false, "$T/d4/" + M + "crt0.o"},
      {"libx.a", R_OK, true, "$T/d5/m/libx.a"},
      {"liby.a", R_OK, true, "$T/d5/liby.a"},  // found by the pass without multilibs
      {"libx.a", R_OK, false, std::nullopt},
      {"missing", R_OK, true, std::nullopt},
      {"$T/d3/compd", X_OK, false, "$T/d3/compd"},  // absolute: only checked
      {"$T/d2/compd", X_OK, false, std::nullopt},
      {"$T/nowhere", R_OK, false, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> expected;
    // An empty expectation has to stay empty, because it stands for "not found" and differs from
    // an empty path.
    if (c.expected)
      expected = expand(*c.expected, root_);
    EXPECT_EQ(find_a_file(list, multilib, expand(c.name, root_), c.mode, c.do_multilibs), expected);
  }
}

TEST_F(PrefixesTest, FindFileSearchesStartFilesAndFallsBackToTheName) {
  // The library exists just in the multilib subdirectory, so finding it shows that find_file
  // searches with multilibs on, although its caller passes no such flag.
  make_file(root_ + "/lib/m/libkiln.a", 0644);
  add(paths.startfile_prefixes, root_ + "/lib/", SUFFIX_AND_PLAIN);
  multilib.multilib_dir = "m";
  EXPECT_EQ(find_file(paths, multilib, "libkiln.a"), root_ + "/lib/m/libkiln.a");
  // A failed search gives back the bare name instead of an empty result, so callers can use the
  // answer as a file argument without testing it.
  EXPECT_EQ(find_file(paths, multilib, "libnone.a"), "libnone.a");
}

TEST_F(PrefixesTest, LinkerDirectoriesAreNoDirectoriesForTheLinker) {
  make_file(root_ + "/file", 0644);
  // For the linker, "/lib" and "/usr/lib" are refused by their spelling, with or without one
  // trailing slash. "//usr/lib" names the same directory but is spelled otherwise, so it passes.
  // The rows that expect true need a host that has /usr/lib.
  struct {
    std::string path;
    bool linker;
    bool expected;
  } cases[] = {
      {"/lib", true, false},
      {"/lib/", true, false},
      {"/usr/lib", true, false},
      {"/usr/lib/", true, false},
      {"/usr/lib", false, true},
      {"/usr/lib/", false, true},
      {"//usr/lib", true, true},
      {"/usr//lib", true, true},
      {root_, true, true},
      {root_ + "/", false, true},
      {root_ + "/file", false, false},
      {root_ + "/missing", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path + (c.linker ? " for the linker" : ""));
    EXPECT_EQ(is_directory(c.path, c.linker), c.expected);
  }
}

TEST_F(PrefixesTest, AccessCheckRefusesDirectoriesForExecution) {
  make_file(root_ + "/tool", 0755);
  // The result follows access(2): zero means permitted. The check on the root directory differs
  // between X_OK and R_OK, which pins the refusal to execution and leaves directories readable.
  EXPECT_EQ(access_check((root_ + "/tool").c_str(), X_OK), 0);
  EXPECT_NE(access_check(root_.c_str(), X_OK), 0);
  EXPECT_EQ(access_check(root_.c_str(), R_OK), 0);
  EXPECT_NE(access_check((root_ + "/missing").c_str(), X_OK), 0);
}

TEST_F(PrefixesTest, SearchListsJoinCandidatesWithTheHostSeparator) {
  fs::create_directories(root_ + "/a");
  // This makes "$T/b/powerpc-eabi/" but no version directory below it, so one of the two
  // candidates of the "/b/" entry exists and the other does not.
  fs::create_directories(root_ + "/b/" + J);
  path_prefix list{{}, "test"};
  add(list, root_ + "/a/", SUFFIX_AND_PLAIN);
  add(list, root_ + "/missing/", SUFFIX_ONLY);
  add(list, root_ + "/b/", SUFFIX_AND_MACHINE);
  // With the first flag false, candidates are listed whether they exist or not. The empty variable
  // name leaves a text that begins with "=".
  EXPECT_EQ(build_search_list(list, multilib, "", false, false),
            expand("=$T/a/" + M + ":$T/a/:$T/missing/" + M + ":$T/b/" + M + ":$T/b/" + J, root_));
  // Now just existing directories remain. "$T/b/" exists too, but it stays out because
  // SUFFIX_AND_MACHINE never offers the plain directory.
  EXPECT_EQ(build_search_list(list, multilib, "LIBRARY_PATH", true, false),
            expand("LIBRARY_PATH=$T/a/:$T/b/" + J, root_));
  path_prefix empty{{}, "empty"};
  // An empty list still produces the name and "=", so exporting it sets the variable to an empty
  // value rather than leaving an old one in force.
  EXPECT_EQ(build_search_list(empty, multilib, "COMPILER_PATH", true, false), "COMPILER_PATH=");
}

TEST_F(PrefixesTest, XputenvSetsTheVariableAndEchoesItUnderVerbose) {
  ScopedEnv variable("KILN_PREFIXES_TEST", nullptr);
  // One capture must be ended by GetCapturedStderr before the next begins, hence a separate pair
  // around each call.
  testing::internal::CaptureStderr();
  xputenv("KILN_PREFIXES_TEST=quiet", options);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(std::getenv("KILN_PREFIXES_TEST"), "quiet");

  options.opt_v = 1;
  testing::internal::CaptureStderr();
  // The name ends at the first "=", so the value may contain more of them and blanks: the variable
  // becomes "a=b c".
  xputenv("KILN_PREFIXES_TEST=a=b c", options);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KILN_PREFIXES_TEST=a=b c\n");
  EXPECT_STREQ(std::getenv("KILN_PREFIXES_TEST"), "a=b c");
}

TEST_F(PrefixesTest, PutenvFromPrefixesExportsExistingDirectories) {
  ScopedEnv variable("KILN_PREFIXES_TEST", nullptr);
  fs::create_directories(root_ + "/lib/m");
  add(paths.startfile_prefixes, root_ + "/lib/", SUFFIX_AND_PLAIN);
  // This directory is never created. Its absence from the result shows that the export drops
  // missing directories, as it also drops the machine-suffixed candidates below "/lib/".
  add(paths.startfile_prefixes, root_ + "/gone/", SUFFIX_AND_PLAIN);
  multilib.multilib_dir = "m";
  putenv_from_prefixes(paths.startfile_prefixes, multilib, "KILN_PREFIXES_TEST", true, options);
  // Both passes: with the multilib directory, then without it.
  EXPECT_STREQ(std::getenv("KILN_PREFIXES_TEST"), (root_ + "/lib/m/:" + root_ + "/lib/").c_str());
}

// A toolchain unpacked in the scratch tree $T (the driver is $T/bin/kiln,
// with a symbolic link $T/links/kiln to it), far from its configured prefix.
class RelocationTest : public PrefixesTest {
 protected:
  void SetUp() override {
    // The base class must run first, since it sets root_, from which all paths below are formed.
    PrefixesTest::SetUp();
    make_file(root_ + "/bin/kiln", 0755);
    fs::create_directories(root_ + "/links");
    // The link lies in another directory than its target, so the prefix found tells whether the
    // driver's path was resolved: "$T/bin/../" if it was, "$T/links/../" if not.
    fs::create_symlink(root_ + "/bin/kiln", root_ + "/links/kiln");
  }
};

TEST_F(RelocationTest, DriverLocationGivesTheInstallationAndIsExported) {
  struct {
    const char *what;
    texts args;
    const char *exec_prefix;
  } cases[] = {
      {"started from the tree", {"$T/bin/kiln"}, "$T/bin/../lib/kiln/"},
      {"through a link, resolved", {"$T/links/kiln"}, "$T/bin/../lib/kiln/"},
      {"through a link, kept",
       {"$T/links/kiln", "-no-canonical-prefixes"},
       "$T/links/../lib/kiln/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_state();
    // relocate_installation exports this variable and also obeys it when it is set. Left in place,
    // the value of one case would decide the next one, and the driver's own location would go
    // untested.
    unsetenv("KILN_EXEC_PREFIX");
    relocate_installation(paths, decode(expand(c.args, root_)), options);
    const std::string exec = expand(c.exec_prefix, root_);
    // Cuts "lib/kiln/" off the end: "$T/bin/../lib/kiln/" leaves "$T/bin/../", to which the
    // libexec directory is attached.
    const std::string dir = exec.substr(0, exec.size() - std::string("lib/kiln/").size());
    EXPECT_EQ(paths.kiln_exec_prefix, exec);
    EXPECT_EQ(paths.kiln_libexec_prefix, dir + "libexec/kiln/");
    EXPECT_STREQ(std::getenv("KILN_EXEC_PREFIX"), exec.c_str());
  }
}

TEST_F(RelocationTest, RelocatedDirectoriesComeFirstAndTheToolDirectoryFollows) {
  relocate_installation(paths, decode({root_ + "/bin/kiln"}), options);
  add_relocated_prefixes(paths);
  add_standard_prefixes(paths);
  // The four ".." steps undo the version, the target, "kiln" and "lib", which leads back to the
  // top of the tree. The tool directory is thus another spelling of "$T/powerpc-eabi/".
  const std::string tooldir = "$T/bin/../lib/kiln/" + M + "../../../../" + J;
  // Neither list contains a configured directory: once relocation has set kiln_exec_prefix,
  // add_standard_prefixes contributes just the tool directory.
  EXPECT_EQ(describe(paths.exec_prefixes),
            expand({"$T/bin/../libexec/kiln/ r0", tooldir + "bin/ r0"}, root_));
  EXPECT_EQ(describe(paths.startfile_prefixes),
            expand({"$T/bin/../lib/kiln/ r0", tooldir + "lib/ r0 os"}, root_));
  EXPECT_TRUE(paths.include_prefixes.entries.empty());
  // This changes the exec prefix itself, so it comes after the calls that build directories from
  // it; the tool directory above already contains the machine suffix once.
  append_machine_suffix_to_exec_prefix(paths);
  EXPECT_EQ(paths.kiln_exec_prefix, root_ + "/bin/../lib/kiln/" + M);
}

TEST_F(RelocationTest, ExecPrefixFromTheEnvironmentIsTakenAsItIs) {
  ScopedEnv variable("KILN_EXEC_PREFIX", "/kiln-env/lib/kiln/");
  // The driver lies in the scratch tree, but the variable wins over its location. The libexec
  // directory is then reached from the given value by "../../libexec/kiln/".
  relocate_installation(paths, decode({root_ + "/bin/kiln"}), options);
  EXPECT_EQ(paths.kiln_exec_prefix, "/kiln-env/lib/kiln/");
  EXPECT_EQ(paths.kiln_libexec_prefix, "/kiln-env/lib/kiln/../../libexec/kiln/");
  add_relocated_prefixes(paths);
  // The directories do not exist, so their "DIR/.." pairs go.
  EXPECT_EQ(describe(paths.exec_prefixes), (texts{"/kiln-env/libexec/kiln/ r0"}));
  EXPECT_EQ(describe(paths.startfile_prefixes), (texts{"/kiln-env/lib/kiln/ r0"}));
  // The installation prefix before "/lib/kiln/" became the standard prefix,
  // so KILN_ROOT redirects the directories below it.
  ScopedEnv root("KILN_ROOT", "/r");
  EXPECT_EQ(host::update_path("/kiln-env", "KILN"), "/r");
  EXPECT_EQ(host::update_path("/kiln-env/include/", "KILN"), "/r/include/");
  // A prefix matches whole path components, so "/kiln-environment" is left alone although it
  // begins with the same letters as "/kiln-env".
  EXPECT_EQ(host::update_path("/kiln-environment/include/", "KILN"), "/kiln-environment/include/");
}

TEST_F(RelocationTest, EnvironmentPrefixInItsConfiguredPlaceKeepsTheConfiguredLibexec) {
  // The value equals the configured directory, so libexec is the configured one as well and is not
  // derived with "../../" as for a foreign value.
  ScopedEnv variable("KILN_EXEC_PREFIX", standard_exec_prefix);
  relocate_installation(paths, decode({root_ + "/bin/kiln"}), options);
  EXPECT_EQ(paths.kiln_exec_prefix, standard_exec_prefix);
  EXPECT_EQ(paths.kiln_libexec_prefix, standard_libexec_prefix);
}

TEST_F(RelocationTest, DriverInItsConfiguredPlaceUsesTheConfiguredDirectories) {
  // The two roots differ so that each expected entry reveals its key: "$T/libexec/kiln/" was
  // translated with KILN and "$T/asm/libexec/kiln/", the same configured directory, with ASMLINK.
  ScopedEnv kiln("KILN_ROOT", root_.c_str());
  ScopedEnv asmlink("ASMLINK_ROOT", (root_ + "/asm").c_str());
  relocate_installation(
      paths, decode({std::string(standard_bindir_prefix) + "kiln", "-no-canonical-prefixes"}),
      options);
  // A driver in its configured place counts as not relocated: the prefix stays unset and nothing
  // is exported to child processes.
  EXPECT_FALSE(paths.kiln_exec_prefix);
  EXPECT_EQ(std::getenv("KILN_EXEC_PREFIX"), nullptr);
  add_relocated_prefixes(paths);
  add_standard_prefixes(paths);
  // Nothing below the roots exists, so the tool directory collapses.
  EXPECT_EQ(describe(paths.exec_prefixes),
            expand({"$T/libexec/kiln/ r1", "$T/asm/libexec/kiln/ r2", "$T/asm/lib/kiln/ r2",
                    "$T/asm/" + J + "bin/ r0"},
                   root_));
  EXPECT_EQ(describe(paths.startfile_prefixes),
            expand({"$T/asm/lib/kiln/ r1", "$T/asm/" + J + "lib/ r0 os"}, root_));
}

TEST_F(PrefixesTest, SysrootedPrefixesMustBeAbsolute) {
  // EXPECT_EXIT runs the statement in a child process, so the fatal error ends the child and the
  // test program goes on.
  EXPECT_EXIT(add_sysrooted_prefix(paths.startfile_prefixes, run.line, "lib/", "KILN",
                                   ORDER_STANDARD, SUFFIX_AND_PLAIN, true, std::nullopt),
              testing::ExitedWithCode(1),
              exactly("kiln: fatal error: system path 'lib/' is not absolute\n"
                      "compilation terminated.\n"));
}

TEST_F(PrefixesTest, SysrootedPrefixesMoveBelowTheSystemRoot) {
  host::set_std_prefix("/kiln-std");
  ScopedEnv kiln("KILN_ROOT", "/r");
  ScopedEnv asmlink("ASMLINK_ROOT", "/a");
  struct {
    const char *what;
    // One trailing slash is removed before joining: "/sys//" becomes "/sys/", then "/v2" and
    // "/usr/lib/" follow, giving "/sys//v2/usr/lib/". Without a system root, the suffix is ignored
    // too.
    std::optional<std::string> sysroot;
    std::optional<std::string> suffix;
    std::string expected;
  } cases[] = {
      {"no system root", std::nullopt, "/v2", "/usr/lib/"},
      {"system root", "/sys", std::nullopt, "/sys/usr/lib/"},
      {"one trailing slash removed, suffix added", "/sys//", "/v2", "/sys//v2/usr/lib/"},
      // Below the root the key is KILN's.
      {"system root inside the installation", "/kiln-std/sysroot/", std::nullopt,
       "/r/sysroot/usr/lib/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    paths.startfile_prefixes.entries.clear();
    run.line.target_system_root = c.sysroot;
    // The key passed is "ASMLINK", but the row below "/kiln-std" comes out under "/r", the value
    // of KILN_ROOT, and not under "/a": adding a system root replaces the caller's key.
    add_sysrooted_prefix(paths.startfile_prefixes, run.line, "/usr/lib/", "ASMLINK", ORDER_STANDARD,
                         SUFFIX_AND_PLAIN, true, c.suffix);
    EXPECT_EQ(describe(paths.startfile_prefixes), texts{c.expected + " r0 os"});
  }
}

TEST_F(PrefixesTest, NamedSpecsAddMachineAndStartFileDirectories) {
  host::set_std_prefix("/kiln-std");
  // Source of the "$T/lib/" entry in the native row, the one expected directory that depends on
  // where the installation lies.
  paths.kiln_exec_prefix = root_ + "/lib/kiln/";
  struct {
    const char *what;
    // A text, not a flag: "0" means native. With "1" the machine-description directories are
    // skipped, and "/lib/" and "/usr/lib/" are added just when there is a system root.
    const char *cross_compile;
    const char *md_exec_prefix;
    const char *md_startfile_prefix;
    // Split at blanks, and each word goes below the system root if there is one. A non-empty value
    // takes the place of the machine-description and standard start-file directories, even in a
    // native configuration.
    const char *startfile_prefix_spec;
    // The expanded text is placed between the system root and the directory, "/sys" + "/v2" +
    // "/lib/", and is also stored in target_sysroot_suffix.
    const char *sysroot_suffix_spec;
    std::optional<std::string> sysroot;
    texts exec;
    texts startfile;
    std::optional<std::string> suffix;
  } cases[] = {
      {"built-in: nothing", "1", "", "", "", "", std::nullopt, {}, {}, std::nullopt},
      {"built-in with a system root",
       "1",
       "",
       "",
       "",
       "",
       "/sys",
       {},
       {"/sys/lib/ r0 os", "/sys/usr/lib/ r0 os"},
       std::nullopt},
      {"cross: machine-description directories unused",
       "1",
       "/md/",
       "/mds/",
       "",
       "",
       std::nullopt,
       {},
       {},
       std::nullopt},
      {"sysroot suffix",
       "1",
       "",
       "",
       "",
       "/v2",
       "/sys",
       {},
       {"/sys/v2/lib/ r0 os", "/sys/v2/usr/lib/ r0 os"},
       "/v2"},
      {"start-file spec replaces the standard directories",
       "0",
       "",
       "/mds/",
       "/p1/ /p2/",
       "",
       "/sys",
       {},
       {"/sys/p1/ r0 os", "/sys/p2/ r0 os"},
       std::nullopt},
      {"start-file spec without a system root",
       "1",
       "",
       "",
       "/p1/",
       "",
       std::nullopt,
       {},
       {"/p1/ r0 os"},
       std::nullopt},
      {"native",
       "0",
       "/md/",
       "/mds/",
       "",
       "",
       std::nullopt,
       {"/md/ r0"},
       {"/mds/ r0 os", "$T/lib/ r0 os", "/lib/ r0 os", "/usr/lib/ r0 os"},
       std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    paths.exec_prefixes.entries.clear();
    paths.startfile_prefixes.entries.clear();
    paths.target_sysroot_suffix.reset();
    // Back to the built-in values before the row's own are set, so that no spec from the previous
    // row remains.
    specs.vars = builtin_static_specs;
    specs.vars.cross_compile = c.cross_compile;
    specs.vars.md_exec_prefix = c.md_exec_prefix;
    specs.vars.md_startfile_prefix = c.md_startfile_prefix;
    specs.vars.startfile_prefix_spec = c.startfile_prefix_spec;
    specs.vars.sysroot_suffix_spec = c.sysroot_suffix_spec;
    run.line.target_system_root = c.sysroot;
    add_machine_and_startfile_prefixes(evaluator);
    EXPECT_EQ(describe(paths.exec_prefixes), c.exec);
    EXPECT_EQ(describe(paths.startfile_prefixes), expand(c.startfile, root_));
    EXPECT_EQ(paths.target_sysroot_suffix, c.suffix);
  }
}

TEST_F(PrefixesTest, SysrootSuffixSpecsGiveOneWordOrAnError) {
  struct {
    const char *what;
    // "%{mnothing:/v2}" expands to no word because -mnothing was not given, and the suffix stays
    // unset without a message.
    const char *suffix_spec;
    const char *hdrs_spec;
    bool no_sysroot_suffix;
    std::optional<std::string> suffix, hdrs_suffix;
    // More than one word is an ordinary error, not a fatal one. Evaluation goes on to the headers
    // spec, so both messages appear in one run and both suffixes stay unset.
    std::string messages;
  } cases[] = {
      {"one word each", "/v2", "/inc", false, "/v2", "/inc", ""},
      {"--no-sysroot-suffix", "/v2", "/inc", true, std::nullopt, std::nullopt, ""},
      {"no word", "%{mnothing:/v2}", "", false, std::nullopt, std::nullopt, ""},
      {"two words", "/v2 /v3", "/i1 /i2", false, std::nullopt, std::nullopt,
       "kiln: error: spec failure: more than one arg to SYSROOT_SUFFIX_SPEC\n"
       "kiln: error: spec failure: more than one arg to SYSROOT_HEADERS_SUFFIX_SPEC\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // An unset result is expected in several rows, so a suffix left by the previous row would make
    // them fail.
    paths.target_sysroot_suffix.reset();
    paths.target_sysroot_hdrs_suffix.reset();
    specs.vars = builtin_static_specs;
    specs.vars.sysroot_suffix_spec = c.suffix_spec;
    specs.vars.sysroot_hdrs_suffix_spec = c.hdrs_spec;
    options.opt_no_sysroot_suffix = c.no_sysroot_suffix;
    testing::internal::CaptureStderr();
    add_machine_and_startfile_prefixes(evaluator);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    EXPECT_EQ(paths.target_sysroot_suffix, c.suffix);
    EXPECT_EQ(paths.target_sysroot_hdrs_suffix, c.hdrs_suffix);
  }
}

TEST_F(PrefixesTest, AnExecPrefixThatCannotBeADirectoryIsAnError) {
  // A regular file: the name followed by a slash asks for a directory, and the system's answer to
  // that is the "Not a directory" in the last message.
  std::ofstream(root_ + "/file") << "not a directory";
  std::string quoted_file = "'" + root_ + "/file/'";
  struct {
    std::optional<std::string> value;
    std::string messages;
  } cases[] = {
      {std::nullopt, ""},
      {root_ + "/", ""},
      // It may not exist: the driver exports the directory beside its own
      // whether it exists or not.
      {root_ + "/not-there/lib/kiln/", ""},
      {"", "kiln: error: KILN_EXEC_PREFIX is set but empty\n"},
      {root_, "kiln: error: KILN_EXEC_PREFIX '" + root_ + "' does not end in '/'\n"},
      {root_ + "/file/", "kiln: error: KILN_EXEC_PREFIX " + quoted_file +
                             " is not a usable directory: Not a "
                             "directory\n"},
  };
  for (const auto &c : cases) {
    // Created anew for each row. A row without a value unsets the variable, which is accepted,
    // whereas an empty value is an error.
    ScopedEnv variable("KILN_EXEC_PREFIX", c.value ? c.value->c_str() : nullptr);
    testing::internal::CaptureStderr();
    report_unusable_exec_prefix();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.value.value_or("unset");
  }
}

TEST_F(PrefixesTest, RelativeStartFileSpecDirectoryIsFatal) {
  // The first word is absolute and is accepted, so the error about "rel/" shows that every word of
  // the spec is checked, not just the first.
  specs.vars.startfile_prefix_spec = "/abs/ rel/";
  EXPECT_EXIT(add_machine_and_startfile_prefixes(evaluator), testing::ExitedWithCode(1),
              exactly("kiln: fatal error: system path 'rel/' is not absolute\n"
                      "compilation terminated.\n"));
}

}  // namespace
