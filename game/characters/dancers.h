#pragma once
// The dancers at the finish: a group of stickman students, each with a
// StickmanDance that is switched off until the rider enters the Finish
// trigger. Started, a dancer switches its animator on with its own blend
// value; touched by the rider, it is knocked away. The behaviour Finish is a
// trigger volume of its own, unrelated to the finish wall's tag "Finish".
//
// Until the rider comes near, the dancers wait outside the physics world
// (their colliders and bodies off): resting all level long at its far end,
// their parts cost Bullet a pass over them and over the pairs where they
// overlap every step, and nothing there touches them.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/characters/stickman.h"

namespace game {

class StickmanDance : public engine::Cloneable<StickmanDance, engine::Behaviour> {
 public:
  engine::Ref<engine::Animator> anim;                        // taken when started
  float BlendValue = 0.0f;                                   // the animator float "Blend" it dances with
  std::vector<engine::Ref<engine::Collider>> childcollider;  // the colliders of its hierarchy

  // The set-up, on the first frame after Finish switched it on: the animator
  // on, "Blend" set, and the body parts kinematic with their colliders off
  // while the dance poses them.
  // A dancer already knocked away stays down.
  void onFirstFrame() override;
  // The knock-away, by the rider: the parts dynamic and their colliders on
  // again (gravity as it was), each pushed along the toucher's forward.
  void onTriggerEnter(engine::Collider& other) override;
  void onCollisionEnter(const engine::Collision& collision) override;
  // A dancer touched before Finish has started it is knocked away all the same.
  bool hearsContactsWhenDisabled() const override { return true; }
  void remapRefs(const engine::RefRemap& remap) override;

  // The knock-away's impulse on each body part, along the toucher's forward.
  static constexpr float kKnockAwayImpulse = 100.0f;

 private:
  void takeParts();
  void setPartsPosed(bool posed);
  void knockAway(const engine::SceneObject& toucher);
  bool partsTaken_ = false;
  bool knockedAway_ = false;
};

class Finish : public engine::Cloneable<Finish, engine::Behaviour> {
 public:
  engine::Ref<engine::SceneObject> DanceStudent;  // its children are the dancers

  // The rider entering switches on every dancer's StickmanDance, in child order.
  void onTriggerEnter(engine::Collider& other) override;
  // On its first call, takes the dancers out of the physics world when the
  // rider ("Player", along -z) is more than kInWorldAhead from the nearest of
  // them; puts them back, resting as before, once he is that near.
  void onFrame() override;
  void remapRefs(const engine::RefRemap& remap) override {
    remap(DanceStudent);
    remap(rider_);
  }

  // As for a pedestrian.
  static constexpr float kInWorldAhead = Stickman::kInWorldAhead;

 private:
  bool riderFar();
  void setDancersInWorld(bool inWorld);
  engine::Ref<engine::SceneObject> rider_;
  enum class Dancers { Unchecked, Out, In };
  Dancers dancers_ = Dancers::Unchecked;
};

}  // namespace game
