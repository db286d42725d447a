// The built-in specs as data: the sizes of the tables, what compiler lookup
// finds for the suffixes and languages, how the texts refer to each other,
// and the properties every text has.

#include "driver/builtin-specs.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/compilers.h"
#include "driver/specs.h"
#include "options/opts.h"
#include "tests/driver/driver-state-support.h"

namespace {

// Checks the driver's built-in spec tables by walking them in memory, without compiling anything.
// Before each test the driver state is reset and init_spec fills a spec set from default options.
// The row helpers search the compiler table by key, one from the back as lookup does and one from
// the front for a given text. The text collector flattens the tables into one list, which the
// reference and character tests then scan.
class BuiltinSpecsTest : public testing::Test {
 protected:
  diagnostic_context diagnostics;  // the test's own, which global_dc names
  // Must stay below the context it refers to: members are destroyed in reverse order, so the
  // redirection ends while the context still exists.
  scoped_global_dc reporting{diagnostics};
  void SetUp() override {
    reset_driver_state();
    init_spec(specs_, kiln_options{});
  }

  // The row that lookup finds for `key`: the last one with that key.
  static const compiler_entry *last_row(std::string_view key) {
    // Going backwards makes the later row win when a key occurs twice: ".d" has a "#D" row and,
    // further on, a "@d" row, and the second is returned.
    for (int i = n_default_compilers - 1; i >= 0; --i)
      if (default_compilers[i].key == key)
        return &default_compilers[i];
    return nullptr;
  }

  // Takes the text as well as the key because a key alone can name several rows. The result is -1
  // when no row has both.
  static int row_index(std::string_view key, std::string_view spec_text) {
    for (int i = 0; i < n_default_compilers; ++i)
      if (default_compilers[i].key == key && default_compilers[i].spec_text == spec_text)
        return i;
    return -1;
  }

  // Every built-in text: rows, named specs, the link command, self specs
  // and option default specs.
  std::vector<std::string_view> all_texts() const {
    std::vector<std::string_view> texts;
    for (int i = 0; i < n_default_compilers; ++i) {
      texts.push_back(default_compilers[i].spec_text);
      // Null in every row but "@c++" and "@c++-header", and a string_view must not be built from a
      // null pointer.
      if (default_compilers[i].cpp_spec_text)
        texts.push_back(default_compilers[i].cpp_spec_text);
    }
    // A named spec can be without a text, so the pointer is tested here too.
    for (const spec_entry *entry : named_specs(specs_))
      if (entry->text())
        texts.push_back(entry->text());
    texts.push_back(builtin_static_specs.link_command_spec);
    for (const char *text : driver_self_specs)
      texts.push_back(text);
    for (const option_default_spec &row : option_default_specs)
      texts.push_back(row.spec);
    // The views own no characters, so use the list only while the tables and specs_ stay as they
    // are.
    return texts;
  }

  spec_set specs_;
};

TEST_F(BuiltinSpecsTest, TablesHaveTheirSizes) {
  EXPECT_EQ(n_default_compilers, 87);
  EXPECT_EQ(std::size(extra_specs_1), 85u);
  // The 85 is the size of extra_specs_1 checked just above, which leaves 45 other named specs and
  // 130 in all.
  EXPECT_EQ(named_specs(specs_).size(), 45u + 85u);
  EXPECT_EQ(std::size(driver_self_specs), 5u);
  EXPECT_EQ(std::size(option_default_specs), 7u);
  // An assertion rather than an expectation, since the next two lines index element 0.
  ASSERT_EQ(std::size(configure_default_options), 1u);
  EXPECT_STREQ(configure_default_options[0].name, "cpu");
  EXPECT_STREQ(configure_default_options[0].value, "750");
}

TEST_F(BuiltinSpecsTest, NamesAreUnique) {
  std::set<std::string_view> names;
  // insert() reports false for a name already in the set. The names compare by their characters,
  // not by pointer.
  for (const spec_entry *entry : named_specs(specs_))
    EXPECT_TRUE(names.insert(entry->spec_name).second) << entry->spec_name;
}

TEST_F(BuiltinSpecsTest, LookupFindsTheseRows) {
  struct {
    const char *key;
    // A forward ("@") or missing language ("#") exactly; of a full spec
    // only its start.
    const char *spec_text;
    int is_combinable, needs_cpp;
  } cases[] = {
      {".d", "@d", 1, 0},
      {".D", "@d", 1, 0},
      {".dd", "@d", 1, 0},
      {".DD", "@d", 1, 0},
      {".di", "@d", 1, 0},
      {".DI", "@d", 1, 0},
      {"@d", "%{!E:compd %i ", 1, 0},
      {"@lto", "complto ", 1, 0},
      {".c", "@c", 0, 1},
      {"@c", "%{E|M|MM:", 0, 1},
      {".h", "@c-header", 0, 0},
      {".i", "@cpp-output", 0, 0},
      {".s", "@assembler", 0, 0},
      {".S", "@assembler-with-cpp", 0, 0},
      {".sx", "@assembler-with-cpp", 0, 0},
      {".cc", "@c++", 0, 0},
      {".C", "@c++", 0, 0},
      {".ii", "@c++-cpp-output", 0, 0},
      {".hpp", "@c++-header", 0, 0},
      {".m", "@objective-c", 0, 0},
      {".mi", "@objective-c-cpp-output", 0, 0},
      {".mm", "#Objective-C++", 0, 0},
      {".M", "#Objective-C++", 0, 0},
      {".mii", "#Objective-C++", 0, 0},
      {".ads", "#Ada", 0, 0},
      {".F08", "#Fortran", 0, 0},
      {".r", "#Ratfor", 0, 0},
      {".pas", "#Pascal", 0, 0},
      {".jar", "#Java", 0, 0},
      {".go", "#Go", 1, 0},
      {"-", "%{!E:%e-E or -x required when input is from standard input}", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    const compiler_entry *row = last_row(c.key);
    ASSERT_NE(row, nullptr);
    // The first character picks the comparison. Forwards and missing languages must match whole,
    // so "@c++" cannot pass for "@c", while "@lto" only has to start with "complto ".
    if (c.spec_text[0] == '@' || c.spec_text[0] == '#')
      EXPECT_STREQ(row->spec_text, c.spec_text);
    else
      EXPECT_TRUE(std::string_view(row->spec_text).starts_with(c.spec_text)) << row->spec_text;
    EXPECT_EQ(row->is_combinable, c.is_combinable);
    EXPECT_EQ(row->needs_cpp, c.needs_cpp);
  }
  // These keys have no row of any kind, so the search ends in null instead of a '#' row.
  EXPECT_EQ(last_row(".f77"), nullptr);
  EXPECT_EQ(last_row("@ada"), nullptr);
}

TEST_F(BuiltinSpecsTest, MissingLanguageRowsComeFirst) {
  int missing = 0;
  // The bound is tested first so that spec_kind never gets a row past the end.
  while (missing < n_default_compilers &&
         spec_kind(default_compilers[missing]) == COMPILER_NOT_INSTALLED)
    ++missing;
  EXPECT_EQ(missing, 42);
  // With 87 rows this covers indexes 42 to 86. A '#' row among them would win the backward search
  // over an earlier working row with the same key and hide it.
  for (int i = missing; i < n_default_compilers; ++i)
    EXPECT_NE(spec_kind(default_compilers[i]), COMPILER_NOT_INSTALLED) << i;
  // A suffix claimed by a working row is claimed after its '#' row.
  for (const char *suffix : {".cc", ".cxx", ".cpp", ".cp", ".c++", ".C", ".CPP"})
    EXPECT_LT(row_index(suffix, "#C++"), row_index(suffix, "@c++")) << suffix;
  EXPECT_LT(row_index(".ii", "#C++"), row_index(".ii", "@c++-cpp-output"));
  EXPECT_LT(row_index(".m", "#Objective-C"), row_index(".m", "@objective-c"));
  EXPECT_LT(row_index(".d", "#D"), row_index(".d", "@d"));
}

TEST_F(BuiltinSpecsTest, EveryForwardReachesARowThatCompiles) {
  for (int i = 0; i < n_default_compilers; ++i) {
    const compiler_entry &row = default_compilers[i];
    if (spec_kind(row) != COMPILER_FORWARD)
      continue;
    SCOPED_TRACE(row.key);
    // The text of a forward is itself a key: ".d" holds "@d", which is looked up unchanged.
    const compiler_entry *target = last_row(row.spec_text);
    ASSERT_NE(target, nullptr);
    // Just one hop is allowed, so a forward that leads to another forward fails.
    EXPECT_EQ(spec_kind(*target), COMPILER_COMMANDS);
  }
}

TEST_F(BuiltinSpecsTest, OnlyTheCxxRowsHaveTheirOwnPreprocessorSpec) {
  for (int i = 0; i < n_default_compilers; ++i) {
    const compiler_entry &row = default_compilers[i];
    SCOPED_TRACE(row.key);
    // The "@c" row falls in the other branch: it has needs_cpp set, yet its own preprocessor text
    // must be null.
    if (std::string_view(row.key) == "@c++" || std::string_view(row.key) == "@c++-header")
      EXPECT_STREQ(row.cpp_spec_text, builtin_static_specs.cpp_spec);
    else
      EXPECT_EQ(row.cpp_spec_text, nullptr);
  }
}

TEST_F(BuiltinSpecsTest, NamedReferencesResolveExceptTheUndefinedOnes) {
  std::set<std::string> unresolved;
  for (std::string_view text : all_texts()) {
    for (size_t at = text.find("%("); at != std::string_view::npos; at = text.find("%(", at + 2)) {
      size_t close = text.find(')', at);
      // Without a closing parenthesis the length computed next would be meaningless.
      ASSERT_NE(close, std::string_view::npos) << text;
      // For "%(cpp)" at 0 the parenthesis is at 5, so three characters are taken from position 2.
      std::string name(text.substr(at + 2, close - at - 2));
      // Names are gathered first and compared as a whole set, so a new unresolved name fails, and
      // so does a listed one that gains a definition.
      if (!lookup_spec_text(specs_, name))
        unresolved.insert(name);
    }
  }
  // compd and link_itm are for specs files to define; startfile_gcn is why
  // -mgcn links no start files; VALUE is replaced in option default specs.
  EXPECT_EQ(unresolved, (std::set<std::string>{"VALUE", "compd", "link_itm", "startfile_gcn"}));
}

TEST_F(BuiltinSpecsTest, TextsHoldOnlyPrintableCharactersNewlinesAndTabs) {
  for (std::string_view text : all_texts()) {
    for (char c : text) {
      // Backslash and double quote lie within the printable range but are refused as well.
      bool printable = c >= ' ' && c <= '~' && c != '\\' && c != '"';
      EXPECT_TRUE(printable || c == '\n' || c == '\t') << int(c) << " in " << text;
    }
  }
}

TEST_F(BuiltinSpecsTest, OnlyTheCpuDefaultHasAConfiguredValue) {
  int applied = 0;
  for (const option_default_spec &row : option_default_specs) {
    EXPECT_NE(std::string_view(row.spec).find("%(VALUE)"), std::string_view::npos) << row.name;
    for (const configure_default_option &option : configure_default_options)
      if (std::string_view(option.name) == row.name)
        ++applied;
  }
  // The single configured option, "cpu", must match one of the seven rows by name.
  EXPECT_EQ(applied, 1);
  EXPECT_STREQ(driver_self_specs[2], "");
}

}  // namespace
