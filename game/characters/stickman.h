#pragma once
// A pedestrian of the corridor: a stickman student who walks, runs or pushes
// along a loop of path points, dances in place, or kicks a piece of furniture
// out of the way. The animator's walking states carry him forward (root
// motion); the path step only turns him toward the point he walks to. The
// rider ("Player") running into him knocks him down as a ragdoll.
//
// Far ahead of the rider a pedestrian waits outside the physics world (his
// capsule and rigid body switched off) and walks on by his animation alone:
// nothing out there touches him, and a level's pedestrians then cost the
// physics step only near the rider. A kicker waits out there too, and kicks
// only once the rider is near enough to see it; his prop stays in the world,
// asleep on its floor, so that the kick sets it off from the same rest
// wherever he is. Further still, beyond the fog, he may wait altogether (see
// waitUnseen).
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/audio/sound_slots.h"
#include "game/progress/walks_path.h"

namespace game {

// What a pedestrian does; the values are the ones scenes store.
enum class mode { Walk = 0, Run = 1, Kick = 2, Push = 3, Dance = 4 };
// Which prop a kick pushes.
enum class KickObject { Table = 0, Chair = 1, Cleaning = 2 };

class Stickman : public engine::Cloneable<Stickman, engine::Behaviour>, public WalksPath {
 public:
  // The last pedestrian created; nothing reads it.
  inline static engine::LiveInstance<Stickman> instante;

  engine::Ref<engine::Animator> anim;  // its own, taken on the first frame
  mode CharacterMode = mode::Walk;
  KickObject Objects = KickObject::Table;
  engine::Ref<engine::SceneObject> Cleaining;  // the cleaning trolley ("Cleaning", misspelt)
  engine::Ref<engine::SceneObject> Chair;
  engine::Ref<engine::SceneObject> Table;
  std::vector<engine::Ref<engine::SceneObject>> PathPoint;   // walking order; a loop
  int PathPointIndex = 0;                                    // the point walked to
  bool Dance = false;                                        // set: the path is not followed
  float DanceBlendValue = 0.0f;                              // "Blend" of the dance in Dance mode
  int SoundIndex = sound::kPedestrian;                       // played when the rider hits him
  std::vector<engine::Ref<engine::Collider>> childcollider;  // his own and his body parts'

  Stickman();

  void onCreated() override;
  void onDestroy() override;
  // Body parts limp and unhurt until the knock-down; the mode's animator bool.
  void onFirstFrame() override;
  // The path step: turn toward the current point, or take the next one.
  void onFrame() override;
  // The knock-down, by the rider.
  void onTriggerEnter(engine::Collider& other) override;
  void remapRefs(const engine::RefRemap& remap) override;
  void takePath(std::vector<engine::Ref<engine::SceneObject>> points) override { PathPoint = std::move(points); }

  // Far beyond what the main camera shows he can wait where he stands (the
  // track ahead of the rider asks it): his path step, animator and pose
  // switched off, so that he costs nothing until walkOn() sets him going
  // again from the same step of his walk. Only one who has started and is
  // not knocked down waits; false for any other.
  bool waitUnseen();
  void walkOn();

  // Called by the kick animation's event (bound as "Kick"): sets the animator
  // bool "Kick" and pushes the chosen prop for good; further than kKickAhead
  // ahead of the rider it does nothing, and the wind-up goes round again.
  void Kick();

  // Within this distance of its point a pedestrian takes the next one.
  static constexpr float kReachedPoint = 1.0f;
  // A turn toward the point takes this long; a new one starts every frame.
  static constexpr float kTurnSeconds = 0.5f;
  // The kick's constant force on the prop, along the kicker's forward.
  static constexpr float kKickForce = 100.0f;
  // The knock-down's impulse on each body part, along the rider's forward.
  static constexpr float kKnockDownImpulse = 10.0f;
  // Further than this ahead of the rider (along -z) he is outside the
  // physics world; he comes in once the rider is this near, and stays.
  static constexpr float kInWorldAhead = 40.0f;
  // A kicker kicks only once the rider is this near: as far as the main
  // camera shows a pedestrian (StickmanPose::sightDistance).
  static constexpr float kKickAhead = 120.0f;

 private:
  // The turns made in the last two frames. A turn first moves in the frame
  // after its making, and turns are applied in the order they were made, so
  // the rotation is always the one of the newest turn made before this frame:
  // the older ones are killed, which changes nothing but their cost.
  engine::tween::Tween turn_, previousTurn_;

  // How far behind him (along +z) the rider is; 0 without a rider.
  float aheadOfRider() const;
  // Switches his own capsule and rigid body off or on.
  void setInWorld(bool inWorld);
  engine::Ref<engine::SceneObject> rider_;
  bool outOfWorld_ = false;
  bool waiting_ = false;
};

}  // namespace game
