#include "host/string-store.h"

#include <string>
#include <utility>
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

TEST(StringStore, LongTextsAndShortOnesKeepTheirOwnBytes) {
  host::string_store store;
  std::vector<std::pair<const char *, std::string>> saved;
  for (size_t size : {10u, 20000u, 5u, 70000u, 16000u, 16384u, 3u, 100000u, 0u}) {
    std::string text(size, char('a' + saved.size()));
    saved.emplace_back(store.save(text), text);
  }
  for (const auto &[view, text] : saved)
    EXPECT_EQ(view, text);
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

// A fuzz run drops every text and the store goes on from nothing, short
// and long texts alike.
TEST(StringStore, ClearedStoreSavesAfresh) {
  host::string_store store;
  store.save("before");
  store.save(std::string(70000, 'x'));
  store.clear();
  std::string long_text(20000, 'y');
  const char *short_view = store.save("after");
  const char *long_view = store.save(long_text);
  EXPECT_STREQ(short_view, "after");
  EXPECT_EQ(long_view, long_text);
}

}  // namespace
