// What the compiler table says about the toolchain's languages: the names
// that -x accepts and the option-table languages that have a compiler
// proper, for the built-in table and after a specs file adds a row.

#include "driver/compilers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "options/options.h"

namespace {

unsigned bit_of(const char *language) {
  for (unsigned i = 0; i < cl_lang_count; ++i)
    if (std::string(lang_names[i]) == language)
      return 1u << i;
  return 0;
}

class CompilersTest : public testing::Test {
 protected:
  void SetUp() override { compilers.reset_to_builtin(); }

  compiler_table compilers;
};

TEST_F(CompilersTest, LanguagesWithACompilerProper) {
  std::vector<std::string> names = compilers.language_names();
  EXPECT_EQ(names, (std::vector<std::string>{
                       "c", "c-header", "cpp-output", "assembler", "assembler-with-cpp",
                       "c++-header", "c++", "c++-cpp-output", "d", "lto", "objective-c",
                       "objective-c-header", "objective-c-cpp-output", "objc-cpp-output", "none"}));
  EXPECT_EQ(compilers.option_languages(),
            bit_of("C") | bit_of("C++") | bit_of("D") | bit_of("LTO") | bit_of("ObjC"));
}

TEST_F(CompilersTest, RowsOfASpecsFileCount) {
  compilers.rows.push_back({"@objective-c++", "compobjcxx %i", nullptr, 0, 0});
  compilers.rows.push_back({"@f95", "#Fortran", nullptr, 0, 0});  // a mark, no compiler
  std::vector<std::string> names = compilers.language_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "objective-c++"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "f95"), names.end());
  EXPECT_EQ(names.back(), "none");
  EXPECT_TRUE(compilers.option_languages() & bit_of("ObjC++"));
  EXPECT_FALSE(compilers.option_languages() & bit_of("Fortran"));
}

}  // namespace
