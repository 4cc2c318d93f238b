// Where the letters bot steers for what it sees ahead.
#include "game/autoplay/track_view.h"

#include <gtest/gtest.h>

namespace {

TEST(SteeringGoal, Choices) {
  using game::Sighting;
  struct Case {
    const char* what;
    game::TrackView view;
    float low, high;  // the goal lies in low..high
  };
  const Case cases[] = {
      {"nothing ahead: keep the lane", {0.7f, 0.0f, {}, {}, {}}, 0.7f, 0.7f},
      {"the nearest awaited letter ahead", {0.0f, 0.0f, {{1.5f, -20.0f}, {-2.0f, -8.0f}}, {}, {}}, -2.0f, -2.0f},
      {"a letter passed is forgotten", {0.0f, 0.0f, {{-2.0f, 3.0f}, {1.0f, -12.0f}}, {}, {}}, 1.0f, 1.0f},
      {"a letter out of sight is not chased", {0.5f, 0.0f, {{-2.0f, -80.0f}}, {}, {}}, 0.5f, 0.5f},
      {"the goal stays within reach", {0.0f, 0.0f, {{3.5f, -10.0f}}, {}, {}}, 2.2f, 2.2f},
      {"a diamond well before the letter", {0.0f, 0.0f, {{2.0f, -30.0f}}, {{-1.0f, -5.0f}}, {}}, -1.0f, -1.0f},
      {"the letter before a diamond just short of it",
       {0.0f, 0.0f, {{2.0f, -10.0f}}, {{-1.0f, -6.0f}}, {}},
       2.0f,
       2.0f},
      {"an obstacle in the lane: the nearest clear side", {0.2f, 0.0f, {}, {}, {{0.0f, -8.0f, 0.7f}}}, 1.45f, 1.6f},
      {"a letter behind an obstacle is skipped",
       {0.0f, 0.0f, {{0.0f, -12.0f}, {-2.0f, -20.0f}}, {}, {{0.0f, -9.0f, 0.7f}}},
       -2.0f,
       -2.0f},
      {"an obstacle far ahead does not matter yet", {0.0f, 0.0f, {}, {}, {{0.0f, -30.0f, 0.7f}}}, 0.0f, 0.0f},
      {"an obstacle passed does not matter", {0.0f, 0.0f, {}, {}, {{0.0f, 2.0f, 0.7f}}}, 0.0f, 0.0f},
      {"an obstacle alongside holds him off until he is past it",
       {1.5f, -10.2f, {{0.0f, -14.0f}}, {}, {{0.0f, -10.0f, 0.7f, 0.5f}}},
       1.45f,
       2.2f},
  };
  for (const Case& c : cases) {
    const float goal = game::steeringGoal(c.view);
    EXPECT_GE(goal, c.low - 1e-4f) << c.what;
    EXPECT_LE(goal, c.high + 1e-4f) << c.what;
  }
}

}  // namespace
