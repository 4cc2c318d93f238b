#include "engine/core/random.h"

namespace engine {

int Random::range(int low, int high) {
  if (high <= low) return low;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
  // Rejection keeps the draw uniform: drop the top slice that would bias the modulo.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(draw % span));
}

float Random::value() { return static_cast<float>(static_cast<double>(engine_()) / 4294967295.0); }

float Random::range(float low, float high) { return low + (high - low) * value(); }

}  // namespace engine
