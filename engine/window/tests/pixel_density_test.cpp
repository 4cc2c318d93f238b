#include "engine/window/pixel_density.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Feeds `seconds` of frames that each take `frame` seconds against a target
// period of `period`; returns the densities it dropped to.
std::vector<float> run(PixelDensity& density, float deviceRatio, double frame, double period, double seconds) {
  std::vector<float> drops;
  for (double t = 0.0; t < seconds; t += frame) {
    if (density.frameRan(frame, period, deviceRatio)) drops.push_back(density.value(deviceRatio));
  }
  return drops;
}

TEST(PixelDensityTest, TheScreensOwnDensityAtMostTwice) {
  const PixelDensity density;
  const float cases[][2] = {{3.0f, 2.0f}, {2.625f, 2.0f}, {2.0f, 2.0f}, {1.5f, 1.5f},
                            {1.0f, 1.0f}, {0.75f, 0.75f}, {0.0f, 1.0f}};
  for (const auto& [device, expected] : cases) EXPECT_EQ(density.value(device), expected) << device;
}

TEST(PixelDensityTest, FramesOnTimeKeepItFramesRunningLateLowerItStepByStepToOnePixel) {
  PixelDensity density;
  const double period = 1.0 / 45;
  // On time, in the 16.7 / 33.3 ms rhythm of 45 frames a second on a 60 Hz display.
  for (int i = 0; i < 900; ++i) EXPECT_FALSE(density.frameRan(i % 3 == 0 ? 2.0 / 60 : 1.0 / 60, period, 3.0f));
  EXPECT_EQ(density.value(3.0f), 2.0f);
  // 20 frames a second: three quarters at each late window of two seconds.
  EXPECT_EQ(run(density, 3.0f, 1.0 / 20, period, 20.0), (std::vector<float>{1.5f, 1.125f, 1.0f}));
  EXPECT_EQ(density.value(3.0f), 1.0f);
  // Never raised again.
  run(density, 3.0f, 1.0 / 60, period, 10.0);
  EXPECT_EQ(density.value(3.0f), 1.0f);
}

TEST(PixelDensityTest, StartUpHitchesAndPausesJudgeNothing) {
  PixelDensity density;
  const double period = 1.0 / 45;
  // The first two seconds, however slow, are start-up.
  EXPECT_TRUE(run(density, 2.0f, 1.0 / 10, period, 2.0).empty());
  // Frames on time with a hitch of half a second every second.
  for (int second = 0; second < 10; ++second) {
    EXPECT_FALSE(density.frameRan(0.5, period, 2.0f));
    EXPECT_TRUE(run(density, 2.0f, period, period, 1.0).empty());
  }
  // A window cut short by a pause is dropped: late frames, a pause, frames on time.
  density.restart();
  EXPECT_TRUE(run(density, 2.0f, 2.5 * period, period, 1.2).empty());
  density.restart();
  EXPECT_TRUE(run(density, 2.0f, period, period, 1.9).empty());
  EXPECT_EQ(density.value(2.0f), 2.0f);
}

}  // namespace
}  // namespace engine
