/*
 * Turns the target's local position into a bend, scaled by a weight that is 0 whenever there is
 * nothing to follow.
 */
#include "engine/anim/rig_constraint.h"

#include <cmath>

namespace engine {

float RigConstraint::effectiveWeight() const {
  if (!enabled() || !target) return 0.0f;
  return std::isfinite(weight) ? clamp01(weight) : 0.0f;
}

Vec3 RigConstraint::bend() const {
  const float w = effectiveWeight();
  // The zero test also keeps a missing target from being dereferenced.
  return w == 0.0f ? Vec3(0.0f) : target->localPosition() * w;
}

}  // namespace engine
