#include "engine/window/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The times of the frames a display of `hz` runs when it calls the pacer at
// every refresh for `seconds`, its calls off the beat by up to a millisecond
// either way (a browser calls after other work, never quite on the beat).
std::vector<double> framesOnDisplay(FramePacer& pacer, double hz, double seconds, double start = 0.0) {
  std::vector<double> frames;
  const int calls = static_cast<int>(std::lround(seconds * hz));
  for (int i = 0; i < calls; ++i) {
    const double jitter = 0.001 * std::sin(i * 2.3);
    const double now = start + i / hz + jitter;
    if (pacer.due(now)) frames.push_back(now);
  }
  return frames;
}

TEST(FramePacerTest, RunsFramesAtItsOwnRateWhateverTheDisplaysRefresh) {
  struct Case {
    double displayHz;
    int rate;
    int frames;  // in 10 s: the display's refresh where it is slower
  };
  const Case cases[] = {{60, 45, 450},  {120, 45, 450}, {144, 45, 450}, {90, 45, 450}, {60, 60, 600},
                        {120, 60, 600}, {240, 60, 600}, {120, 30, 300}, {30, 45, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayHz << " Hz display, " << c.rate << " frames a second");
    FramePacer pacer;
    pacer.setRate(c.rate);
    const std::vector<double> frames = framesOnDisplay(pacer, c.displayHz, 10.0);
    EXPECT_NEAR(static_cast<double>(frames.size()), c.frames, 1.0);
    // No frame waits for more than one refresh beyond its period, and none
    // comes sooner than a refresh after the last.
    const double refresh = 1.0 / c.displayHz;
    const double longest = std::max(1.0 / c.rate, refresh) + refresh + 0.0025;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      EXPECT_LE(frames[i] - frames[i - 1], longest) << "frame " << i;
      EXPECT_GE(frames[i] - frames[i - 1], refresh - 0.0025) << "frame " << i;
    }
  }
}

TEST(FramePacerTest, AStallMovesTheGridInsteadOfRunningFramesBackToBack) {
  FramePacer pacer;
  pacer.setRate(45);
  framesOnDisplay(pacer, 120, 2.0);
  // Half a second without a call (a hitch, a tab in the background).
  EXPECT_TRUE(pacer.due(2.5));
  EXPECT_FALSE(pacer.due(2.5 + 1.0 / 120));
  EXPECT_EQ(framesOnDisplay(pacer, 120, 1.0, 2.5 + 2.0 / 120).size(), 45u);
}

TEST(FramePacerTest, ALoopOfItsOwnSleepsUntilTheNextFrame) {
  FramePacer pacer;
  pacer.setRate(50);
  EXPECT_EQ(pacer.untilNext(1.0), 0.0);
  ASSERT_TRUE(pacer.due(1.0));
  EXPECT_NEAR(pacer.untilNext(1.005), 0.015, 1e-9);
  EXPECT_TRUE(pacer.due(1.02));
  EXPECT_NEAR(pacer.untilNext(1.02), 0.02, 1e-9);
  // A new rate, or a restart after a pause, starts a new grid at once.
  pacer.setRate(25);
  EXPECT_EQ(pacer.untilNext(1.021), 0.0);
  EXPECT_TRUE(pacer.due(1.021));
  pacer.restart();
  EXPECT_TRUE(pacer.due(1.022));
  // Rate 0: every call runs a frame.
  pacer.setRate(0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(pacer.due(2.0));
  EXPECT_EQ(pacer.untilNext(2.0), 0.0);
}

}  // namespace
}  // namespace engine
