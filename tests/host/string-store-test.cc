#include "host/string-store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Enough texts to make the store grow many times; every earlier view must
// still read its own text (AddressSanitizer catches a moved one).
TEST(StringStore, ViewsStayValidWhileTheStoreGrows) {
  host::string_store store;
  std::vector<const char *> views;
  for (int i = 0; i < 5000; ++i)
    views.push_back(i % 2 ? store.save("text " + std::to_string(i))
                          : store.concat({"piece ", std::to_string(i), ""}));
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(views[i], (i % 2 ? "text " : "piece ") + std::to_string(i));
}

TEST(StringStore, CopiesTheBytesOfItsArguments) {
  host::string_store store;
  std::string source = "abc";
  const char *saved = store.save(std::string_view(source).substr(1));
  const char *joined = store.concat({source, "-", std::string_view("x\0y", 3)});
  source = "changed";
  EXPECT_STREQ(saved, "bc");
  EXPECT_EQ(std::string(joined, 7), std::string("abc-x\0y", 7));
  EXPECT_STREQ(store.concat({}), "");
}

}  // namespace
