/*
 * Checks that an overlong log line is cut with a note of how much was dropped.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace debug = engine::debug;

TEST(Log, ALineLongerThanTheLimitIsCutAndMarked) {
  debug::Capture log;
  debug::setEcho(false);
  const std::string word(10'000'000, 'A');
  debug::error("no wordPos entry 3 for letter 0 of \"" + word + "\"");
  debug::log("Metoda girdi");
  debug::setEcho(true);

  ASSERT_EQ(log.lines().size(), 2u);
  const std::string& cut = log.lines()[0].text;
  EXPECT_LE(cut.size(), debug::kMaxLineBytes + 40);
  EXPECT_EQ(cut.rfind("no wordPos entry 3 for letter 0 of \"AAAA", 0), 0u);
  // The text around the word is 36 bytes before it and one closing quote, 37 in all, so the full
  // line has 10,000,037 bytes.
  EXPECT_NE(cut.find("... (" + std::to_string(word.size() + 37 - debug::kMaxLineBytes) + " more bytes)"),
            std::string::npos)
      << cut.substr(cut.size() - 60);
  EXPECT_EQ(log.lines()[0].level, debug::Level::Error);
  EXPECT_EQ(log.lines()[1].text, "Metoda girdi");
}
