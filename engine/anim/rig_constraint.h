#pragma once
// A constraint rig: while on, the body bends toward its target. Game code
// only moves the target (its local position); the renderer reads bend().
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class RigConstraint : public Cloneable<RigConstraint, Component> {
 public:
  Ref<SceneObject> target;
  // How far the bend follows the target, 0..1 (clamped when read).
  float weight = 1.0f;

  // The target's local position times the weight; zero when the rig is off
  // or its target is missing.
  Vec3 bend() const;
  float effectiveWeight() const;

  void remapRefs(const RefRemap& remap) override { remap(target); }
};

}  // namespace engine
