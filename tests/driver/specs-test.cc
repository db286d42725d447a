// Named specs and specs files: building the list, defining and appending,
// reading files (line ends, definitions, comments, directives, compiler
// rows), every message with its offset, and the -dumpspecs listing read
// back.

#include "driver/specs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/compilers.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "options/opts.h"
#include "tests/driver/driver-state-support.h"

namespace {

namespace fs = std::filesystem;

// Builds the complete stderr text of a fatal error, so a test can compare the whole output instead
// of searching in it. Errors about unreadable files start with "kiln: error: " and have no closing
// line, so they are spelled out where they are tested.
std::string fatal(const std::string &message) {
  return "kiln: fatal error: " + message + "\ncompilation terminated.\n";
}

// Each test gets a new fixture object and so starts with an empty spec set: no list exists until
// init_spec(), set_spec(), a read or dump() builds one. SetUp() leaves that step to the tests,
// because some of them check what happens when the list is built another way.
class SpecsTest : public testing::Test {
 protected:
  // Must be declared before `reporting`, which refers to it. Members are destroyed in reverse
  // order, so global_dc is released while this context still exists.
  diagnostic_context diagnostics;  // the test's own, which global_dc names
  scoped_global_dc reporting{diagnostics};
  void SetUp() override {
    reset_driver_state();
    compilers.reset_to_builtin();
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process run in turn, and TearDown() removes the directory between them.
    dir_ = fs::temp_directory_path() / ("kiln-specs-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    options.opt_v = 0;
    fs::remove_all(dir_);
  }

  // Writes `content` (binary, as it stands) to `name` in the scratch
  // directory and returns its path.
  std::string write(const std::string &name, const std::string &content) {
    fs::path path = dir_ / name;
    // Lets `name` contain a directory, as in "prefix/inc.specs".
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the path is returned. Binary mode keeps "\r\n" as two characters.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Reads `content` as a specs file, which must hold no error.
  void read(const std::string &content, bool main_file = false, bool user_file = false) {
    // Each call overwrites the same scratch file "specs", while the definitions from earlier calls
    // stay in the spec set.
    read_file(write("specs", content), main_file, user_file);
  }

  // Reads the specs file `path`, which must hold no error.
  void read_file(const std::string &path, bool main_file = false, bool user_file = false) {
    std::optional<specs_error> error = read_specs({specs(), compilers, paths_, multilib, options},
                                                  path.c_str(), main_file, user_file);
    // The streamed part is evaluated only when the expectation fails, so an empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(error) << error->message;
  }

  // The error of reading `content` as a specs file.
  specs_error read_error(const std::string &content, bool main_file = false) {
    std::optional<specs_error> error =
        read_specs({specs(), compilers, paths_, multilib, options}, write("specs", content).c_str(),
                   main_file, false);
    EXPECT_TRUE(error);
    // If there was no error, the caller still gets a message that matches none of its expected
    // ones, and the test goes on without reading an empty optional.
    return error.value_or(specs_error{"<no error>"});
  }

  // The text of the file `path`, which must be readable.
  std::string load(const std::string &path) {
    std::string text;
    std::optional<specs_error> error = load_specs(path.c_str(), text, options);
    EXPECT_FALSE(error) << error->message;
    return text;
  }

  // Returns what dump_specs() prints. On a set without a list this also builds the full list, link
  // prefix included, so calling it can change specs().
  std::string dump() {
    std::string path = (dir_ / "dump").string();
    FILE *stream = std::fopen(path.c_str(), "w");
    dump_specs(specs(), stream, options);
    // Closing flushes the listing; reading the file before this could see only part of it.
    std::fclose(stream);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A listing of the named specs as "NAME=TEXT" lines.
  std::vector<std::string> spec_lines() {
    // A null text is written as "<null>", which keeps it apart from an empty one and avoids adding
    // a null pointer to a string.
    std::vector<std::string> lines;
    for (const spec_entry *entry : named_specs(specs()))
      lines.push_back(std::string(entry->spec_name) + "=" +
                      (entry->text() ? entry->text() : "<null>"));
    return lines;
  }

  std::string text_of(const char *name) {
    const char *text = lookup_spec_text(specs(), name);
    return text ? text : "<none>";
  }

  // Starts again from fresh specs (for each case of a table).
  void start_again() { specs_ = std::make_unique<spec_set>(); }

  // Goes through the pointer because start_again() replaces the set. References, entries and lists
  // obtained before that call belong to the destroyed set and must be fetched again.
  spec_set &specs() { return *specs_; }

  std::unique_ptr<spec_set> specs_ = std::make_unique<spec_set>();
  kiln_options options{};  // -v makes reading the specs talk
  fs::path dir_;
  compiler_table compilers;     // which gets the files' rows
  search_paths paths_;          // where %include finds files,
  multilib_selection multilib;  // with the top directories
};

// --- Building the list and defining specs ---

TEST_F(SpecsTest, InitSpecListsStaticThenExtraSpecsAndPrefixesLink) {
  init_spec(specs(), options);
  const std::vector<spec_entry *> &list = named_specs(specs());
  // 45 static specs, each bound to a variable, come first at indexes 0 to 44; the 85 extra specs
  // follow at 45 to 129, 130 in total.
  ASSERT_EQ(list.size(), 45u + 85u);
  EXPECT_EQ(list.front()->spec_name, "asm");
  EXPECT_EQ(list[44]->spec_name, "self_spec");
  for (size_t i = 0; i < 85; ++i)
    EXPECT_EQ(list[45 + i]->spec_name, extra_specs_1[i].name) << i;
  // The link text is the built-in one with the prefix in front. The same check after the second
  // init_spec() shows that the prefix is not added twice.
  EXPECT_EQ(std::string(specs().vars.link_spec),
            std::string("%{!static:--eh-frame-hdr} ") + builtin_static_specs.link_spec);

  init_spec(specs(), options);  // a second call changes nothing
  EXPECT_EQ(named_specs(specs()).size(), 130u);
  EXPECT_EQ(std::string(specs().vars.link_spec),
            std::string("%{!static:--eh-frame-hdr} ") + builtin_static_specs.link_spec);
}

TEST_F(SpecsTest, InitSpecSaysSoUnderVerbose) {
  // Two calls give one line of output under -v, so the message belongs to building the list and
  // not to the call.
  for (int verbose : {0, 1}) {
    start_again();
    options.opt_v = verbose;
    testing::internal::CaptureStderr();
    init_spec(specs(), options);
    init_spec(specs(), options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), verbose ? "Using built-in specs.\n" : "");
  }
}

TEST_F(SpecsTest, LookupIsByExactName) {
  init_spec(specs(), options);
  EXPECT_STREQ(lookup_spec_text(specs(), "asm_cpu"), "-m750cl");
  EXPECT_EQ(lookup_spec_text(specs(), "asm_cp"), nullptr);
  EXPECT_EQ(lookup_spec_text(specs(), "asm_cpu "), nullptr);
  // The view covers 7 of the 14 characters and no NUL follows them, so the lookup has to go by the
  // length of the view. The expectation compares pointers: both lookups must return the very same
  // text.
  EXPECT_EQ(lookup_spec_text(specs(), std::string_view("asm_cpu_native", 7)),
            lookup_spec_text(specs(), "asm_cpu"));
  // "compd" is not among the built-in named specs, though a specs file may define one.
  EXPECT_EQ(lookup_spec_text(specs(), "compd"), nullptr);
  EXPECT_EQ(find_spec(specs(), "link"), named_specs(specs())[16]);
  // A static spec whose variable is not set yet reads as empty.
  EXPECT_STREQ(lookup_spec_text(specs(), "version"), "");
}

TEST_F(SpecsTest, EveryStaticSpecIsBoundToItsVariable) {
  // Pointers to members let one table address the same variable in a set's own values and in
  // builtin_static_specs. The rows must stay in list order, because row i is compared with list
  // entry i.
  const struct {
    const char *name;
    const char *static_spec_values::*variable;
  } bindings[] = {
      {"asm", &static_spec_values::asm_spec},
      {"asm_debug", &static_spec_values::asm_debug},
      {"asm_final", &static_spec_values::asm_final_spec},
      {"asm_options", &static_spec_values::asm_options},
      {"invoke_as", &static_spec_values::invoke_as},
      {"cpp", &static_spec_values::cpp_spec},
      {"cpp_options", &static_spec_values::cpp_options},
      {"cpp_debug_options", &static_spec_values::cpp_debug_options},
      {"cpp_unique_options", &static_spec_values::cpp_unique_options},
      {"trad_capable_cpp", &static_spec_values::trad_capable_cpp},
      {"compc", &static_spec_values::compc_spec},
      {"compc_options", &static_spec_values::compc_options},
      {"compcxx", &static_spec_values::compcxx_spec},
      {"link_kiln_c_sequence", &static_spec_values::link_kiln_c_sequence_spec},
      {"link_ssp", &static_spec_values::link_ssp_spec},
      {"endfile", &static_spec_values::endfile_spec},
      {"link", &static_spec_values::link_spec},
      {"lib", &static_spec_values::lib_spec},
      {"mfwrap", &static_spec_values::mfwrap_spec},
      {"mflib", &static_spec_values::mflib_spec},
      {"link_qomp", &static_spec_values::link_qomp_spec},
      {"libkiln", &static_spec_values::libkiln_spec},
      {"startfile", &static_spec_values::startfile_spec},
      {"cross_compile", &static_spec_values::cross_compile},
      {"version", &static_spec_values::compiler_version},
      {"multilib", &static_spec_values::multilib_select},
      {"multilib_defaults", &static_spec_values::multilib_defaults},
      {"multilib_extra", &static_spec_values::multilib_extra},
      {"multilib_matches", &static_spec_values::multilib_matches},
      {"multilib_exclusions", &static_spec_values::multilib_exclusions},
      {"multilib_options", &static_spec_values::multilib_options},
      {"multilib_reuse", &static_spec_values::multilib_reuse},
      {"linker", &static_spec_values::linker_name_spec},
      {"linker_plugin_file", &static_spec_values::linker_plugin_file_spec},
      {"lto_wrapper", &static_spec_values::lto_wrapper_spec},
      {"lto_kiln", &static_spec_values::lto_kiln_spec},
      {"link_libkiln", &static_spec_values::link_libkiln_spec},
      {"md_exec_prefix", &static_spec_values::md_exec_prefix},
      {"md_startfile_prefix", &static_spec_values::md_startfile_prefix},
      {"md_startfile_prefix_1", &static_spec_values::md_startfile_prefix_1},
      {"startfile_prefix_spec", &static_spec_values::startfile_prefix_spec},
      {"sysroot_spec", &static_spec_values::sysroot_spec},
      {"sysroot_suffix_spec", &static_spec_values::sysroot_suffix_spec},
      {"sysroot_hdrs_suffix_spec", &static_spec_values::sysroot_hdrs_suffix_spec},
      {"self_spec", &static_spec_values::self_spec},
  };
  init_spec(specs(), options);
  // Keeps the table complete: a static spec added without a row here makes this count or the order
  // check below fail.
  ASSERT_EQ(std::size(bindings), 45u);
  for (size_t i = 0; i < std::size(bindings); ++i) {
    SCOPED_TRACE(bindings[i].name);
    // In list order, and each starting with its built-in value.
    EXPECT_EQ(named_specs(specs())[i]->spec_name, bindings[i].name);
    // The link text is left out because init_spec() has put a prefix in front of it. The others
    // are compared as pointers, which also covers variables that are still null on both sides.
    if (bindings[i].variable != &static_spec_values::link_spec)
      EXPECT_EQ(specs().vars.*bindings[i].variable, builtin_static_specs.*bindings[i].variable);
    // Setting the spec by name sets its variable and no other.
    std::string marker = std::string("set-") + bindings[i].name;
    // The marker contains the spec's name, so it is unique. Earlier rows keep their own markers:
    // after the second round asm holds "set-asm" and asm_debug holds "set-asm_debug", and just the
    // latter equals the current marker.
    set_spec(specs(), bindings[i].name, marker, false);
    for (size_t j = 0; j < std::size(bindings); ++j) {
      // Variables not yet reached may still be null, hence the test before the string comparison.
      const char *value = specs().vars.*bindings[j].variable;
      EXPECT_EQ(value && value == marker, i == j) << bindings[j].name;
    }
  }
}

TEST_F(SpecsTest, SetSpecReplacesTheVariableOfAStaticSpec) {
  init_spec(specs(), options);
  set_spec(specs(), "linker", "ld", false);
  set_spec(specs(), "version", "9.9", true);
  EXPECT_STREQ(specs().vars.linker_name_spec, "ld");
  EXPECT_STREQ(specs().vars.compiler_version, "9.9");
  EXPECT_STREQ(lookup_spec_text(specs(), "linker"), "ld");
  EXPECT_FALSE(find_spec(specs(), "linker")->from_user_file);
  EXPECT_TRUE(find_spec(specs(), "version")->from_user_file);
  // Both names were already in the list, so the count stays at 130: the entries are changed in
  // place.
  EXPECT_EQ(named_specs(specs()).size(), 130u);
}

TEST_F(SpecsTest, SetSpecAppendsAfterPlusAndWhiteSpace) {
  const std::string asm_text = builtin_static_specs.asm_spec;
  // A "+" means append only when white space follows it, and a vertical tab counts as white space.
  // The plus is dropped but the white space is kept, so "+ -mextra" adds " -mextra" and the words
  // stay apart. "+-mextra" and a lone "+" are ordinary texts that replace the old one, and an
  // empty text replaces it with nothing.
  struct {
    const char *given;
    std::string expected;
  } cases[] = {
      {"+ -mextra", asm_text + " -mextra"},
      {"+\t-mextra", asm_text + "\t-mextra"},
      {"+\n-mextra", asm_text + "\n-mextra"},
      {"+\v", asm_text + "\v"},
      {"+-mextra", "+-mextra"},
      {"+", "+"},
      {"-mextra", "-mextra"},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    // Each case needs the built-in asm text again; otherwise one case would append to the result
    // of the case before.
    start_again();
    init_spec(specs(), options);
    set_spec(specs(), "asm", c.given, true);
    EXPECT_EQ(std::string(specs().vars.asm_spec), c.expected);
  }
  // Appending to a spec that does not exist yet appends to the empty text.
  set_spec(specs(), "brand_new", "+ x", false);
  EXPECT_STREQ(lookup_spec_text(specs(), "brand_new"), " x");
}

TEST_F(SpecsTest, NewSpecGoesToTheHeadOfTheList) {
  init_spec(specs(), options);
  set_spec(specs(), "first_new", "1", false);
  set_spec(specs(), "second_new", "2", true);
  // 130 built-in specs plus the two new ones. Since new entries go in front, the index of each
  // older entry moves up by two, so an index is good only until the next new name.
  ASSERT_EQ(named_specs(specs()).size(), 132u);
  EXPECT_EQ(named_specs(specs())[0]->spec_name, "second_new");
  EXPECT_EQ(named_specs(specs())[1]->spec_name, "first_new");
  EXPECT_EQ(named_specs(specs())[2]->spec_name, "asm");
  EXPECT_TRUE(named_specs(specs())[0]->from_user_file);
  set_spec(specs(), "first_new", "3", false);  // replaced where it stands
  EXPECT_EQ(named_specs(specs())[1]->spec_name, "first_new");
  EXPECT_STREQ(lookup_spec_text(specs(), "first_new"), "3");
}

// The first set_spec() on an empty set creates the 45 static specs itself. A later init_spec()
// then finds a list and leaves it alone, so code that wants the extra specs and the link prefix
// has to call init_spec() first.
TEST_F(SpecsTest, SetSpecOnNoListBuildsTheStaticSpecsAlone) {
  set_spec(specs(), "asm", "A", false);
  EXPECT_EQ(named_specs(specs()).size(), 45u);
  EXPECT_EQ(lookup_spec_text(specs(), "asm_cpu"), nullptr);
  init_spec(specs(), options);  // the list exists: no extra specs, no link prefix
  EXPECT_EQ(named_specs(specs()).size(), 45u);
  EXPECT_STREQ(specs().vars.link_spec, builtin_static_specs.link_spec);
}

TEST_F(SpecsTest, MainSpecsFileKeepsExtraSpecsOutUnlessItDefinesThem) {
  // There is no init_spec() before this, so the reader starts from no list. The file replaces the
  // static asm and adds asm_cpu as a new name: 45 + 1 = 46.
  read("*asm:\nA\n\n*asm_cpu:\n-m603\n", true);
  EXPECT_EQ(named_specs(specs()).size(), 46u);
  EXPECT_STREQ(lookup_spec_text(specs(), "asm_cpu"), "-m603");
  EXPECT_EQ(lookup_spec_text(specs(), "lib_pux"), nullptr);
  EXPECT_STREQ(specs().vars.link_spec, builtin_static_specs.link_spec);
}

TEST_F(SpecsTest, EverySetHoldsItsOwnSpecs) {
  init_spec(specs(), options);
  set_spec(specs(), "cpp", "x", false);
  // Assigned directly to the variable, not through set_spec(). The other set must still see null
  // there, which shows that the variables are not shared between sets.
  specs().vars.compiler_version = "4.8.2";
  spec_set other;
  EXPECT_TRUE(named_specs(other).empty());
  EXPECT_STREQ(other.vars.cpp_spec, builtin_static_specs.cpp_spec);
  EXPECT_STREQ(other.vars.link_spec, builtin_static_specs.link_spec);
  EXPECT_EQ(other.vars.compiler_version, nullptr);
  init_spec(other, options);
  EXPECT_STREQ(lookup_spec_text(other, "cpp"), builtin_static_specs.cpp_spec);
  EXPECT_STREQ(specs().vars.cpp_spec, "x");
}

// --- Loading and scanning ---

TEST_F(SpecsTest, LoadSpecsNormalisesLineEndsAndStopsAtNul) {
  // A "\r" directly before or after a "\n" of the raw file is dropped, and one standing alone
  // becomes "\n". Neighbours are judged in the raw text: "\r\r" gives two newlines, although the
  // first has already turned into one. In "a\n\r\nb" the "\r" goes and both newlines stay. Cases
  // with a NUL give their length explicitly, since the literal would otherwise end there; a
  // newline behind the NUL is not seen by a "\r" before it.
  struct {
    std::string raw, expected;
  } cases[] = {
      {"a\nb", "a\nb"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},
      {"a\n\rb", "a\nb"},
      {"a\n\r\nb", "a\n\nb"},
      {"a\r\r\nb", "a\n\nb"},
      {"\r\r", "\n\n"},
      {"\r", "\n"},
      {"", ""},
      {std::string("a\0b\r", 4), "a"},
      {std::string("a\r\0\nb", 5), "a\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw));
    EXPECT_EQ(load(write("raw", c.raw)), c.expected);
  }
}

TEST_F(SpecsTest, LoadSpecsAnnouncesItselfUnderVerbose) {
  std::string path = write("v", "x");
  options.opt_v = 1;
  testing::internal::CaptureStderr();
  load(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reading specs from " + path + "\n");
}

TEST_F(SpecsTest, SkipWhitespaceStopsAtABlankLineOrText) {
  // Two newlines are skipped, but of three in a row only the first is, which leaves the position
  // on a blank line: "\n\n\nx" stops at 1 and "\n\nx" at 2. Definitions rely on this to recognise
  // an empty text. A comment is skipped together with its own newline, so in "#\n\n\nx" just two
  // newlines remain after it and the scan reaches the x at 4.
  struct {
    std::string text;
    size_t pos, expected;
  } cases[] = {
      {"x", 0, 0},
      {"", 0, 0},
      {" \t x", 0, 3},
      {"\n\nx", 0, 2},
      {"\n\n\nx", 0, 1},
      {"  \n\n\nx", 0, 3},
      {"\n\n\n\n", 1, 2},
      {"# c\nx", 0, 4},
      {"# c\n# d\n x", 0, 9},
      {"# no newline", 0, 12},
      {"x #", 2, 3},
      {"\n\n", 0, 2},
      {"a\n\n\n", 1, 2},
      {"#\n\n\nx", 0, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(skip_whitespace(c.text, c.pos), c.expected);
  }
}

// --- Definitions ---

TEST_F(SpecsTest, DefinitionsGiveTheseTexts) {
  // White space after the colon is skipped by the rule tested above, then the text runs to a blank
  // line or the end of the file, without its last newline. So "*asm:\n\n*cpp:" has two newlines to
  // skip and takes "*cpp:" as its text, while a third newline leaves a blank line and the text is
  // empty. Inside a text, a comment is cut out but its newline stays, and a backslash with a
  // newline disappears; a backslash before another character is kept.
  struct {
    const char *what;
    std::string file;
    std::vector<std::pair<const char *, std::string>> expected;
  } cases[] = {
      {"plain", "*asm:\nA B\n", {{"asm", "A B"}}},
      {"blanks after the colon", "*asm:   A\n", {{"asm", "A"}}},
      {"blanks before the colon", "*asm \t:\nA\n", {{"asm", "A"}}},
      {"several lines", "*asm:\nl1\nl2\n\n*cpp:\nc\n", {{"asm", "l1\nl2"}, {"cpp", "c"}}},
      {"one blank line takes the next definition as text",
       "*asm:\n\n*cpp:\nc\n",
       {{"asm", "*cpp:\nc"}, {"cpp", builtin_static_specs.cpp_spec}}},
      {"two blank lines leave an empty text", "*asm:\n\n\n*cpp:\nc\n", {{"asm", ""}, {"cpp", "c"}}},
      {"comment lines before the text", "*asm:\n# note\n\n# more\nA\n", {{"asm", "A"}}},
      {"comment inside keeps its newline", "*asm:\na #x\nb\n", {{"asm", "a \nb"}}},
      {"comment at the end of the file", "*asm:\nab #c", {{"asm", "ab "}}},
      {"comment item on the last line", "*asm:\nab\n\n# trailing", {{"asm", "ab"}}},
      {"backslash newline joins", "*asm:\na \\\nb\\c\n", {{"asm", "a b\\c"}}},
      {"no newline at the end", "*asm:\nab", {{"asm", "ab"}}},
      {"leading comments and blank lines", "# head\n\n\t*asm:\nab\n", {{"asm", "ab"}}},
      {"empty file", "", {{"asm", builtin_static_specs.asm_spec}}},
      {"a later definition wins", "*asm:\n1\n\n*asm:\n2\n", {{"asm", "2"}}},
      {"append",
       "*lib_pux:\n+ -lextra\n",
       {{"lib_pux", "--start-group -lsysglue -lc --end-group -lextra"}}},
      {"a '%' inside a text is no directive", "*asm:\n%include <x>\n", {{"asm", "%include <x>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    // The built-in texts are needed as a starting point: some cases append to them, or expect a
    // spec that the file did not set to be unchanged.
    init_spec(specs(), options);
    read(c.file);
    for (const auto &[name, text] : c.expected)
      EXPECT_EQ(text_of(name), text) << name;
  }
}

TEST_F(SpecsTest, CrLfAndLoneCrFilesReadLikeLfFiles) {
  // Holds a comment, a text of two lines, a new name and an empty text marked by blank lines. The
  // last depends on the exact number of newlines, so a line end counted twice or lost would show
  // in the result.
  const std::string lf = "# c\n*asm:\nl1\nl2\n\n*my_spec:\nx\n\n*cpp:\n\n\n";
  init_spec(specs(), options);
  read(lf);
  const std::vector<std::string> expected = spec_lines();
  // Guards the comparison below: had the file not been read at all, the three listings would agree
  // for the wrong reason. A new name stands at the head of the list.
  EXPECT_EQ(expected[0], "my_spec=x");

  std::string crlf, cr;
  // Rewrites the same file twice, once with "\r\n" and once with a lone "\r" for each newline.
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string &file : {crlf, cr}) {
    SCOPED_TRACE(testing::PrintToString(file));
    start_again();
    init_spec(specs(), options);
    read(file);
    EXPECT_EQ(spec_lines(), expected);
  }
}

TEST_F(SpecsTest, UserFlagIsRecordedInEverySpecTheFileSets) {
  init_spec(specs(), options);
  read("*asm:\nA\n\n*fresh:\nF\n", false, true);
  EXPECT_TRUE(find_spec(specs(), "asm")->from_user_file);
  EXPECT_TRUE(find_spec(specs(), "fresh")->from_user_file);
  EXPECT_FALSE(find_spec(specs(), "cpp")->from_user_file);
  read("*asm:\nB\n", false, false);
  // The flag tells which kind of file set the spec last; a later file that is not the user's
  // clears it.
  EXPECT_FALSE(find_spec(specs(), "asm")->from_user_file);
}

TEST_F(SpecsTest, UserSpecIsReachableAndHeadsTheList) {
  init_spec(specs(), options);
  read("*compd:\n-fversion=Kiln\n", false, true);
  EXPECT_STREQ(lookup_spec_text(specs(), "compd"), "-fversion=Kiln");
  EXPECT_EQ(named_specs(specs()).front()->spec_name, "compd");
  // Searching backwards from position 0 can match only at the start, so this checks what the
  // listing begins with.
  EXPECT_EQ(dump().rfind("*compd:\n-fversion=Kiln\n\n*asm:\n", 0), 0u);
}

TEST_F(SpecsTest, LinkCommandIsSetByItsName) {
  init_spec(specs(), options);
  read("*link_command:\nmylink %o\n");
  EXPECT_STREQ(specs().vars.link_command_spec, "mylink %o");
  // The link command has a variable but no entry in the list, so looking it up by name finds
  // nothing even after a file has set it. It also adds no compiler row: the count stays at the 87
  // built-in ones.
  EXPECT_EQ(lookup_spec_text(specs(), "link_command"), nullptr);
  EXPECT_EQ(compilers.rows.size(), 87u);
}

TEST_F(SpecsTest, NameWithoutStarAddsACompilerRowThatWins) {
  init_spec(specs(), options);
  read(".dx:\n@d\n\n.d:\ncompd-special %i\n");
  // Two rows are appended to the 87 built-in ones, at indexes 87 and 88 in file order. The
  // built-in ".d" row is not replaced; it stays in the table and is merely found later.
  ASSERT_EQ(compilers.rows.size(), 89u);
  const compiler_entry &forward = compilers.rows[87];
  EXPECT_STREQ(forward.key, ".dx");
  EXPECT_STREQ(forward.spec_text, "@d");
  EXPECT_EQ(forward.cpp_spec_text, nullptr);
  EXPECT_EQ(forward.is_combinable, 0);
  EXPECT_EQ(forward.needs_cpp, 0);
  // Looked up from the last row, ".d" now finds the file's row first.
  auto last_with_key = [this](const char *key) {
    for (auto row = compilers.rows.rbegin(); row != compilers.rows.rend(); ++row)
      if (std::string_view(row->key) == key)
        return std::string(row->spec_text);
    return std::string("<none>");
  };
  EXPECT_EQ(last_with_key(".d"), "compd-special %i");
  EXPECT_EQ(last_with_key(".dx"), "@d");
  EXPECT_EQ(named_specs(specs()).size(), 130u);
}

TEST_F(SpecsTest, EmptyNameAddsARowAndSetsTheLinkCommand) {
  init_spec(specs(), options);
  read(":\nlink-anyway\n");
  // One row more than the 87 built-in ones, although the same text also becomes the link command.
  ASSERT_EQ(compilers.rows.size(), 88u);
  EXPECT_STREQ(compilers.rows.back().key, "");
  EXPECT_STREQ(specs().vars.link_command_spec, "link-anyway");
}

// --- Directives ---

TEST_F(SpecsTest, RenameMovesTheTextAndEmptiesTheOldName) {
  init_spec(specs(), options);
  const std::string asm_text = builtin_static_specs.asm_spec;
  // The usual way to wrap a built-in spec: move its text to a new name, then define the old name
  // in terms of the new one. Without the rename, asm would have to refer to itself. The definition
  // may follow the directive with no blank line between.
  read("%rename asm\t \tplain_asm\n*asm:\n%(plain_asm) -mextra\n", false, true);
  EXPECT_EQ(text_of("plain_asm"), asm_text);
  EXPECT_TRUE(find_spec(specs(), "plain_asm")->from_user_file);
  EXPECT_STREQ(specs().vars.asm_spec, "%(plain_asm) -mextra");

  read("%rename lib_pux old_lib_pux");  // the last line, without a newline
  EXPECT_EQ(text_of("old_lib_pux"), "--start-group -lsysglue -lc --end-group");
  EXPECT_EQ(text_of("lib_pux"), "");
}

TEST_F(SpecsTest, RenameToTheSameNameDoesNothing) {
  init_spec(specs(), options);
  // The target name exists, which is otherwise an error; equal names are let through and change
  // nothing.
  read("%rename cpp cpp\n");
  EXPECT_STREQ(specs().vars.cpp_spec, builtin_static_specs.cpp_spec);
  EXPECT_EQ(named_specs(specs()).size(), 130u);
}

TEST_F(SpecsTest, RenameIsAnnouncedUnderVerbose) {
  init_spec(specs(), options);
  std::string path = write("r", "%rename lib_ads lib_ads_old\n");
  // Set only after init_spec(), so that the message about built-in specs does not mix with the
  // output checked here.
  options.opt_v = 1;
  testing::internal::CaptureStderr();
  read_file(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Reading specs from " + path + "\nrename spec lib_ads to lib_ads_old\n");
}

TEST_F(SpecsTest, IncludeReadsTheFileFoundOnTheStartfilePrefixes) {
  init_spec(specs(), options);
  write("prefix/inc.specs", "*from_prefix:\nP\n");
  // The included file lies in a directory that is not the working directory, so the prefix list is
  // what leads to it.
  paths_.startfile_prefixes.entries.push_back(
      {(dir_ / "prefix").string() + "/", SUFFIX_AND_PLAIN, ORDER_STANDARD, false});
  read("%include <inc.specs>\n*after:\nA\n", false, true);
  EXPECT_STREQ(lookup_spec_text(specs(), "from_prefix"), "P");
  // An included file is read with the user flag of the file that includes it.
  EXPECT_TRUE(find_spec(specs(), "from_prefix")->from_user_file);
  EXPECT_STREQ(lookup_spec_text(specs(), "after"), "A");
}

TEST_F(SpecsTest, IncludeFallsBackToTheNameItself) {
  init_spec(specs(), options);
  std::string absolute = write("abs.specs", "*from_absolute:\nB\n");
  // The included file includes another in turn, by absolute path and with the directive as the
  // last thing in the file, without a newline.
  write("rel.specs", "*from_relative:\nR\n\n%include_noerr <" + absolute + ">");
  fs::path old_cwd = fs::current_path();
  // The relative name is resolved against the working directory. It is restored right after the
  // read, before TearDown() removes the scratch directory.
  fs::current_path(dir_);
  read("%include\t <rel.specs>\n");
  fs::current_path(old_cwd);
  EXPECT_STREQ(lookup_spec_text(specs(), "from_relative"), "R");
  EXPECT_STREQ(lookup_spec_text(specs(), "from_absolute"), "B");
}

TEST_F(SpecsTest, IncludeNoerrSkipsAMissingFile) {
  init_spec(specs(), options);
  std::string path = write("n", "%include_noerr <no-such.specs>\n*after:\nA\n");
  options.opt_v = 1;
  testing::internal::CaptureStderr();
  read_file(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Reading specs from " + path + "\ncould not find specs file no-such.specs\n");
  EXPECT_STREQ(lookup_spec_text(specs(), "after"), "A");

  // Without -v the missing file is passed over in silence.
  options.opt_v = 0;
  testing::internal::CaptureStderr();
  read_file(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- Messages ---

TEST_F(SpecsTest, MalformedFilesGiveAnErrorWithTheOffset) {
  // Messages are format texts, so a percent sign to be printed is doubled. The offset counts
  // characters from the start of the file: "*asm\n" fails at 4, where a colon should stand, and in
  // "*asm:\nA\n\n%foo bar\n" the definition takes 9 characters, so the unknown directive is at 9.
  // Directives need white space after their name, hence "%include<x>" is unknown. In a main specs
  // file "%include <x>" gets the general message, at 12, the end of that line's text.
  struct {
    std::string file;
    bool main_file;
    std::string message;
  } cases[] = {
      {"*asm\n", false, "specs file malformed after 4 characters"},
      {"*asm", false, "specs file malformed after 4 characters"},
      {"*asm:", false, "specs file malformed after 5 characters"},
      {"*asm:x", false, "specs file malformed after 5 characters"},
      {"*asm:\n\n", false, "specs file malformed after 7 characters"},
      {"*asm:\n# only a comment", false, "specs file malformed after 22 characters"},
      {"*a:\nx\n\n\n\n*b:\ny\n", false, "specs file malformed after 6 characters"},
      {"*a:\nx\n\nno colon here\n", false, "specs file malformed after 20 characters"},
      {"%include <x>\n", true, "specs file malformed after 12 characters"},
      {"%bogus\n", false, "specs unknown %% command after 0 characters"},
      {"*asm:\nA\n\n%foo bar\n", false, "specs unknown %% command after 9 characters"},
      {"%include<x>\n", false, "specs unknown %% command after 0 characters"},
      {"%rename\n", false, "specs unknown %% command after 0 characters"},
      {"%include x\n", false, "specs %%include syntax malformed after 11 characters"},
      {"%include <x\n", false, "specs %%include syntax malformed after 11 characters"},
      {"%include  \t<x> \n", false, "specs %%include syntax malformed after 13 characters"},
      {"%include ", false, "specs %%include syntax malformed after 11 characters"},
      {"%include <", false, "specs %%include syntax malformed after 11 characters"},
      {"%include_noerr y>", false, "specs %%include syntax malformed after 17 characters"},
      {"%rename 1a b\n", false, "specs %%rename syntax malformed after 8 characters"},
      {"%rename  _a b\n", false, "specs %%rename syntax malformed after 9 characters"},
      {"%rename asm\n", false, "specs %%rename syntax malformed after 11 characters"},
      {"%rename asm", false, "specs %%rename syntax malformed after 11 characters"},
      {"%rename asm\vb\n", false, "specs %%rename syntax malformed after 11 characters"},
      {"%rename asm \n", false, "specs %%rename syntax malformed after 12 characters"},
      {"%rename asm ", false, "specs %%rename syntax malformed after 12 characters"},
      {"%rename asm 2b\n", false, "specs %%rename syntax malformed after 12 characters"},
      {"%rename asm b \n", false, "specs %%rename syntax malformed after 13 characters"},
      {"%rename asm b\vc\n", false, "specs %%rename syntax malformed after 13 characters"},
      {"%rename nosuch b\n", false, "specs nosuch spec was not found to be renamed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    // Builds the list for the first case and does nothing for the rest, so definitions that stand
    // before an error stay for the later cases. No expected message depends on them.
    init_spec(specs(), options);
    specs_error error = read_error(c.file, c.main_file);
    EXPECT_EQ(error.message, c.message);
    // Zero marks an error in the contents of a file; a nonzero value means the file could not be
    // read.
    EXPECT_EQ(error.file_errno, 0);
  }
}

// The expected path comes from writing "specs" once more, the name read_error() uses. Either call
// may run first, because read_error() writes its own content before it reads.
TEST_F(SpecsTest, RenamingOntoAnExistingSpecIsAnError) {
  init_spec(specs(), options);
  // The quoted names are marked as quoted parts of the message.
  EXPECT_EQ(read_error("%rename asm cpp\n").message,
            write("specs", "") +
                ": attempt to rename spec %<asm%> to already defined spec %<cpp%>");
  // The percent sign in the name is doubled, since the message is later used as a format text.
  EXPECT_EQ(read_error("%rename a%b c\n").message, "specs a%%b spec was not found to be renamed");
}

TEST_F(SpecsTest, UnreadableFilesGiveTheirNameAndTheSystemsError) {
  init_spec(specs(), options);
  std::string missing = (dir_ / "missing.specs").string();
  std::string text = "untouched";
  std::optional<specs_error> error = load_specs(missing.c_str(), text, options);
  ASSERT_TRUE(error);
  // The message is just the path; the reason travels separately in file_errno and is joined to it
  // when the error is reported.
  EXPECT_EQ(error->message, missing);
  EXPECT_EQ(error->file_errno, ENOENT);
  // A failed load leaves the caller's string as it was.
  EXPECT_EQ(text, "untouched");
  // A directory exists, so this is a different failure from a missing file: the system reports
  // EISDIR.
  error = read_specs({specs(), compilers, paths_, multilib, options}, dir_.c_str(), false, false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, dir_.string());
  EXPECT_EQ(error->file_errno, EISDIR);
  fs::path old_cwd = fs::current_path();
  // Makes the scratch directory the place where the bare name is tried, and no file of that name
  // is there.
  fs::current_path(dir_);
  specs_error included = read_error("%include <not-there.specs>\n*after:\nA\n");
  fs::current_path(old_cwd);
  EXPECT_EQ(included.message, "not-there.specs");
  EXPECT_EQ(included.file_errno, ENOENT);
  // The error ends the reading: what follows the directive is not read.
  EXPECT_EQ(lookup_spec_text(specs(), "after"), nullptr);
}

TEST_F(SpecsTest, ReportedErrorsEndTheRunWithTheirMessage) {
  std::string missing = (dir_ / "missing.specs").string();
  // The nonzero error number selects the form with the system's error text and no closing line.
  // Each EXPECT_EXIT runs its statement in a child process, so ending the run does not end the
  // test.
  EXPECT_EXIT(fatal_specs_error({missing, ENOENT}), testing::ExitedWithCode(1),
              testing::Eq("kiln: error: " + missing + ": No such file or directory\n"));
  // The name of an unreadable file is shown as it stands.
  EXPECT_EXIT(fatal_specs_error({"100%.specs", EISDIR}), testing::ExitedWithCode(1),
              testing::Eq("kiln: error: 100%.specs: Is a directory\n"));
  // With no error number given it is zero, and the message is treated as a format: "%%" prints as
  // one percent sign, and "%<" and "%>" in the case below print as quotes.
  EXPECT_EXIT(fatal_specs_error({"specs unknown %% command after 9 characters"}),
              testing::ExitedWithCode(1),
              testing::Eq(fatal("specs unknown % command after 9 characters")));
  EXPECT_EXIT(
      fatal_specs_error({"f: attempt to rename spec %<asm%> to already defined spec %<cpp%>"}),
      testing::ExitedWithCode(1),
      testing::Eq(fatal("f: attempt to rename spec 'asm' to already defined spec 'cpp'")));
}

// --- The listing ---

TEST_F(SpecsTest, DumpListsEverySpecInListOrderThenTheLinkCommand) {
  // No init_spec() comes first: the dump builds the list itself. The version is set because it
  // starts as null.
  specs().vars.compiler_version = "4.8.2";
  std::string listing = dump();
  auto item = [](std::string_view name, std::string_view text) {
    return "*" + std::string(name) + ":\n" + std::string(text) + "\n\n";
  };
  // The static specs first, with the link prefix installed; an empty spec
  // is its name line and two empty lines.
  std::string head = item("asm", builtin_static_specs.asm_spec) +
                     item("asm_debug", builtin_static_specs.asm_debug);
  EXPECT_EQ(listing.substr(0, head.size()), head);
  EXPECT_NE(listing.find("\n\n*compcxx:\n\n\n*link_kiln_c_sequence:\n%G %L %G\n\n"),
            std::string::npos);
  EXPECT_NE(listing.find(item("link", specs().vars.link_spec)), std::string::npos);
  EXPECT_NE(listing.find(item("version", "4.8.2")), std::string::npos);

  // Then the 85 extra specs in table order, then the link command.
  std::string tail;
  // Builds the expected end of the listing in table order and compares it as one block, so a
  // missing, added or misplaced spec in that stretch fails the test.
  for (const extra_spec &extra : extra_specs_1)
    tail += item(extra.name, extra.text);
  tail += item("link_command", builtin_static_specs.link_command_spec);
  // Must hold before the subtractions below, which are unsigned and would wrap round to a huge
  // position if the listing were shorter.
  ASSERT_GE(listing.size(), tail.size());
  EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
  const std::string last_static = item("self_spec", "");
  // The last static spec stands directly before the block, so nothing comes between the two
  // groups.
  EXPECT_EQ(listing.substr(listing.size() - tail.size() - last_static.size()), last_static + tail);
}

TEST_F(SpecsTest, DumpReadBackChangesNothing) {
  // The values that start-up gives the specs that start unset.
  specs().vars.compiler_version = "4.8.2";
  // These must not be null, because the loop below builds a std::string from each text.
  specs().vars.multilib_select = ". ;";
  specs().vars.multilib_defaults = "mbig mcall-sysv";
  specs().vars.multilib_matches = "";
  specs().vars.multilib_exclusions = "";
  specs().vars.multilib_reuse = "";
  std::vector<std::pair<std::string, std::string>> before;
  // Has to come before the loop: dumping is what creates the list that the loop walks.
  std::string first = dump();
  // Copies names and texts into strings, since reading the dump back gives the entries new texts.
  for (const spec_entry *entry : named_specs(specs()))
    before.emplace_back(entry->spec_name, entry->text());
  const std::string link_command = specs().vars.link_command_spec;

  // Each listed name already exists, so its entry is replaced where it stands and the order can be
  // compared index by index.
  read_file(write("dumped", first), false, true);

  ASSERT_EQ(named_specs(specs()).size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // For a text that is empty or all blanks the search below finds nothing and returns the
    // largest size_t. Taking the smaller of that and the text's size gives an empty string, where
    // substr() would otherwise throw.
    const auto &[name, text] = before[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(named_specs(specs())[i]->spec_name, name);
    // A text that begins with blanks loses them: the parser skips white
    // space before a text, and the blanks mean nothing to the evaluator.
    EXPECT_EQ(named_specs(specs())[i]->text(),
              text.substr(std::min(text.find_first_not_of(" \t"), text.size())));
  }
  EXPECT_EQ(specs().vars.link_command_spec, link_command);
  // The link command at the end of the listing sets its variable and must not be taken for a
  // compiler row.
  EXPECT_EQ(compilers.rows.size(), 87u);
  // Read back once more, the listing stays exactly the same.
  std::string second = dump();
  // By now the leading blanks are gone, so this second round can be compared exactly, character
  // for character.
  read_file(write("dumped-again", second), false, true);
  EXPECT_EQ(dump(), second);
}

}  // namespace
