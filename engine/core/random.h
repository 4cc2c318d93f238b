#pragma once
// One seeded random source. The draws are computed here from the raw
// mt19937 output, not through <random>'s distributions, whose results differ
// between standard libraries: the same seed gives the same draws natively and
// in the browser build.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}

  void seed(std::uint32_t seed) { engine_.seed(seed); }

  // Whole number in [low, high): the lower bound included, the upper excluded.
  // An empty range gives `low`.
  int range(int low, int high);
  // Real number in [low, high]: both bounds included.
  float range(float low, float high);
  // Real number in [0, 1].
  float value();

 private:
  std::mt19937 engine_;
};

}  // namespace engine
