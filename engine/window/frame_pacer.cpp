#include "engine/window/frame_pacer.h"

#include <algorithm>

namespace engine {

namespace {

// Gaps longer than this between calls are pauses or stalls, not the rhythm.
constexpr double kLongestCallGap = 0.25;
constexpr double kSmoothing = 0.1;

}  // namespace

void FramePacer::setRate(int fps) {
  fps = std::max(fps, 0);
  if (fps == rate_) return;  // callers may set it every frame
  rate_ = fps;
  period_ = fps > 0 ? 1.0 / fps : 0.0;
  started_ = false;
}

bool FramePacer::due(double now) {
  if (called_) {
    const double gap = now - lastCall_;
    if (gap > 0.0 && gap < kLongestCallGap) {
      callInterval_ = callInterval_ == 0.0 ? gap : callInterval_ + (gap - callInterval_) * kSmoothing;
    }
  }
  called_ = true;
  lastCall_ = now;
  if (period_ <= 0.0) return true;
  if (!started_) {
    started_ = true;
    next_ = now + period_;
    return true;
  }
  const double early = std::min(callInterval_, period_) * 0.5;
  if (now < next_ - early) return false;
  next_ = now > next_ + period_ ? now + period_ : next_ + period_;
  return true;
}

double FramePacer::untilNext(double now) const {
  if (period_ <= 0.0 || !started_) return 0.0;
  return std::max(next_ - now, 0.0);
}

}  // namespace engine
