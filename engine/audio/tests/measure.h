#pragma once
// Measurements on rendered or synthesized samples, for the audio tests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine::audio_test {

// Frequency from the rising zero crossings (interpolated between samples).
inline double measuredFrequency(const std::vector<float>& s, int rate, std::size_t from = 0,
                                std::size_t to = static_cast<std::size_t>(-1)) {
  to = std::min(to, s.size());
  std::vector<double> crossings;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) crossings.push_back((i - 1) + (-s[i - 1]) / (s[i] - s[i - 1]));
  }
  if (crossings.size() < 2) return 0.0;
  return (crossings.size() - 1) * static_cast<double>(rate) / (crossings.back() - crossings.front());
}

inline float peak(const std::vector<float>& s, std::size_t from = 0) {
  float p = 0.0f;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

}  // namespace engine::audio_test
