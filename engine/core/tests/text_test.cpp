#include "engine/core/text.h"

#include <gtest/gtest.h>

TEST(Text, SplitsUtf8IntoCharacters) {
  using V = std::vector<std::string>;
  EXPECT_EQ(engine::splitCharacters("ANNA"), (V{"A", "N", "N", "A"}));
  EXPECT_EQ(engine::splitCharacters("ÇİŞ"), (V{"Ç", "İ", "Ş"}));
  EXPECT_EQ(engine::splitCharacters(""), V{});
  // A stray continuation byte stays as a character of its own.
  EXPECT_EQ(engine::splitCharacters("a\x80z"), (V{"a", "\x80", "z"}));
}

TEST(Text, CutTextKeepsShortTextAndCutsLongTextAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const Case cases[] = {
      {"short", 5, "short"},
      {"", 0, ""},
      {"abcdef", 3, "abc... (3 more bytes)"},
      // "Ş" is two bytes: a cut inside it keeps the whole character out.
      {"aŞb", 2, "a... (3 more bytes)"},
      {"aŞb", 3, "aŞ... (1 more bytes)"},
      {"ŞŞ", 0, "... (4 more bytes)"},
      // A run of stray continuation bytes has no boundary to find: cut where it is.
      {"a\x80\x80\x80\x80\x80z", 4, "a\x80\x80\x80... (3 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::cutText(c.text, c.maxBytes), c.expected) << c.text;
}
