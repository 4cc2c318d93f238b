#pragma once
// The board watcher: sits on a solid collider in the rider's hierarchy and
// crashes the rider when that collider hits an obstacle ("Engel").
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace game {

class Skate : public engine::Cloneable<Skate, engine::Behaviour> {
 public:
  void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
