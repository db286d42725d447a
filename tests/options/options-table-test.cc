// The option table against its written description: size and order, the
// class and argument style of every group of rows, the derived lookup columns
// (recomputed here by brute force), the cancellation rings, aliases,
// attributes, members and the enumerated-argument descriptors.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "option-test-support.h"
#include "options/options.h"
#include "options/opts.h"

namespace {

using option_test::row;
using option_test::row_of;
using option_test::text;

// Splits on white space, so runs of blanks count as one separator and an empty list gives no
// words. The long lists below are adjacent string literals joined by the compiler, so each piece
// must end in a blank or two spellings would merge into one word.
std::vector<std::string> words(const std::string &list) {
  std::istringstream in(list);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

// The set sorts the words and drops repeats, so a list can be written in any order when it is
// compared with rows_where. A spelling typed twice goes unnoticed here, which is why some tests
// also check the size of the set.
std::set<std::string> word_set(const std::string &list) {
  std::vector<std::string> w = words(list);
  return {w.begin(), w.end()};
}

// The rows beyond the base table (the last section of options.tbl), by the
// languages they belong to ("driver" for the driver row). The tests of the
// groups below examine the base rows only.
const std::map<std::string, std::string> beyond_base_rows = {
    {"C ObjC",
     "-std=c17 -std=c18 -std=c2x -std=gnu11 -std=gnu17 -std=gnu18 -std=gnu1x -std=gnu2x "
     "-std=gnu89 -std=gnu90 -std=gnu99"},
    {"C++ ObjC++",
     "-std=c++14 -std=c++17 -std=c++1z -std=c++20 -std=c++2a -std=c++2b -std=gnu++0x "
     "-std=gnu++11 -std=gnu++14 -std=gnu++17 -std=gnu++1y -std=gnu++1z -std=gnu++20 "
     "-std=gnu++2a -std=gnu++2b -std=gnu++98"},
    {"driver", "-shared-libphobos"},
};

// The driver's own rows beyond the base table: completion and colour.
const std::string driver_added_rows =
    "--complete= -fcolor-diagnostics -fdiagnostics-color -fdiagnostics-color=";

// Matches whole spellings against both lists. A row added to the table outside the base section
// has to be named in one of them, or else it is counted as a base row and the counts and complete
// lists of the tests below stop agreeing.
bool beyond_base(const cl_option &o) {
  for (const auto &[languages, list] : beyond_base_rows)
    if (word_set(list).count(o.spelling))
      return true;
  // count returns 0 or 1 for a set, and the comparison turns that into the result for the driver's
  // own rows, which are kept apart because RowsBeyondTheBaseTable does not describe them.
  return word_set(driver_added_rows).count(o.spelling) > 0;
}

// The spellings of the rows of the base table for which `pick` holds.
template <typename F>
std::set<std::string> rows_where(F pick) {
  // The result of pick is only tested for truth, so a predicate may return a masked flag word or a
  // one-bit field as well as a bool. Comparing the returned set for equality catches both a row
  // that lost a property and a row that gained it.
  std::set<std::string> out;
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (!beyond_base(cl_options[i]) && pick(cl_options[i]))
      out.insert(cl_options[i].spelling);
  return out;
}

// The order gives the numbers printed in failure messages, where style 0 is none and style 4 is
// separate. It is also the key order of the maps in DriverRowsByArgumentStyle.
enum class style { none, joined, joined_optional, joined_or_separate, separate };

// Reduces the two argument bits and argument_optional to one value, so that every row has exactly
// one style. The combined case must be tested first, since a row with both bits would otherwise be
// taken for a separate one.
style style_of(const cl_option &o) {
  bool joined = o.flag_bits & ARG_JOINED, separate = o.flag_bits & ARG_SEPARATE;
  if (joined && separate)
    return style::joined_or_separate;
  if (separate)
    return style::separate;
  // argument_optional is looked at only for a row that is joined and not separate. On a row of
  // another style the attribute does not change the result, so these tests would not show it.
  if (joined)
    return o.argument_optional ? style::joined_optional : style::joined;
  return style::none;
}

// The class bits without the language bits. A row of the language group must have none of them,
// which ClassBitsOfEachGroup checks, and masking with them leaves languages and argument style out
// of a comparison.
constexpr uint32_t class_bits =
    CLASS_WARNING | CLASS_OPTIMIZATION | CLASS_DRIVER | CLASS_TARGET | CLASS_COMMON;

// A partition made for counting, not a field of the table. The numbers 0 to 3 appear as the group
// in failure messages.
enum class group { driver, common, target, language };

// The first match wins, so the order of the tests decides where a row with several class bits is
// counted. For example --help carries both CLASS_DRIVER and CLASS_COMMON and counts as a driver
// row.
group group_of(const cl_option &o) {
  if (o.flag_bits & CLASS_DRIVER)
    return group::driver;
  if (o.flag_bits & CLASS_COMMON)
    return group::common;
  if (o.flag_bits & CLASS_TARGET)
    return group::target;
  // This is the remainder, so it also takes a row without any language bit, such as
  // -fkeep-inline-dllexport. It would take a row with only CLASS_WARNING or CLASS_OPTIMIZATION
  // too, and ClassBitsOfEachGroup rejects such a row.
  return group::language;
}

TEST(OptionTable, SizeOrderAndSpecialIndices) {
  // The count is optgen's; the last row's name must agree with it.
  EXPECT_EQ(unsigned(OPT_z) + 1, cl_options_count);
  // The special indices follow directly after the last row, so a single comparison with
  // cl_options_count separates real rows from special values. index_name in the support header
  // relies on this before it indexes the table.
  EXPECT_EQ(OPTION_NONE, cl_options_count);
  EXPECT_EQ(OPTION_UNKNOWN, cl_options_count + 1);
  EXPECT_EQ(OPTION_IGNORE, cl_options_count + 2);
  EXPECT_EQ(OPTION_PROGRAM_NAME, cl_options_count + 3);
  EXPECT_EQ(OPTION_INPUT_FILE, cl_options_count + 4);
  // These two rows pin the byte order at the start: '#' sorts before '-', so -### precedes every
  // spelling with two dashes, and upper case sorts before lower case, so --CLASSPATH precedes
  // --assemble.
  EXPECT_STREQ(cl_options[0].spelling, "-###");
  EXPECT_STREQ(cl_options[1].spelling, "--CLASSPATH");
  EXPECT_STREQ(cl_options[cl_options_count - 1].spelling, "-z");
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const char *s = cl_options[i].spelling;
    // A lone dash is not allowed as a row. Code that skips the dash, as the prefix test does with
    // spelling + 1, therefore has at least one character left.
    EXPECT_TRUE(s[0] == '-' && s[1] != '\0') << s;
    // The comparison is strict, so it forbids duplicate spellings as well as disorder. row_of
    // depends on that, because its map would keep the first of two equal spellings and hide the
    // second. Row 0 has no predecessor and is skipped.
    if (i > 0)  // strcmp orders by unsigned byte value
      EXPECT_LT(std::strcmp(cl_options[i - 1].spelling, s), 0) << "row " << i << " " << s;
  }
}

// The position of a name is the number of its bit in flag_bits. C is entry 3 and so bit 0x8, and
// C++ is entry 4 and so bit 0x10; moving a name would change the meaning of the language masks.
TEST(OptionTable, LanguageNamesInBitOrder) {
  const char *expected[] = {"Ada",     "AdaSCIL", "AdaWhy", "C",   "C++",  "D",
                            "Fortran", "Go",      "Java",   "LTO", "ObjC", "ObjC++"};
  // An assertion and not an expectation, because the loop indexes the twelve names above by
  // cl_lang_count and must not run past them.
  ASSERT_EQ(cl_lang_count, 12u);
  for (unsigned i = 0; i < cl_lang_count; ++i)
    EXPECT_STREQ(lang_names[i], expected[i]);
  // The list ends in a null entry, on which the search in language_mask relies to stop at an
  // unknown name.
  EXPECT_EQ(lang_names[cl_lang_count], nullptr);
  // Twelve languages fill bits 0 to 11, which gives 0xfff. A thirteenth would reach bit 12, one of
  // the bits that UnusedAndReservedBitsAreClear requires to be zero.
  EXPECT_EQ(LANG_ALL, 0xfffu);
}

// The rows beyond the base table: each a plain row without argument of its
// languages (or of the driver).
TEST(OptionTable, RowsBeyondTheBaseTable) {
  for (const auto &[languages, list] : beyond_base_rows) {
    // Built from the key of the map: "C ObjC" gives bits 3 and 10, so 0x408, and "C++ ObjC++"
    // gives bits 4 and 11, so 0x810. The key "driver" matches no language name and leaves zero,
    // and CLASS_DRIVER is used in its place below.
    uint32_t language_bits = 0;
    for (const std::string &name : words(languages))
      for (unsigned i = 0; i < cl_lang_count; ++i)
        if (name == lang_names[i])
          language_bits |= 1u << i;
    for (const std::string &spelling : words(list)) {
      const cl_option &o = row(spelling);
      uint32_t expected = languages == "driver" ? CLASS_DRIVER : language_bits;
      // The whole flag word is compared, so an argument bit, a class bit or a further language on
      // one of these rows fails as well.
      EXPECT_EQ(o.flag_bits, expected) << spelling;
      EXPECT_EQ(o.alias_index, OPTION_NONE) << spelling;
      // A value of -1 means that the row belongs to no cancellation ring and has no negative form.
      // CancellationRings works out the same value again from the spelling.
      EXPECT_EQ(o.negation_next, -1) << spelling;
    }
  }
}

TEST(OptionTable, UnusedAndReservedBitsAreClear) {
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option &o = cl_options[i];
    // Rows are tested against the raw mask and not against named flags, so a newly introduced flag
    // that uses one of these bits has to change this test too.
    EXPECT_EQ(o.flag_bits & 0xfc00f000u, 0u) << o.spelling;  // bits 12-15 and 26-31
    // The bits once reserved for help listings (parameters, hidden rows).
    EXPECT_EQ(o.flag_bits & 0x1010000u, 0u) << o.spelling;
    EXPECT_EQ(o.extra_separate_args, 0u) << o.spelling;
    EXPECT_EQ(o.lowercase_argument, 0u) << o.spelling;
  }
  // Among the base rows -cpp= alone carries NOT_RECORDED. The lambda returns the masked word,
  // which rows_where takes as true when the bit is set.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.flag_bits & NOT_RECORDED; }),
            std::set<std::string>{"-cpp="});
}

// Every driver row, by argument style; the driver depends on exactly these
// rows carrying CLASS_DRIVER.
TEST(OptionTable, DriverRowsByArgumentStyle) {
  // Each spelling stands under one style, and together the five lists must name every base row
  // with CLASS_DRIVER. Giving a row a different kind of argument means moving it to another list
  // and adjusting the counts here and in GroupCountsByClassAndStyle.
  const std::map<style, std::string> driver_rows = {
      {style::none,
       "-### --assemble --compile --coverage --help --no-canonical-prefixes --no-integrated-cpp "
       "--no-standard-libraries --no-sysroot-suffix --pass-exit-codes --pie --pipe --preprocess "
       "--print-libkiln-file-name --print-multi-directory --print-multi-lib "
       "--print-multi-os-directory --print-multiarch --print-search-dirs --print-sysroot "
       "--print-sysroot-headers-suffix --save-temps --shared --static --symbolic --target-help "
       "--time --traditional --verbose --version -C -E -N -Q -Qn -Qy -S -Z -c -coverage "
       "-dumpmachine -dumpspecs -dumpversion -export-dynamic -fcompare-debug "
       "-fcompare-debug-second -fdump-final-insns -fhelp -ftarget-help -fversion -fwpa "
       "-gno-split-dwarf -gsplit-dwarf -k8 -n -no-canonical-prefixes -no-integrated-cpp "
       "-nodefaultlibs -nophoboslib -nostartfiles -nostdlib -pass-exit-codes -pg -pie -pipe "
       "-print-libkiln-file-name -print-multi-directory -print-multi-lib "
       "-print-multi-os-directory -print-multiarch -print-search-dirs -print-sysroot "
       "-print-sysroot-headers-suffix -r -s -s-bc-abi -save-temps -shared -shared-libkiln "
       "-static -static-libasan -static-libkiln -static-libjavrt -static-libqfortran "
       "-static-libgo -static-libphobos -static-libstdc++ -static-libtsan -symbolic -t -time "
       "-traditional -undef -v"},
      {style::joined,
       "--entry= --force-link= --help= --language= --library-directory= --output= --specs= "
       "-Tbss= -Tdata= -Ttext= -debuglib= -defaultlib= -fhelp= -save-temps= -specs="},
      {style::joined_optional,
       "--for-assembler= --for-linker= --prefix= --print-file-name= --print-prog-name= "
       "--sysroot= -Wa, -Wl, -Wp, -fcompare-debug= -fmain= -print-file-name= -print-prog-name= "
       "-time="},
      {style::joined_or_separate, "-B -D -F -L -R -T -e -h -l -o -u -x -z"},
      {style::separate,
       "--entry --for-assembler --for-linker --force-link --language --library-directory "
       "--output --prefix --print-file-name --print-prog-name --specs --sysroot -Tbss -Tdata "
       "-Ttext -Xassembler -Xlinker -Xpreprocessor -extdirs -specs -wrapper"},
  };
  // These sizes guard the lists themselves. word_set drops repeats, so a spelling entered twice
  // would otherwise pass without notice. The five numbers add up to 157, the driver total of the
  // next test.
  const std::map<style, size_t> counts = {{style::none, 94},
                                          {style::joined, 15},
                                          {style::joined_optional, 14},
                                          {style::joined_or_separate, 13},
                                          {style::separate, 21}};
  for (const auto &[st, list] : driver_rows) {
    std::set<std::string> expected = word_set(list);
    // at throws for a style that has no count, where operator[] on a map would insert a zero; the
    // map is const in any case.
    EXPECT_EQ(expected.size(), counts.at(st));
    // The structured binding is copied into the lambda under its own name because C++17 does not
    // allow a structured binding to be captured directly.
    EXPECT_EQ(rows_where([st = st](const cl_option &o) {
                return (o.flag_bits & CLASS_DRIVER) && style_of(o) == st;
              }),
              expected)
        << "style " << int(st);
  }
}

// Four groups times five styles give twenty cases, zero counts included. Since group_of and
// style_of each give one value per row, every base row falls into exactly one case.
TEST(OptionTable, GroupCountsByClassAndStyle) {
  struct count_case {
    group g;
    style st;
    size_t count;
  };
  const count_case cases[] = {
      {group::driver, style::none, 94},
      {group::driver, style::joined, 15},
      {group::driver, style::joined_optional, 14},
      {group::driver, style::joined_or_separate, 13},
      {group::driver, style::separate, 21},
      {group::common, style::none, 348},
      {group::common, style::joined, 60},
      {group::common, style::joined_optional, 9},
      {group::common, style::joined_or_separate, 2},
      {group::common, style::separate, 9},
      {group::target, style::none, 108},
      {group::target, style::joined, 17},
      {group::target, style::joined_optional, 0},
      {group::target, style::joined_or_separate, 1},
      {group::target, style::separate, 0},
      {group::language, style::none, 453},
      {group::language, style::joined, 68},
      {group::language, style::joined_optional, 15},
      {group::language, style::joined_or_separate, 18},
      {group::language, style::separate, 29},
  };
  // The totals add up the counts found in the table and not the expected ones. When a case fails,
  // the totals show whether a row only changed its style or moved to another group.
  std::map<group, size_t> totals;
  for (const count_case &c : cases) {
    size_t n = rows_where([&](const cl_option &o) {
                 return group_of(o) == c.g && style_of(o) == c.st;
               }).size();
    EXPECT_EQ(n, c.count) << "group " << int(c.g) << " style " << int(c.st);
    totals[c.g] += n;
  }
  // The four totals make 157 + 428 + 126 + 583 = 1294 base rows. The driver's figure includes the
  // rows that also carry CLASS_COMMON, because group_of tests CLASS_DRIVER first.
  EXPECT_EQ(totals[group::driver], 157u);
  EXPECT_EQ(totals[group::common], 428u);
  EXPECT_EQ(totals[group::target], 126u);
  EXPECT_EQ(totals[group::language], 583u);
}

// Walks the whole table, including the rows beyond the base section, since these rules hold for
// every row and not just for the listed ones.
TEST(OptionTable, ClassBitsOfEachGroup) {
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option &o = cl_options[i];
    switch (group_of(o)) {
      case group::driver:
        EXPECT_FALSE(o.flag_bits & CLASS_TARGET) << o.spelling;
        break;
      case group::common:
        EXPECT_FALSE(o.flag_bits & CLASS_TARGET) << o.spelling;
        break;
      // Nothing is left to check here: group_of has already established that a target row has
      // neither CLASS_DRIVER nor CLASS_COMMON.
      case group::target:
        break;
      case group::language:
        // group_of has ruled out the driver, common and target bits, so what this adds is that
        // neither CLASS_WARNING nor CLASS_OPTIMIZATION may stand on a row that belongs to
        // languages alone.
        EXPECT_EQ(o.flag_bits & class_bits, 0u) << o.spelling;
        break;
    }
  }
  // The rows that reach the common handler from the driver.
  EXPECT_EQ(rows_where([](const cl_option &o) {
              // Both bits must be present. These rows are counted in the driver group only, so
              // adding CLASS_COMMON to a driver row shows up here and not in the group counts.
              return (o.flag_bits & CLASS_DRIVER) && (o.flag_bits & CLASS_COMMON);
            }),
            word_set("--help --help= --target-help --version -fhelp -fhelp= -ftarget-help "
                     "-fversion -fcompare-debug-second -fcompare-debug= -gsplit-dwarf "
                     "-gno-split-dwarf -o -v --verbose --output --output="));
}

// Turns a list of language names into the matching bits of flag_bits. "C C++" gives 0x8 | 0x10 =
// 0x18, and an empty list gives 0, which stands for a row without languages.
uint32_t language_mask(const std::string &names) {
  uint32_t mask = 0;
  for (const std::string &name : words(names)) {
    unsigned i = 0;
    // The null test has to come first, since comparing a string with the null entry at the end of
    // lang_names is undefined.
    while (lang_names[i] && name != lang_names[i])
      ++i;
    // An unknown name ends the search on the null entry. The failure is recorded without leaving
    // the function, because the ASSERT macros need a function that returns void.
    EXPECT_NE(lang_names[i], nullptr) << name;
    mask |= 1u << i;
  }
  return mask;
}

TEST(OptionTable, LanguageRowsBySetOfLanguages) {
  // Each entry is an exact set of languages and not a minimum, so a row for C alone is counted
  // apart from one for C and C++. The counts add up to 583, the language total of
  // GroupCountsByClassAndStyle.
  const std::pair<const char *, size_t> sets[] = {
      {"C C++ ObjC ObjC++", 118},
      {"Java", 102},
      {"Fortran", 100},
      {"C++ ObjC++", 87},
      {"C ObjC", 41},
      {"C C++ Fortran ObjC ObjC++", 34},
      {"D", 32},
      {"ObjC ObjC++", 21},
      {"Go", 8},
      {"C C++ Fortran Java ObjC ObjC++", 7},
      {"Ada AdaSCIL AdaWhy", 4},
      {"C C++ D Fortran ObjC ObjC++", 4},
      {"C C++ LTO ObjC ObjC++", 4},
      {"Ada AdaSCIL AdaWhy C C++ Fortran Java ObjC ObjC++", 3},
      {"LTO", 3},
      {"Ada AdaSCIL AdaWhy C C++ D Fortran Go Java ObjC ObjC++", 2},
      {"Ada AdaSCIL AdaWhy C C++ Fortran ObjC ObjC++", 2},
      {"C C++", 2},
      {"C C++ D ObjC ObjC++", 2},
      {"", 1},
      {"Ada AdaSCIL AdaWhy C C++ D Fortran ObjC ObjC++", 1},
      {"C", 1},
      {"C C++ D Java ObjC ObjC++", 1},
      {"D Fortran", 1},
      {"D Java", 1},
      {"ObjC++", 1},
  };
  // Keyed by the language mask found in the table. A combination that is not listed above becomes
  // an extra key, so the comparison of the two maps fails even if the number of rows stays the
  // same.
  std::map<uint32_t, size_t> actual;
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (group_of(cl_options[i]) == group::language && !beyond_base(cl_options[i]))
      ++actual[cl_options[i].flag_bits & LANG_ALL];
  std::map<uint32_t, size_t> expected;
  for (const auto &[names, count] : sets)
    expected[language_mask(names)] = count;
  EXPECT_EQ(actual, expected);

  // A few rows whose languages other behaviour depends on.
  EXPECT_EQ(row("-MD").flag_bits & LANG_ALL, language_mask("C C++ Fortran ObjC ObjC++"));
  // -MF belongs to Java in addition to the languages of -MD, so the two rows are not
  // interchangeable when a Java mask is used.
  EXPECT_EQ(row("-MF").flag_bits & LANG_ALL, language_mask("C C++ Fortran Java ObjC ObjC++"));
  // Eleven of the twelve languages are listed, all but LTO, which makes the mask 0xdff.
  EXPECT_EQ(row("-Wall").flag_bits & LANG_ALL,
            language_mask("Ada AdaSCIL AdaWhy C C++ D Fortran Go Java ObjC ObjC++"));
  // This is the one row counted under the empty set above. It is also the only base row marked as
  // disabled, as AttributeLists checks.
  EXPECT_EQ(row("-fkeep-inline-dllexport").flag_bits & (LANG_ALL | class_bits), 0u);
  EXPECT_EQ(row("-fxref").flag_bits & LANG_ALL, language_mask("C++ ObjC++"));
}

// The stored length leaves out the leading dash but counts a closing '=': -z has length 1 and
// --help= has length 6. The prefix comparison in the next test uses it together with spelling + 1,
// so the two must skip the same character.
TEST(OptionTable, SpellingLength) {
  for (unsigned i = 0; i < cl_options_count; ++i)
    EXPECT_EQ(cl_options[i].spelling_length, std::strlen(cl_options[i].spelling) - 1)
        << cl_options[i].spelling;
}

// Recomputes the column with a plain backward search. All prefixes of one string sort before it
// with the longer ones later, so the first joined prefix met on the way back is also the longest.
TEST(OptionTable, ShorterPrefixIsTheNearestEarlierJoinedPrefix) {
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const char *s = cl_options[i].spelling + 1;
    unsigned expected = OPTION_NONE;
    // The decrement stands in the condition so that the unsigned index stops properly at zero: for
    // i = 0 the body never runs, and otherwise j goes from i - 1 down to 0.
    for (unsigned j = i; j-- > 0;) {
      const cl_option &p = cl_options[j];
      // Only rows that take a joined argument qualify. strncmp compares just the length of the
      // candidate, and a candidate longer than s fails at the terminator of s. For -gstabs+ this
      // finds -gstabs before the shorter -g is reached.
      if ((p.flag_bits & ARG_JOINED) && std::strncmp(s, p.spelling + 1, p.spelling_length) == 0) {
        expected = j;
        break;
      }
    }
    EXPECT_EQ(cl_options[i].shorter_prefix, expected) << cl_options[i].spelling;
  }
  // Fixed results next to the computed ones, so that an error shared by the table and the search
  // above would still show. A null prefix stands for OPTION_NONE; -mtune= has no joined row as its
  // prefix.
  const std::pair<const char *, const char *> examples[] = {
      {"-Ofast", "-O"},        {"-Og", "-O"},          {"-Os", "-O"},   {"-gdwarf-", "-g"},
      {"-gstabs+", "-gstabs"}, {"--assert=", nullptr}, {"-O", nullptr}, {"-mtune=", nullptr},
  };
  for (const auto &[spelling, prefix] : examples)
    EXPECT_EQ(row(spelling).shorter_prefix, prefix ? row_of(prefix) : OPTION_NONE) << spelling;
}

// negation_next links the rows that cancel one another into a closed ring. A row that has only its
// own negative form points to itself, and every other row holds -1.
TEST(OptionTable, CancellationRings) {
  const std::vector<std::vector<std::string>> rings = {
      {"-Qn", "-Qy"},
      {"-cpp", "-nocpp"},
      {"-fPIC", "-fPIE", "-fpic", "-fpie"},
      {"-fuse-ld=flint", "-fuse-ld=cinder"},
      {"-gcoff", "-gdwarf-", "-gstabs", "-gstabs+", "-gvms", "-gxcoff", "-gxcoff+"},
      {"-m32", "-m64"},
      {"-pie", "-shared"},
  };
  // Each member points to the following one and the last points back to the first. For the third
  // ring that is -fPIC to -fPIE to -fpic to -fpie to -fPIC.
  std::map<std::string, std::string> next;
  for (const auto &ring : rings)
    for (size_t k = 0; k < ring.size(); ++k)
      next[ring[k]] = ring[(k + 1) % ring.size()];
  // -cpp= enters the ring of -cpp and -nocpp from outside, and neither of them points back to it.
  // A walk that starts at -cpp= must therefore not wait for its own index to come round again.
  next["-cpp="] = "-nocpp";

  size_t alone = 0, wfm_on_shared_rings = 0;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option &o = cl_options[i];
    char first = o.spelling[1];
    // A negative form exists only for spellings whose first letter after the dash is W, f or m,
    // and only if the row does not refuse it. Spellings with two dashes have '-' in that place and
    // are left out.
    bool wfm = (first == 'W' || first == 'f' || first == 'm') && !o.no_negative_form;
    int32_t expected = -1;
    // Membership of a ring is tested before the negative form. -fPIC qualifies for both, and the
    // link to -fPIE has to win over a link to itself.
    if (auto it = next.find(o.spelling); it != next.end()) {
      expected = int32_t(row_of(it->second));
      wfm_on_shared_rings += wfm;
    } else if (wfm) {
      expected = int32_t(i);
      ++alone;
    }
    EXPECT_EQ(o.negation_next, expected) << o.spelling;
  }
  // Four members of the -fPIC ring and two of the -fuse-ld= ring have negative forms, which makes
  // 6. -m32 and -m64 begin with m too but refuse the negative form, as the check of -m32 below
  // confirms.
  EXPECT_EQ(wfm_on_shared_rings, 6u);  // the -fPIC and -fuse-ld= rings
  EXPECT_GT(alone, 0u);
  EXPECT_TRUE(row("-m32").no_negative_form);
  // Taking an argument does not by itself remove the negative form: -Werror= keeps its own, while
  // -fdiagnostics-color= gives it up.
  EXPECT_FALSE(row("-Werror=").no_negative_form);
}

// One alias with everything it may carry. The defaults describe the plain case, in which the
// source row stands for the target with no fixed argument, no condition and no change of polarity.
struct alias_case {
  const char *source;
  const char *target;  // null: OPTION_IGNORE
  const char *argument = nullptr;
  const char *negative_argument = nullptr;
  bool if_separate = false;
  bool negates = false;
};

TEST(OptionTable, Aliases) {
  // A sample with at least one row of each kind: plain, with a fixed argument, with separate
  // arguments for the positive and negative forms, ignored, conditional and inverted. -Wformat,
  // for example, stands for -Wformat= with "1", or with "0" when negated.
  const alias_case cases[] = {
      {"--CLASSPATH", "-fclasspath="},
      {"--assert=", "-A"},
      {"--include-barrier", "-I", "-"},
      {"--optimize", "-O"},
      {"--output", "-o"},
      {"--output=", "-o"},
      {"--param=", "--param"},
      {"--print-file-name", "-print-file-name="},
      {"--sysroot", "--sysroot="},
      {"--verbose", "-v"},
      {"--write-dependencies", "-MD"},
      {"-W", "-Wextra"},
      {"-Werror-implicit-function-declaration", "-Werror=", "implicit-function-declaration"},
      {"-Wformat", "-Wformat=", "1", "0"},
      {"-Wimport", nullptr},
      {"-aux-info=", "-aux-info"},
      {"-d", "-foutput-class-dir=", nullptr, nullptr, true},
      {"-fhelp", "--help"},
      {"-fhelp=", "--help="},
      {"-fname-mangling-version-", nullptr},
      {"-fstack-check", "-fstack-check=", "specific", "no"},
      {"-ftree-loop-linear", "-floop-interchange"},
      {"-fxref", nullptr},
      {"-mfused-madd", "-ffp-contract=", "fast", "off"},
      {"-misel=no", "-misel", nullptr, nullptr, false, true},
      {"-misel=yes", "-misel"},
      {"-mpowerpc", nullptr},
      {"-mspe=no", "-mspe", nullptr, nullptr, false, true},
      {"-mvrsave=no", "-mvrsave", nullptr, nullptr, false, true},
      {"-specs", "-specs="},
      {"-std=c++0x", "-std=c++11"},
      {"-std=iso9899:199x", "-std=c99"},
  };
  for (const alias_case &c : cases) {
    const cl_option &o = row(c.source);
    EXPECT_EQ(o.alias_index, c.target ? row_of(c.target) : OPTION_IGNORE) << c.source;
    // Going through text compares contents instead of pointers and keeps a null argument distinct
    // from an empty one.
    EXPECT_EQ(text(o.alias_argument), text(c.argument)) << c.source;
    EXPECT_EQ(text(o.negative_alias_argument), text(c.negative_argument)) << c.source;
    EXPECT_EQ(bool(o.alias_if_separate), c.if_separate) << c.source;
    EXPECT_EQ(bool(o.alias_negates), c.negates) << c.source;
  }

  // The sample above fixes the details; this pass checks the structure of every alias and counts
  // them.
  size_t aliases = 0, ignored = 0;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option &o = cl_options[i];
    if (o.alias_index == OPTION_NONE)
      continue;
    ++aliases;
    if (o.alias_index == OPTION_IGNORE) {
      ++ignored;
      // OPTION_IGNORE lies beyond the last row, so it must be sorted out before the target is
      // looked up in the table.
      continue;
    }
    // Stops the test before a bad index would read outside the table.
    ASSERT_LT(o.alias_index, cl_options_count) << o.spelling;
    const cl_option &target = cl_options[o.alias_index];
    // A target may not be an alias itself, so following alias_index once is enough. The exception
    // is a target whose own alias is conditional, and -d is the only base row of that kind.
    EXPECT_TRUE(target.alias_index == OPTION_NONE || target.alias_if_separate) << o.spelling;
  }
  // The 194 aliases include the 41 ignored rows, so 153 of them lead to a real row.
  EXPECT_EQ(aliases, 194u);
  EXPECT_EQ(ignored, 41u);
  // The only rows with alias arguments, polarity inversion or a conditional alias.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.alias_argument != nullptr; }),
            word_set("--include-barrier -Werror-implicit-function-declaration -Wformat "
                     "-fstack-check -mfused-madd"));
  // These three also appear in the list above. The other two rows with an alias argument have no
  // counterpart for the negated form.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.negative_alias_argument != nullptr; }),
            word_set("-Wformat -fstack-check -mfused-madd"));
  // Each of these spells a negative setting as a value, so -misel=no becomes -misel with its
  // polarity turned round, while -misel=yes is a plain alias of the same row.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.alias_negates; }),
            word_set("-misel=no -mspe=no -mvrsave=no"));
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.alias_if_separate; }), word_set("-d"));
}

// Each attribute is compared with its complete list of base rows, so setting or clearing one in
// the table always needs a matching change here.
TEST(OptionTable, AttributeLists) {
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.driver_rejects; }),
            word_set("-MD_ -MMD_ -auxbase -auxbase-strip -imultiarch -lang-asm -quiet -version"));
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.driver_takes_no_argument; }),
            word_set("--write-dependencies --write-user-dependencies -MD -MMD"));
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.disabled; }),
            word_set("-fkeep-inline-dllexport"));
  // Some of these rows have no '=' in the spelling, for example -falign-loops next to
  // -falign-loops=. Both forms carry the attribute, and each has to be listed separately.
  EXPECT_EQ(
      rows_where([](const cl_option &o) { return o.unsigned_argument; }),
      word_set("-G -Wformat= -Wframe-larger-than= -Wlarger-than= -Wstack-usage= "
               "-Wstrict-aliasing= -Wstrict-overflow= -fabi-version= -falign-functions "
               "-falign-functions= -falign-jumps -falign-jumps= -falign-labels -falign-labels= "
               "-falign-loops -falign-loops= -fblas-matmul-limit= -fconstexpr-depth= "
               "-ffixed-line-length- -ffree-line-length- -finit-character= -finline-limit= "
               "-fira-verbose= -flto-compression-level= -fmax-array-constructor= -fmax-errors= "
               "-fmax-identifier-length= -fmax-stack-var-size= -fmax-subrecord-length= "
               "-fmessage-length= -fobjc-abi-version= -fpack-struct= -fsched-stalled-insns "
               "-fsched-stalled-insns-dep -fsched-stalled-insns-dep= -fsched-stalled-insns= "
               "-fsched-verbose= -ftabstop= -ftemplate-backtrace-limit= -ftemplate-depth= "
               "-ftrack-macro-expansion -ftrack-macro-expansion= -ftree-parallelize-loops= "
               "-ftree-vectorizer-verbose= -gdwarf- -mblock-move-inline-limit= -mlong-double- "
               "-mprioritize-restricted-insns="));
  std::set<std::string> wide = word_set(
      "-m32 -m64 -maltivec -mbig -mbig-endian -mcmpb -mdlmzb -meabi -mfprnd -mhard-dfp "
      "-mhard-float -misel -mlittle -mlittle-endian -mmfcrf -mmfpgpr -mminimal-toc -mmulhw "
      "-mmultiple -mno-update -mpopcntb -mpopcntd -mpowerpc-gfxopt -mpowerpc-gpopt -mpowerpc64 "
      "-mrecip-precision -mrelocatable -msoft-float -mstrict-align -mstring -mupdate -mvsx");
  // Checks the list and not the table: a spelling entered twice would shrink the set below 32.
  EXPECT_EQ(wide.size(), 32u);
  // The attribute belongs to exactly these rows, and the loop below requires that they share one
  // variable_offset, with -m32 as the reference. A change to the member behind that offset
  // therefore affects all 32 options together.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.wide_variable; }), wide);
  // They all name the same member.
  for (const std::string &s : wide)
    EXPECT_EQ(row(s).variable_offset, row("-m32").variable_offset) << s;
}

TEST(OptionTable, MissingArgumentMessages) {
  const std::pair<const char *, const char *> groups[] = {
      {"assertion missing after %qs", "--assert --assert= -A"},
      {"macro name missing after %qs",
       "--define-macro --define-macro= --undefine-macro --undefine-macro= -D -U"},
      {"missing filename after %qs",
       "--imacros --imacros= --include --include= --output --output= --write-dependencies "
       "--write-user-dependencies -MD -MF -MMD -imacros -include -o"},
      {"missing path after %qs",
       "--include-directory --include-directory-after --include-directory-after= "
       "--include-directory= -F -I -idirafter -iquote -isysroot -isystem"},
      {"missing makefile target after %qs", "-MQ -MT"},
      {"no class name specified with %qs", "-fconstant-string-class="},
  };
  // Both maps hold the message under the spelling, so one comparison finds a wrong text, a row
  // that lost its message and a row that has one without being listed. The %qs is compared
  // literally because nothing is formatted here.
  std::map<std::string, std::string> expected, actual;
  for (const auto &[message, list] : groups)
    for (const std::string &s : words(list))
      expected[s] = message;
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (cl_options[i].missing_arg_message)
      actual[cl_options[i].spelling] = cl_options[i].missing_arg_message;
  EXPECT_EQ(actual, expected);
}

TEST(OptionTable, UseWarnings) {
  // Starts with the warnings that have a text of their own. The rows that share the general
  // message about unsupported switches are added in the loop below.
  std::map<std::string, std::string> expected = {
      {"-mabi=d32", "using old darwin ABI"},
      {"-mabi=d64", "using darwin64 ABI"},
      {"-mabi=ibmlongdouble", "using IBM extended precision long double"},
      {"-mabi=ieeelongdouble", "using IEEE extended precision long double"},
      {"-fhandle-exceptions",
       "-fhandle-exceptions has been renamed -fexceptions (and is now on by default)"},
      {"-mfused-madd", "%<-mfused-madd%> is deprecated; use %<-ffp-contract=%> instead"},
  };
  const std::string obsolete =
      "-fall-virtual -falt-external-templates -fenum-int-equiv -fexternal-templates "
      "-fguiding-decls -fhonor-std -fhuge-objects -flabels-ok -fname-mangling-version- "
      "-fnew-abi -fnonnull-objects -fsquangle -fstrict-prototype -fthis-is-variable "
      "-fvtable-gc -fvtable-thunks -fxref";
  for (const std::string &s : words(obsolete)) {
    expected[s] = "switch %qs is no longer supported";
    // An option reported as no longer supported must also lead to OPTION_IGNORE. The six rows
    // listed individually above are not held to this; -mfused-madd, for instance, is an alias of
    // -ffp-contract=.
    EXPECT_EQ(row(s).alias_index, OPTION_IGNORE) << s;
  }
  // Six individual texts and 17 obsolete switches make 23. A repeated spelling, or one present in
  // both lists, would give a smaller map.
  EXPECT_EQ(expected.size(), 23u);
  std::map<std::string, std::string> actual;
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (cl_options[i].use_warning)
      actual[cl_options[i].spelling] = cl_options[i].use_warning;
  EXPECT_EQ(actual, expected);
}

TEST(OptionTable, HelpTextsOfTheDRows) {
  // A null text means that the row has no help text, as with -fintfc. It is compared through text,
  // so an empty string in the table would not be accepted in its place.
  const std::pair<const char *, const char *> help[] = {
      {"-Wcast-result", "Warn about casts that will produce a null or nil result"},
      {"-fXf=", "-fXf=<filename> Write JSON file to <filename>"},
      {"-fbounds-check=",
       "-fbounds-check,-fno-bounds-check,-fbounds-check=safe Generate code to check bounds "
       "before indexing arrays"},
      {"-fd-verbose", "Print information about D language processing to stdout"},
      {"-fd-vgc", "List all hidden GC allocations"},
      {"-fd-vtls", "List all variables going into thread local storage"},
      {"-fdebug", "Compile in debug code"},
      {"-fdebug=",
       "-fdebug,-fdebug=<level>,-fdebug=<ident> Compile in debug code, code <= level, or code "
       "identified by ident"},
      {"-fdeps", "Print information about module dependencies"},
      {"-fdeps=", "-fdeps=<filename> Write module dependencies to filename"},
      {"-fdoc", "Generate documentation"},
      {"-fdoc-dir=", "-fdoc-dir=<docdir> Write documentation file to docdir directory"},
      {"-fdoc-file=", "-fdoc-file=<filename> Write documentation file to filename"},
      {"-fdoc-inc=", "-fdoc-inc=<filename> Include a Ddoc macro file"},
      {"-femit-moduleinfo", "Generate ModuleInfo struct for output module"},
      {"-femit-templates", "Generate code for all template instantiations"},
      {"-fignore-unknown-pragmas", "Ignore unsupported pragmas"},
      {"-fin", "Generate runtime code for in() contracts"},
      {"-fintfc", nullptr},
      {"-fintfc-dir=", "-fintfc-dir=<dir> Write D interface files to directory <dir>"},
      {"-fintfc-file=", "-fintfc-file=<filename> Write D interface file to <filename>"},
      {"-finvariants", "Generate runtime code for invariant()'s"},
      {"-fmake-deps", "Print information about module makefile dependencies"},
      {"-fmake-deps=", "-fmake-deps=<file> Write makefile dependency output to the given file"},
      {"-fmake-mdeps", "Like -fmake-deps but ignore system modules"},
      {"-fmake-mdeps=", "Like -fmake-deps=<file> but ignore system modules"},
      {"-fonly=",
       "Process all modules specified on the command line, but only generate code for the "
       "module specified by the argument"},
      {"-fout", "Generate runtime code for out() contracts"},
      {"-fproperty", "Enforce property syntax"},
      {"-frelease", "Compile release version"},
      {"-funittest", "Compile in unittest code"},
      {"-fversion=",
       "-fversion=<level|ident> Compile in version code >= <level> or identified by <ident>"},
  };
  uint32_t d = language_mask("D");
  std::set<std::string> listed;
  for (const auto &[spelling, text_expected] : help) {
    const cl_option &o = row(spelling);
    EXPECT_EQ(text(o.help_text), text(text_expected)) << spelling;
    // These rows belong to D and to no other language or class. A row shared with another
    // language, such as one for D and Fortran, does not belong in this list.
    EXPECT_EQ(o.flag_bits & (LANG_ALL | class_bits), d) << spelling;
    listed.insert(spelling);
  }
  // Checks the other direction: every base row for D alone must be listed, with or without a
  // joined argument. Any other flag bit makes the comparison false. The 32 entries agree with the
  // count for D in LanguageRowsBySetOfLanguages.
  EXPECT_EQ(rows_where([&](const cl_option &o) { return (o.flag_bits & ~(ARG_JOINED)) == d; }),
            listed);
}

// The members that driver rows write, with their kind and value.
TEST(OptionTable, MembersOfDriverRows) {
  // value defaults to 0 and is spelled out only for the VAR_EQUALS rows, where it tells two
  // options apart that write the same member.
  struct member_case {
    const char *spelling;
    size_t offset;
    cl_var_type kind;
    int64_t value = 0;
  };
  // -gsplit-dwarf and -gno-split-dwarf name one member with the values 1 and 0, so they are two
  // rows for one setting. -fcompare-debug= and -fcompare-debug-second have similar names but
  // different members and kinds.
  const member_case cases[] = {
      {"--help", offsetof(kiln_options, opt_help), VAR_FLAG},
      {"--no-sysroot-suffix", offsetof(kiln_options, opt_no_sysroot_suffix), VAR_FLAG},
      {"-E", offsetof(kiln_options, opt_E), VAR_FLAG},
      {"-fcompare-debug-second", offsetof(kiln_options, opt_fcompare_debug_second), VAR_FLAG},
      {"-fcompare-debug=", offsetof(kiln_options, opt_fcompare_debug), VAR_STRING},
      {"-fwpa", offsetof(kiln_options, opt_fwpa), VAR_FLAG},
      {"-gsplit-dwarf", offsetof(kiln_options, opt_gsplit_dwarf), VAR_EQUALS, 1},
      {"-gno-split-dwarf", offsetof(kiln_options, opt_gsplit_dwarf), VAR_EQUALS, 0},
      {"-o", offsetof(kiln_options, opt_o), VAR_STRING},
      {"-pass-exit-codes", offsetof(kiln_options, opt_pass_exit_codes), VAR_FLAG},
      {"-pipe", offsetof(kiln_options, opt_pipe), VAR_FLAG},
      {"-print-file-name=", offsetof(kiln_options, opt_print_file_name), VAR_STRING},
      {"-print-multi-directory", offsetof(kiln_options, opt_print_multi_directory), VAR_FLAG},
      {"-print-multi-lib", offsetof(kiln_options, opt_print_multi_lib), VAR_FLAG},
      {"-print-multi-os-directory", offsetof(kiln_options, opt_print_multi_os_directory), VAR_FLAG},
      {"-print-multiarch", offsetof(kiln_options, opt_print_multiarch), VAR_FLAG},
      {"-print-prog-name=", offsetof(kiln_options, opt_print_prog_name), VAR_STRING},
      {"-print-search-dirs", offsetof(kiln_options, opt_print_search_dirs), VAR_FLAG},
      {"-print-sysroot", offsetof(kiln_options, opt_print_sysroot), VAR_FLAG},
      {"-print-sysroot-headers-suffix", offsetof(kiln_options, opt_print_sysroot_headers_suffix),
       VAR_FLAG},
      {"-time", offsetof(kiln_options, opt_time), VAR_FLAG},
      {"-undef", offsetof(kiln_options, opt_undef), VAR_FLAG},
      {"-v", offsetof(kiln_options, opt_v), VAR_FLAG},
      {"-wrapper", offsetof(kiln_options, opt_wrapper), VAR_STRING},
  };
  std::set<std::string> listed;
  for (const member_case &c : cases) {
    const cl_option &o = row(c.spelling);
    EXPECT_EQ(o.variable_offset, c.offset) << c.spelling;
    EXPECT_EQ(o.variable_kind, c.kind) << c.spelling;
    EXPECT_EQ(o.variable_value, c.value) << c.spelling;
    EXPECT_FALSE(o.wide_variable) << c.spelling;
    listed.insert(c.spelling);
  }
  // Makes the list complete: a base driver row that gains a member has to be added above. The rows
  // left out hold NO_VARIABLE.
  EXPECT_EQ(rows_where([](const cl_option &o) {
              return (o.flag_bits & CLASS_DRIVER) && o.variable_offset != NO_VARIABLE;
            }),
            listed);
  // Covers the whole table, not only the driver rows. NO_VARIABLE is a marker and not an offset,
  // so it has to be excluded before the comparison with the size of kiln_options.
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (cl_options[i].variable_offset != NO_VARIABLE)
      EXPECT_LT(cl_options[i].variable_offset, sizeof(kiln_options)) << cl_options[i].spelling;
}

// One descriptor as it should appear in cl_enums. width is the number of bytes that a value
// occupies, and options names all rows that share the descriptor, as -mcpu= and -mtune= do.
struct enum_case {
  unsigned index;
  const char *options;
  unsigned width;
  const char *heading;
  const char *unknown_message;
  const char *values;  // TEXT=VALUE, in table order; "!" marks the driver-only entry
};

TEST(OptionTable, EnumeratedArgumentDescriptors) {
  // The order is that of cl_enums, since enum_index on a row refers to the position. Different
  // texts may share a value, as single=1 and yes=1 do under -mfloat-gprs=, so a value cannot
  // always be turned back into a single text.
  const enum_case cases[] = {
      {0, "-fdiagnostics-show-location=", 4, nullptr, nullptr, "every-line=2 once=0"},
      {1, "-fexcess-precision=", 4, nullptr, "unknown excess precision style %qs",
       "fast=1 standard=2"},
      {2, "-ffp-contract=", 4, nullptr, "unknown floating point contraction style %qs",
       "fast=2 off=0 on=0"},
      {3, "-mfpu=", 4, nullptr, nullptr, "dp_full=4 dp_lite=2 none=0 sp_full=3 sp_lite=1"},
      {4, "-fira-algorithm=", 4, nullptr, "unknown IRA algorithm %qs", "CB=0 priority=1"},
      {5, "-fira-region=", 4, nullptr, "unknown IRA region %qs", "all=1 mixed=2 one=0"},
      {6, "-malign-", 1, "Valid arguments to -malign-:", nullptr, "natural=1 power=0"},
      {7, "-mcpu= -mtune=", 4, "Known CPUs (for use with the -mcpu= and -mtune= options):", nullptr,
       "401=0 403=1 405=2 405fp=3 440=4 440fp=5 464=6 464fp=7 476=8 476fp=9 505=10 601=11 "
       "602=12 603=13 603e=14 604=15 604e=16 620=17 630=18 740=19 7400=20 7450=21 750=22 "
       "801=23 821=24 823=25 8540=26 8548=27 860=35 970=36 G3=39 G4=40 G5=41 a2=28 cell=37 "
       "e300c2=29 e300c3=30 e500mc=31 e500mc64=32 e5500=33 e6500=34 ec603e=38 !native=-1 "
       "power3=43 power4=44 power5=45 power5+=46 power6=47 power6x=48 power7=49 power8=50 "
       "powerpc=51 powerpc64=52 rs64=53 titan=42"},
      {8, "-mfloat-gprs=", 1, "Valid arguments to -mfloat-gprs=:", nullptr,
       "double=2 no=0 single=1 yes=1"},
      {9, "-mtls-size=", 4, nullptr, nullptr, "16=16 32=32 64=64"},
      {10, "-mtraceback=", 4, nullptr, nullptr, "full=3 no=1 part=2"},
      {11, "-fstack-reuse=", 4, nullptr, "unknown Stack Reuse Level %qs",
       "all=2 named_vars=1 none=0"},
      {12, "-fvisibility=", 4, nullptr, "unrecognized visibility value %qs",
       "default=0 hidden=2 internal=3 protected=1"},
      {13, "-ftls-model=", 4, nullptr, "unknown TLS model %qs",
       "global-dynamic=2 initial-exec=4 local-dynamic=3 local-exec=5"},
  };
  // The base table's descriptors, then the colour descriptor beyond them.
  ASSERT_EQ(cl_enums_count, std::size(cases) + 1);
  // Collects every option named by a descriptor, for the check after the loop that no other base
  // row is of kind VAR_ENUM.
  std::set<std::string> enumerated;
  for (const enum_case &c : cases) {
    SCOPED_TRACE("descriptor " + std::to_string(c.index));
    const cl_enum_descriptor &e = cl_enums[c.index];
    EXPECT_EQ(e.value_size, c.width);
    EXPECT_EQ(text(e.help_text), text(c.heading));
    EXPECT_EQ(text(e.unknown_message), text(c.unknown_message));
    for (const std::string &s : words(c.options)) {
      EXPECT_EQ(row(s).variable_kind, VAR_ENUM) << s;
      EXPECT_EQ(row(s).enum_index, c.index) << s;
      EXPECT_TRUE(row(s).flag_bits & ARG_JOINED) << s;
      enumerated.insert(s);
    }
    std::vector<std::string> values = words(c.values);
    size_t n = 0;
    // The entries of a descriptor end with a null arg_text, as no count is stored with them. n is
    // declared outside the loop because the comparison after it needs the number reached.
    for (; e.values[n].arg_text; ++n) {
      // Leaves the test if the table has more entries than the list, before values is read past
      // its end. Too few entries are caught by the size comparison after the loop.
      ASSERT_LT(n, values.size());
      std::string v = values[n];
      // For "!native=-1" the mark is removed first, so that the text is native, the value is -1
      // and the flags must be ENUMARG_DRIVER_ONLY. Entries without the mark must have no flags at
      // all.
      bool driver_only = v[0] == '!';
      if (driver_only)
        v.erase(0, 1);
      // Splits at the last '=', so "power5+=46" gives the text power5+ and the value 46. stoi
      // below also accepts the minus sign of a negative value.
      std::string listed_text = v.substr(0, v.rfind('='));
      EXPECT_EQ(e.values[n].arg_text, listed_text);
      EXPECT_EQ(e.values[n].arg_value, std::stoi(v.substr(v.rfind('=') + 1))) << listed_text;
      EXPECT_EQ(e.values[n].arg_flags, driver_only ? ENUMARG_DRIVER_ONLY : 0u) << listed_text;
      // Strictly ascending byte order, which also rules out a text listed twice. Digits come
      // before capitals and capitals before small letters, hence 970, G3 and a2 in that sequence
      // for the CPUs.
      if (n > 0)
        EXPECT_LT(std::strcmp(e.values[n - 1].arg_text, e.values[n].arg_text), 0);
    }
    EXPECT_EQ(n, values.size());
  }
  // Counted again by walking to the null entry, independently of the list above: the values 0 to
  // 53 and the driver-only native make 55.
  size_t cpu_texts = 0;
  while (cl_enums[7].values[cpu_texts].arg_text)
    ++cpu_texts;
  EXPECT_EQ(cpu_texts, 55u);
  // Only base rows are compared, so -fdiagnostics-color=, which is enumerated too, does not appear
  // here and is checked in the last test.
  EXPECT_EQ(rows_where([](const cl_option &o) { return o.variable_kind == VAR_ENUM; }), enumerated);
  // An enumerated row is tied to its descriptor by enum_index and not to a member by offset, so
  // code that uses variable_offset has to deal with VAR_ENUM rows separately.
  for (const std::string &s : enumerated)
    EXPECT_EQ(row(s).variable_offset, NO_VARIABLE) << s;
}

TEST(OptionTable, EnumeratedMembersTruncateToTheirWidth) {
  unsigned char bytes[8] = {};
  const cl_enum_descriptor &narrow = cl_enums[6];  // -malign-, one byte
  // 0x1ff does not fit in one byte. Only the low eight bits, 0xff, may arrive, and the
  // neighbouring byte must stay 0, which shows that the setter writes exactly value_size bytes.
  narrow.set_value(bytes, 0x1ff);
  EXPECT_EQ(bytes[0], 0xff);
  EXPECT_EQ(bytes[1], 0);
  // Reading back gives 255 and not -1, so a one-byte value is widened without a sign.
  EXPECT_EQ(narrow.get_value(bytes), 0xff);

  int word = 0;
  const cl_enum_descriptor &wide = cl_enums[7];  // -mcpu=, four bytes
  // With four bytes a negative value has to survive the round trip, because -mcpu= uses -1 for
  // native.
  wide.set_value(&word, -1);
  EXPECT_EQ(word, -1);
  EXPECT_EQ(wide.get_value(&word), -1);
}

// The rows of completion and of colour.
TEST(OptionTable, DriverRowsBeyondTheBaseTable) {
  struct added_case {
    const char *spelling;
    style st;
  };
  const added_case cases[] = {
      {"--complete=", style::joined_optional},
      {"-fcolor-diagnostics", style::none},
      {"-fdiagnostics-color", style::none},
      {"-fdiagnostics-color=", style::joined},
  };
  for (const added_case &c : cases) {
    SCOPED_TRACE(c.spelling);
    // Ties the cases to driver_added_rows, the list that beyond_base uses to keep these rows out
    // of the base tests.
    EXPECT_TRUE(word_set(driver_added_rows).count(c.spelling));
    // The mask removes the argument bits, which style_of examines next. CLASS_DRIVER must be the
    // only class bit.
    EXPECT_EQ(row(c.spelling).flag_bits & class_bits, CLASS_DRIVER);
    EXPECT_EQ(style_of(row(c.spelling)), c.st);
  }
  // The two spellings without an argument have "no-" forms of their own.
  for (const char *s : {"-fcolor-diagnostics", "-fdiagnostics-color"})
    EXPECT_EQ(row(s).negation_next, int32_t(row_of(s))) << s;
  // This row begins with f like the two above but refuses a negative form, so the polarity can be
  // given only through its argument.
  EXPECT_TRUE(row("-fdiagnostics-color=").no_negative_form);

  const cl_option &color = row("-fdiagnostics-color=");
  EXPECT_EQ(color.variable_kind, VAR_ENUM);
  // The colour descriptor comes last, after the fourteen of the base table, so adding it left
  // their numbers as they were. The assertion precedes the use of enum_index as an index into
  // cl_enums.
  ASSERT_EQ(unsigned(color.enum_index), cl_enums_count - 1);
  const cl_enum_arg *values = cl_enums[color.enum_index].values;
  // The texts are in alphabetical order while their values are 1, 2 and 0, so the position of an
  // entry must not be taken for its value.
  EXPECT_STREQ(values[0].arg_text, "always");
  EXPECT_EQ(values[0].arg_value, 1);
  EXPECT_STREQ(values[1].arg_text, "auto");
  EXPECT_EQ(values[1].arg_value, 2);
  EXPECT_STREQ(values[2].arg_text, "never");
  EXPECT_EQ(values[2].arg_value, 0);
  // The null text closes the list after three entries, which is where a search through the values
  // stops.
  EXPECT_EQ(values[3].arg_text, nullptr);
}

}  // namespace
