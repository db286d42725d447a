#include "host/file-identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch-dir.h"

namespace {

// Whether `a` and `b` name the same file (or the same future file).
bool same_file(const char *a, const char *b) {
  return host::identify_file(a) == host::identify_file(b);
}

// Runs the test inside a scratch directory, so that relative names work.
class FileIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    dir_.write("ok.c", "int x;\n");
    dir_.write("other.c", "int y;\n");
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_), 0);
    std::free(previous_);
  }
  ScratchDir dir_;
  char *previous_ = nullptr;
};

TEST_F(FileIdentityTest, SpellingsOfOneExistingFileAreTheSame) {
  ASSERT_EQ(symlink("ok.c", "soft.c"), 0);
  ASSERT_EQ(link("ok.c", "hard.c"), 0);
  for (const std::string &spelling : std::vector<std::string>{
           "ok.c", "./ok.c", ".//ok.c", "sub/../ok.c", "soft.c", "hard.c", dir_.file("ok.c")})
    EXPECT_TRUE(same_file("ok.c", spelling.c_str())) << spelling;
  EXPECT_FALSE(same_file("ok.c", "other.c"));
  EXPECT_FALSE(same_file("ok.c", "missing.c"));
}

TEST_F(FileIdentityTest, SpellingsOfOneMissingFileAreTheSame) {
  ASSERT_EQ(symlink("sub", "link"), 0);
  for (const std::string &spelling :
       std::vector<std::string>{"./new.o", "sub/../new.o", dir_.file("new.o")})
    EXPECT_TRUE(same_file("new.o", spelling.c_str())) << spelling;
  // Through a link to a directory (also through a link to that link, and a
  // link whose target climbs out), and below directories that do not exist.
  ASSERT_EQ(symlink("link", "chain"), 0);
  ASSERT_EQ(symlink("../sub", "sub/up"), 0);
  EXPECT_TRUE(same_file("sub/new.o", "link/new.o"));
  EXPECT_TRUE(same_file("sub/new.o", "chain/new.o"));
  EXPECT_TRUE(same_file("sub/new.o", "sub/up/up/new.o"));
  EXPECT_TRUE(same_file("no/dir/x.o", "no/./other/../dir//x.o"));
  EXPECT_FALSE(same_file("new.o", "sub/new.o"));
}

TEST_F(FileIdentityTest, NormalizedRealPathIsAbsolute) {
  std::string real = host::normalized_real_path(".");
  EXPECT_EQ(host::normalized_real_path("sub/../missing/./x"), real + "/missing/x");
  EXPECT_EQ(host::normalized_real_path("missing/.."), real);
  EXPECT_EQ(host::normalized_real_path("/"), "/");
  EXPECT_EQ(host::normalized_real_path("/.."), "/");
}

}  // namespace
