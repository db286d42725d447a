/*
 * Checks how what the driver hands over becomes settings for LLVM's plugin, in three stages: the
 * link command's options are sorted by recipient, the quoted switch text is fetched from a value
 * or a file and split into words, and such words are translated into code-generation options. The
 * tests call each stage on its own with literal input, so a failure points to one stage. The
 * splitting and translating cases sit in tables whose first member labels the failing row.
 */
#include "plugin/run-options.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/scratch-dir.h"

namespace {

using Words = std::vector<std::string>;

TEST(DriverOptions, TheLinkCommandsOptionsAreSortedOut) {
  ltoplug::driver_options options = ltoplug::read_driver_options(
      {"/kit/libexec/ltodrive", "-fresolution=/tmp/ccQx81Zb.res", "-pass-through=-lkiln",
       "-pass-through=-lc", "-pass-through=lib/extra.a", "-pass-through=-lkiln"});
  EXPECT_EQ(options.resolution_file, "/tmp/ccQx81Zb.res");
  // The second -lkiln must survive: pass-through entries keep their order and repeats, as a linker
  // that searches archives in sequence may need one again after lib/extra.a.
  EXPECT_EQ(options.pass_through, (Words{"-lkiln", "-lc", "lib/extra.a", "-lkiln"}));
  EXPECT_EQ(options.for_llvm, Words{});
}

TEST(DriverOptions, TheFirstOptionIsTheWrappersPathEvenWhenItLooksLikeAnOption) {
  // Without an LTO wrapper the driver writes an empty first option.
  for (const char *first : {"", "-fresolution=x.res", "-pass-through=-lc"}) {
    // The value is alone in first place, so it has to be skipped by position before any prefix is
    // compared.
    ltoplug::driver_options options = ltoplug::read_driver_options({first});
    EXPECT_EQ(options.resolution_file, "") << first;
    EXPECT_EQ(options.pass_through, Words{}) << first;
  }
}

TEST(DriverOptions, OptionsOfOthersGoToLlvmsPluginUnchanged) {
  ltoplug::driver_options options =
      ltoplug::read_driver_options({"", "-pass-remarks=inline", "-fresolution=r.res", "emit-asm"});
  // -pass-remarks= begins like -pass-through=, so matching on "-pass-" alone would swallow it. A
  // word without a dash is forwarded too, but the empty first option is not.
  EXPECT_EQ(options.for_llvm, (Words{"-pass-remarks=inline", "emit-asm"}));
}

struct SplitCase {
  const char *what;
  std::string_view text;
  Words expected;
};

// In the apostrophe row, '\'' closes the quotes, adds an escaped apostrophe and reopens them; with
// no blank between, it all stays one word. Text left unclosed still yields its last word.
const SplitCase split_cases[] = {
    {"quoted words", "'-mrvl' '-O2' '-o' 'hello.elf'", {"-mrvl", "-O2", "-o", "hello.elf"}},
    {"blanks inside a word", "'-o' 'a b.elf'", {"-o", "a b.elf"}},
    {"an apostrophe inside a word", "'-DNAME=it'\\''s'", {"-DNAME=it's"}},
    {"the blank the driver leaves for a switch it does not write", "'-c' ", {"-c"}},
    {"blanks around", "  '-c'  '-g' ", {"-c", "-g"}},
    {"an empty word", "'-o' ''", {"-o", ""}},
    {"nothing", "", {}},
    {"a word without its closing apostrophe", "'-O2' '-mcpu=7", {"-O2", "-mcpu=7"}},
};

TEST(CollectOptions, SplitsTheDriversQuoting) {
  for (const SplitCase &c : split_cases)
    EXPECT_EQ(ltoplug::split_collect_options(c.text), c.expected) << c.what;
}

TEST(CollectOptions, TakesTheValueOrTheFileItNames) {
  EXPECT_EQ(ltoplug::collect_options_text("'-O2'"), "'-O2'");
  ScratchDir dir;
  std::string file = dir.path() + "/options";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // it is read back.
  std::ofstream(file) << "'-Os' '-mcpu=750'";
  EXPECT_EQ(ltoplug::collect_options_text("@" + file), "'-Os' '-mcpu=750'");
  // An unreadable file gives no value at all, which a caller can tell from empty text.
  EXPECT_EQ(ltoplug::collect_options_text("@" + dir.path() + "/missing"), std::nullopt);
}

struct TranslateCase {
  const char *what;
  Words switches;
  Words expected;
};

// Switches match by their whole spelling, so -O2x sets no level and -mcpu without "=" sets no
// processor. Later switches replace earlier ones: -O3 then -O1 leaves only O1.
const TranslateCase translate_cases[] = {
    {"a board build",
     {"-mrvl", "-O2", "-flto", "-o", "hello.elf", "-mcpu=750"},
     {"O2", "mcpu=750"}},
    {"no switch that concerns code generation", {"-mrvl", "-flto", "-g"}, {}},
    {"every level", {"-O0"}, {"O0"}},
    {"-O alone", {"-O"}, {"O1"}},
    {"-Og", {"-Og"}, {"O1"}},
    {"-Os optimizes as -O2", {"-Os"}, {"O2"}},
    {"-Oz", {"-Oz"}, {"O2"}},
    {"-O3", {"-O3"}, {"O3"}},
    {"-Ofast", {"-Ofast"}, {"O3"}},
    {"the last level wins", {"-O3", "-mcpu=750", "-O1"}, {"O1", "mcpu=750"}},
    {"the last processor wins", {"-mcpu=603", "-mcpu=750"}, {"mcpu=750"}},
    {"-flto=N sets the code-generation jobs", {"-flto=4"}, {"jobs=4"}},
    {"-flto=auto leaves them", {"-flto=auto"}, {}},
    {"one partition is one job", {"-flto=4", "-flto-partition=none"}, {"jobs=1"}},
    {"other partitions leave the jobs", {"-flto-partition=balanced"}, {}},
    {"-save-temps keeps LLVM's intermediate files", {"-save-temps=obj"}, {"save-temps"}},
    {"the settings come in a fixed order",
     {"-save-temps", "-flto=2", "-mcpu=750", "-Os"},
     {"O2", "mcpu=750", "jobs=2", "save-temps"}},
    // The names that LLVM spells otherwise or does not know, as clang
    // takes them for the compile.
    {"a processor LLVM spells in lower case", {"-mcpu=G3"}, {"mcpu=g3"}},
    {"a POWER processor", {"-mcpu=power7"}, {"mcpu=pwr7"}},
    {"an e500 by its part number", {"-mcpu=8548"}, {"mcpu=e500"}},
    {"a processor LLVM does not know", {"-mcpu=e300c3"}, {"mcpu=ppc"}},
    {"the last processor wins after renaming", {"-mcpu=G3", "-mcpu=7450"}, {"mcpu=7450"}},
    {"spellings that only begin like a switch", {"-O2x", "-mcpu", "-Ofastest"}, {}},
};

TEST(RunOptions, TranslateToLlvmsPluginOptions) {
  for (const TranslateCase &c : translate_cases)
    EXPECT_EQ(ltoplug::translate_run_options(c.switches), c.expected) << c.what;
}

}  // namespace
