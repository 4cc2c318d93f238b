#pragma once
// The energy bar and the finish roll in numbers: one place for the HUD that
// fills the bar, the rider who drains it past the finish line, and the
// multiplier row laid out for where a rider with so many letters stops.
namespace game::finish {

// The bar's maximum, reached when every letter of the level has arrived.
inline constexpr float kEnergyMaximum = 33.0f;
// Per frame of the finish roll, not per second: the energy drained and the
// distance rolled along -z. A full bar rolls 104 steps, 35.36 units.
inline constexpr float kEnergyPerStep = 0.32f;
inline constexpr float kRollPerStep = 0.34f;

// The energy one letter adds on a level of `letters` letters (0 without any).
inline float energyStep(int letters) { return letters > 0 ? kEnergyMaximum / static_cast<float>(letters) : 0.0f; }

// The bar after `caught` letters, as the HUD fills it: one step added per
// letter, the bar showing the sum within 0 and the maximum.
inline float energyAfter(int letters, int caught) {
  const float step = energyStep(letters);
  float value = 0.0f;
  for (int i = 0; i < caught; ++i) value += step;
  return value < 0.0f ? 0.0f : (value > kEnergyMaximum ? kEnergyMaximum : value);
}

// Frames of the finish roll from the bar's energy at the line, as the rider
// drains it: a step while the bar is above 0; the step that takes the energy
// to 0 or below is the last. An empty bar rolls no step.
inline int rollSteps(float energy) {
  int steps = 0;
  for (float left = energy; left > 0.0f;) {
    left -= kEnergyPerStep;
    ++steps;
  }
  return steps;
}

}  // namespace game::finish
