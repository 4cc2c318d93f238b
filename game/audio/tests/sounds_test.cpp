/*
 * Checks the synthesized clips by their samples, without playing them: the effect slots for count,
 * length, loudness and distinct names, and the music for its length and quiet ends.
 */
#include "game/audio/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(Sounds, EightShortDistinctClipsWithinRange) {
  const auto clips = game::makeSlotClips();
  ASSERT_EQ(clips.size(), static_cast<std::size_t>(game::kSoundSlotCount));
  std::set<std::string> names;
  for (const auto& clip : clips) {
    ASSERT_TRUE(clip);
    SCOPED_TRACE(clip->name());
    names.insert(clip->name());
    EXPECT_GT(clip->length(), 0.03);
    EXPECT_LT(clip->length(), 1.5);
    float peak = 0.0f;
    for (float s : clip->samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);  // audible
    EXPECT_LE(peak, 1.0f);
  }
  // A set drops duplicates, so two slots sharing a name would make it smaller than the list.
  EXPECT_EQ(names.size(), clips.size());
}

TEST(Sounds, SameSamplesEveryTime) {
  const auto a = game::makeSlotClips();
  const auto b = game::makeSlotClips();
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->samples(), b[i]->samples()) << i;
  EXPECT_EQ(game::makeMenuMusic()->samples(), game::makeMenuMusic()->samples());
}

TEST(Sounds, MusicLoopsWithoutASeam) {
  const auto music = game::makeMenuMusic();
  ASSERT_TRUE(music);
  // Four bars of four beats at 0.3 s a beat make 4.8 s.
  EXPECT_NEAR(music->length(), 4 * 4 * 0.3, 1e-3);  // four bars
  const auto& s = music->samples();
  ASSERT_FALSE(s.empty());
  // Both ends near zero keep the jump from last sample to first too small to click.
  EXPECT_LT(std::abs(s.front()), 0.01f);
  EXPECT_LT(std::abs(s.back()), 0.01f);
}

}  // namespace
