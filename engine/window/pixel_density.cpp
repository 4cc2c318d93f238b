/*
 * Sums the real and the target time of frames until a window of them is full, then lowers the
 * limit that value() applies when that window ran late.
 */
#include "engine/window/pixel_density.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kWindowSeconds = 2.0;
constexpr double kLongestFrame = 0.25;
// Frames may take this much longer than their periods before a window is late.
constexpr double kLateBy = 7.0 / 6.0;
constexpr float kStep = 0.75f;

float lowest(float deviceRatio) { return std::min(1.0f, deviceRatio); }

}  // namespace

float PixelDensity::value(float deviceRatio) const {
  // Written as a negation so that NaN falls back to 1 as well.
  if (!(deviceRatio > 0.0f)) deviceRatio = 1.0f;
  return std::max(std::min(deviceRatio, limit_), lowest(deviceRatio));
}

bool PixelDensity::frameRan(double seconds, double period, float deviceRatio) {
  if (!(seconds > 0.0) || seconds > kLongestFrame || !(period > 0.0)) return false;
  elapsed_ += seconds;
  expected_ += period;
  if (elapsed_ < kWindowSeconds) return false;
  const bool late = windows_ > 0 && elapsed_ > expected_ * kLateBy;
  ++windows_;
  elapsed_ = expected_ = 0.0;
  const float now = value(deviceRatio);
  if (!late || now <= lowest(deviceRatio)) return false;
  // From 1.125 on a dense screen, the step gives about 0.84, which the floor lifts to 1.
  limit_ = std::max(now * kStep, lowest(deviceRatio));
  return true;
}

void PixelDensity::restart() { elapsed_ = expected_ = 0.0; }

}  // namespace engine
