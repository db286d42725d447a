// Relocation of the installation: splitting directories into components,
// finding a configured directory relative to where the driver was started,
// canonical names, and the rewriting of search directories by update_path.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "configuration.h"
#include "host/lrealpath.h"
#include "host/make-relative-prefix.h"
#include "host/update-path.h"
#include "tests/host/scoped-env.h"
#include "tests/host/scratch-dir.h"

namespace {

namespace fs = std::filesystem;

// Replaces every "$T" of `text` by `root`.
std::string expand(std::string text, const std::string &root) {
  // The search starts again at the front after a replacement, so `root` must not itself contain
  // "$T": the loop would then never run out of matches.
  for (size_t at; (at = text.find("$T")) != std::string::npos;)
    text.replace(at, 2, root);
  return text;
}

// The directories come first because ofstream creates a file but not its parents. The stream is a
// temporary, so the script is written and closed before its mode is changed.
void make_program(const std::string &path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  // A file made by ofstream has no execute permission, and the cases below need one that counts as
  // a program.
  chmod(path.c_str(), 0755);
}

// Joining the components gives the text back unchanged, so no separator is lost: "a//b/c" splits
// into "a//", "b/" and "c", with the double slash kept on the first. An empty text gives no
// components rather than one empty one, and "c:" is an ordinary name.
TEST(SplitDirectoriesTest, EachComponentKeepsTheSeparatorsThatEndIt) {
  struct {
    const char *text;
    std::vector<std::string> components;
  } cases[] = {
      {"", {}},
      {"name", {"name"}},
      {"/", {"/"}},
      {"/usr/local/bin/", {"/", "usr/", "local/", "bin/"}},
      {"/usr/local/bin/kiln", {"/", "usr/", "local/", "bin/", "kiln"}},
      {"a//b/c", {"a//", "b/", "c"}},
      {"//net/share", {"//", "net/", "share"}},
      {"c:/dir/", {"c:/", "dir/"}},
      {"back\\slash/x", {"back\\slash/", "x"}},  // a backslash is a name character
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::split_directories(c.text), c.components);
  }
}

TEST(LrealpathTest, ResolvesLinksAndKeepsUnresolvableNames) {
  ScratchDir scratch;
  // The temporary directory may itself be reached through a link. Resolving it first lets the
  // expectations below be built by plain appending.
  const std::string root = host::lrealpath(scratch.path().c_str());
  fs::create_directories(root + "/real/dir");
  fs::create_directory_symlink(root + "/real", root + "/link");
  // The link leads to real, and the ".." then leaves dir and enters it again, so the result is
  // real/dir.
  EXPECT_EQ(host::lrealpath((root + "/link/dir/../dir").c_str()), root + "/real/dir");
  // The last component does not exist, so the whole name comes back as given: even the link before
  // it stays, and the result is not real/Missing.
  EXPECT_EQ(host::lrealpath((root + "/link/Missing").c_str()), root + "/link/Missing");
}

// A toolchain configured for /kiln-configured and unpacked in a scratch tree
// $T, with the driver in $T/bin/kiln and a symbolic link $T/links/kiln to it.
class MakeRelativePrefixTest : public testing::Test {
 protected:
  void SetUp() override {
    // Results with links resolved are compared with texts built from this root, so it has to be
    // free of links as well.
    root_ = host::lrealpath(scratch_.path().c_str());
    make_program(root_ + "/bin/kiln");
    fs::create_directories(root_ + "/links");
    fs::create_symlink(root_ + "/bin/kiln", root_ + "/links/kiln");
    fs::create_directories(root_ + "/dirs/kiln");  // a directory is no program
    fs::create_directories(root_ + "/empty");
  }

  ScratchDir scratch_;
  // The resolved name of the scratch directory, which takes the place of "$T" in the tables.
  std::string root_;
};

// The expected name is the driver's directory, one "../" for each component of the bin prefix
// after the part shared with the prefix, then the rest of the prefix. From
// /kiln-configured/usr/bin/ to /kiln-configured/lib/kiln/ the shared part is /kiln-configured/, so
// usr/ and bin/ give "../../" and lib/kiln/ follows. There is no result when the driver is already
// in its configured place or the two prefixes share no leading component.
TEST_F(MakeRelativePrefixTest, FindsTheConfiguredDirectoryBesideTheDriver) {
  struct {
    const char *what;
    const char *program;
    const char *path;  // PATH; null for unset
    const char *bin_prefix;
    const char *prefix;
    // Chooses between the two functions under test. For a driver started through $T/links/kiln it
    // decides whether the answer begins at $T/bin or at $T/links.
    bool resolve_links;
    std::optional<std::string> expected;
  } cases[] = {
      {"tree moved elsewhere", "$T/bin/kiln", nullptr, "/kiln-configured/bin/",
       "/kiln-configured/lib/kiln/", true, "$T/bin/../lib/kiln/"},
      {"deeper configured bin", "$T/bin/kiln", nullptr, "/kiln-configured/usr/bin/",
       "/kiln-configured/lib/kiln/", true, "$T/bin/../../lib/kiln/"},
      {"symbolic link resolved", "$T/links/kiln", nullptr, "/kiln-configured/bin/",
       "/kiln-configured/lib/kiln/", true, "$T/bin/../lib/kiln/"},
      {"symbolic link kept", "$T/links/kiln", nullptr, "/kiln-configured/bin/",
       "/kiln-configured/lib/kiln/", false, "$T/links/../lib/kiln/"},
      {"found through PATH, directories skipped", "kiln", "$T/empty:$T/dirs:$T/bin",
       "/kiln-configured/bin/", "/kiln-configured/lib/kiln/", true, "$T/bin/../lib/kiln/"},
      {"PATH element without trailing slash, link kept", "kiln", "$T/links",
       "/kiln-configured/bin/", "/kiln-configured/lib/kiln/", false, "$T/links/../lib/kiln/"},
      {"not on PATH: relative to the current directory", "kiln-nowhere", "$T/empty",
       "/kiln-configured/bin/", "/kiln-configured/lib/kiln/", true, "../lib/kiln/"},
      {"in its configured place", "$T/bin/kiln", nullptr, "$T/bin/", "$T/lib/kiln/", true,
       std::nullopt},
      {"link into the configured place, resolved", "$T/links/kiln", nullptr, "$T/bin/",
       "$T/lib/kiln/", true, std::nullopt},
      {"nothing in common", "$T/bin/kiln", nullptr, "bin/", "lib/kiln/", true, std::nullopt},
      {"empty bin prefix", "$T/bin/kiln", nullptr, "", "/kiln-configured/lib/kiln/", true,
       std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // An optional keeps an unset PATH apart from one that is set.
    std::optional<std::string> path;
    if (c.path)
      path = expand(c.path, root_);
    // Lives for one pass of the loop, so no row sees the PATH of the row before.
    ScopedEnv path_variable("PATH", path ? path->c_str() : nullptr);
    const std::string program = expand(c.program, root_);
    // The prefixes are expanded too, because the rows for a driver in its configured place name $T
    // itself as the configured tree.
    const std::string bin_prefix = expand(c.bin_prefix, root_);
    const std::string prefix = expand(c.prefix, root_);
    std::optional<std::string> result =
        c.resolve_links ? host::make_relative_prefix(program, bin_prefix, prefix)
                        : host::make_relative_prefix_ignore_links(program, bin_prefix, prefix);
    std::optional<std::string> expected;
    if (c.expected)
      expected = expand(*c.expected, root_);
    EXPECT_EQ(result, expected);
  }
}

TEST_F(MakeRelativePrefixTest, EmptyPathElementIsTheCurrentDirectory) {
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end. The checks between are EXPECT and not ASSERT, which would return before the restoring
  // line.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root_ + "/bin");
  {
    // The colon at the end leaves an empty last element after $T/empty. The driver is found there
    // only because the working directory is now $T/bin.
    ScopedEnv path_variable("PATH", (root_ + "/empty:").c_str());
    EXPECT_EQ(
        host::make_relative_prefix("kiln", "/kiln-configured/bin/", "/kiln-configured/lib/kiln/"),
        root_ + "/bin/../lib/kiln/");
    // Unresolved, the name found stays relative.
    EXPECT_EQ(host::make_relative_prefix_ignore_links("kiln", "/kiln-configured/bin/",
                                                      "/kiln-configured/lib/kiln/"),
              "./../lib/kiln/");
  }
  // Leaves the scratch tree before the fixture removes it.
  fs::current_path(old_cwd);
}

// update_path with a standard prefix of /kiln-std and no root variables.
class UpdatePathTest : public testing::Test {
 protected:
  // The standard prefix is state of the process that outlives a test, so TearDown puts the
  // configured one back for whatever runs next.
  void SetUp() override { host::set_std_prefix("/kiln-std"); }
  void TearDown() override { host::set_std_prefix(KILN_PREFIX); }

  // These three members unset the root variables before SetUp runs and restore them when the
  // fixture is destroyed, so the surroundings of the test run cannot change a result.
  ScopedEnv kiln_root_{"KILN_ROOT", nullptr};
  ScopedEnv asmlink_root_{"ASMLINK_ROOT", nullptr};
  ScopedEnv my_root_{"KILN_TEST_MY_ROOT", nullptr};
};

// The prefix is cut off and the remainder is appended to the root as it stands: "/kiln-std/lib/"
// with the root "/r" gives "/r/lib/", and with "/r/" it gives "/r//lib/". A plain key is looked up
// with _ROOT added, while a key starting with "$" names the variable itself. When that variable is
// unset, the root is KILN_PREFIX and not the /kiln-std set by the fixture.
TEST_F(UpdatePathTest, StandardPrefixMovesToTheRootOfItsComponent) {
  struct {
    const char *what;
    const char *path;
    const char *key;
    const char *kiln_root;
    const char *asmlink_root;
    const char *my_root;
    std::string expected;
  } cases[] = {
      {"no root variable: the standard prefix", "/kiln-std/lib/kiln/", "KILN", nullptr, nullptr,
       nullptr, "/kiln-std/lib/kiln/"},
      {"KILN_ROOT", "/kiln-std/lib/kiln/", "KILN", "/r", nullptr, nullptr, "/r/lib/kiln/"},
      {"ASMLINK_ROOT", "/kiln-std/lib/", "ASMLINK", "/r", "/a", nullptr, "/a/lib/"},
      {"the prefix alone", "/kiln-std", "KILN", "/r", nullptr, nullptr, "/r"},
      {"no key: no rewriting", "/kiln-std/lib/", nullptr, "/r", nullptr, nullptr, "/kiln-std/lib/"},
      {"prefix continued by a letter", "/kiln-stdx/lib/", "KILN", "/r", nullptr, nullptr,
       "/kiln-stdx/lib/"},
      {"other directory", "/elsewhere/lib/", "KILN", "/r", nullptr, nullptr, "/elsewhere/lib/"},
      {"key naming a variable", "/kiln-std/lib/", "$KILN_TEST_MY_ROOT", nullptr, nullptr, "/m",
       "/m/lib/"},
      {"unset variable: the configured prefix", "/kiln-std/lib/", "$KILN_TEST_MY_ROOT", nullptr,
       nullptr, nullptr, KILN_PREFIX "/lib/"},
      {"root naming a variable in turn", "/kiln-std/lib/", "KILN", "$KILN_TEST_MY_ROOT/sub",
       nullptr, "/m", "/m/sub/lib/"},
      {"no separator added at the join", "/kiln-std/lib/", "KILN", "/r/", nullptr, nullptr,
       "/r//lib/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // These nest inside the fixture's own settings: at the end of the pass the variables are unset
    // again.
    ScopedEnv kiln("KILN_ROOT", c.kiln_root);
    ScopedEnv asmlink("ASMLINK_ROOT", c.asmlink_root);
    ScopedEnv mine("KILN_TEST_MY_ROOT", c.my_root);
    EXPECT_EQ(host::update_path(c.path, c.key), c.expected);
  }
}

TEST_F(UpdatePathTest, SetStdPrefixChangesWhatIsRecognised) {
  // The slash at the end is part of the prefix, and a match needs a further separator after it.
  // Hence "/moved/tree//lib/" is recognised and "/moved/tree/lib/" is not.
  host::set_std_prefix("/moved/tree/");
  // Without KILN_ROOT the root is the standard prefix itself.
  EXPECT_EQ(host::update_path("/moved/tree//lib/", "KILN"), "/moved/tree//lib/");
  EXPECT_EQ(host::update_path("/kiln-std/lib/", "KILN"), "/kiln-std/lib/");
  // Without a root variable a recognised path comes back looking the same as one passed over. With
  // "/r" set, the two lines below tell them apart.
  ScopedEnv root("KILN_ROOT", "/r");
  EXPECT_EQ(host::update_path("/moved/tree//lib/", "KILN"), "/r/lib/");
  EXPECT_EQ(host::update_path("/moved/tree/lib/", "KILN"), "/moved/tree/lib/");
}

// Removal works from the left and goes on while the directory before a ".." is missing. In
// "$T/m1/m2/../../x" m2 goes with the first "..", then m1 with the second, leaving "$T/x". In
// "$T/missing/../../x" the first pair goes, but $T exists, so "$T/../x" remains.
TEST_F(UpdatePathTest, UnresolvableParentPairsAreRemoved) {
  ScratchDir scratch;
  const std::string root = scratch.path();
  fs::create_directories(root + "/exists");
  struct {
    const char *what;
    const char *path;
    std::string expected;
  } cases[] = {
      {"missing directory", "$T/missing/../x/", "$T/x/"},
      {"existing directory", "$T/exists/../x/", "$T/exists/../x/"},
      {"several separators", "$T/missing//..//x", "$T/x"},
      {"two missing levels", "$T/m1/m2/../../x", "$T/x"},
      {"a '.' component is passed over", "$T/missing/./../x", "$T/x"},
      {"removal stops at a directory that exists", "$T/missing/../../x", "$T/../x"},
      {"the later pair is kept once one can be followed", "$T/exists/../m/../x",
       "$T/exists/../m/../x"},
      {"root before the pair", "/../x", "/../x"},
      {"a dot name is passed over like '.'", "$T/exists/.hidden/../x", "$T/x"},
      {"only a dot name before the pair", ".kiln-missing/../x", ".kiln-missing/../x"},
      {"only '.' before the pair", "./../x", "./../x"},
      {"leading pair", "../x", "../x"},
      {"no separator after the pair", "$T/missing/..", "$T/missing/.."},
      {"dots inside names", "$T/a..b/c.d/", "$T/a..b/c.d/"},
      {"backslashes stay", "$T/a\\b/../x", "$T/x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The null key rules out any prefix rewriting, so a change in the text comes from pair removal
    // alone.
    EXPECT_EQ(host::update_path(expand(c.path, root), nullptr), expand(c.expected, root));
  }
}

TEST_F(UpdatePathTest, RewrittenDirectoriesLoseTheirUnresolvablePairs) {
  ScratchDir scratch;
  const std::string root = scratch.path();
  ScopedEnv asmlink("ASMLINK_ROOT", root.c_str());
  // Four directories follow the prefix and four ".." undo them. With none present, all four pairs
  // go and the root is followed directly by powerpc-eabi/bin/.
  const char *tooldir = "/kiln-std/lib/kiln/powerpc-eabi/4.8.2/../../../../powerpc-eabi/bin/";
  // Nothing of the tree exists: every pair goes.
  EXPECT_EQ(host::update_path(tooldir, "ASMLINK"), root + "/powerpc-eabi/bin/");
  // Removal stops at the first directory that exists.
  fs::create_directories(root + "/lib/kiln");
  // Now 4.8.2 and the first powerpc-eabi are still missing and take two ".." with them. The
  // lib/kiln just made stops the removal, so the other two stay.
  EXPECT_EQ(host::update_path(tooldir, "ASMLINK"), root + "/lib/kiln/../../powerpc-eabi/bin/");
}

}  // namespace
