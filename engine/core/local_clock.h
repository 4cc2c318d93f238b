#pragma once
// The local date-time: the wall clock in the local time zone, for game code
// that measures real time between two moments (the game's own clock, the
// runtime's time, runs at the fixed frame time in headless runs instead).
//
// A runtime service: LocalClock::of(runtime) is the one provided, else the
// system's. Tests provide a ManualClock and set it.
#include <cstdint>

namespace engine {

class Runtime;

class LocalClock {
 public:
  // Microseconds since midnight of 1 January of year 1 (the zero date-time),
  // in the proleptic Gregorian calendar.
  virtual std::int64_t now() = 0;
  virtual ~LocalClock() = default;

  static LocalClock& of(Runtime& runtime);
};

class ManualClock final : public LocalClock {
 public:
  explicit ManualClock(std::int64_t start = 0) : now_(start) {}
  std::int64_t now() override { return now_; }
  void set(std::int64_t microseconds) { now_ = microseconds; }
  void advance(double seconds) { now_ += static_cast<std::int64_t>(seconds * 1e6); }

 private:
  std::int64_t now_;
};

}  // namespace engine
