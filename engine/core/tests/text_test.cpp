#include <gtest/gtest.h>

#include "engine/core/text.h"

TEST(Text, SplitsUtf8IntoCharacters) {
  using V = std::vector<std::string>;
  EXPECT_EQ(engine::splitCharacters("ANNA"), (V{"A", "N", "N", "A"}));
  EXPECT_EQ(engine::splitCharacters("ÇİŞ"), (V{"Ç", "İ", "Ş"}));
  EXPECT_EQ(engine::splitCharacters(""), V{});
  // A stray continuation byte stays as a character of its own.
  EXPECT_EQ(engine::splitCharacters("a\x80z"), (V{"a", "\x80", "z"}));
}
