/*
 * Turns the system time into local microseconds since year 1, and registers that clock with a
 * runtime on the first request that finds none, so later requests share it.
 */
#include "engine/core/local_clock.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "engine/core/runtime.h"

namespace engine {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kDaysToUnixEpoch = 719162;

class SystemClock final : public LocalClock {
 public:
  std::int64_t now() override {
    using namespace std::chrono;
    const std::int64_t micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    std::int64_t offset = 0;
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    // If the conversion fails, offset stays 0 and the result is UTC.
    if (localtime_r(&seconds, &local)) offset = local.tm_gmtoff;
#endif
    // At the Unix epoch with an offset of 10800 seconds this gives 62135607600 * 1000000.
    return (kDaysToUnixEpoch * 86400 + offset) * 1000000 + micros;
  }
};

}  // namespace

LocalClock& LocalClock::of(Runtime& runtime) {
  if (LocalClock* clock = runtime.find<LocalClock>()) return *clock;
  auto system = std::make_shared<SystemClock>();
  runtime.provide<LocalClock>(system);
  return *system;
}

}  // namespace engine
