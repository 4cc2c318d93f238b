#pragma once
// The rider: a stickman with a bag on a skateboard that rolls down the
// corridor on his own while the joystick pulls him sideways, and that turns
// into a ragdoll when he crashes.
//
// The riding step runs only while GameEnd is false; the round start clears it.
// Steering is relative: while the finger is down the rider seeks
// LastXPos - 2.5 * h, and a release of the primary pointer (or of the
// steering keys) moves LastXPos to wherever he is, so he keeps his lane.
//
// Contacts are decided by the tag of the object that owns the collider
// touched. Past the finish line the rider rolls on by a fixed step per frame
// while the energy bar drains, then drops onto a multiplier block ("ScoreX")
// or reaches the finish wall ("Finish"), turns round and completes the level
// with that object's name.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/input/joystick.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"

namespace game {

class SkateBoard : public engine::Cloneable<SkateBoard, engine::Behaviour> {
 public:
  // The live rider: set when the engine creates it, cleared when it is
  // destroyed (if no later rider has taken its place).
  inline static engine::LiveInstance<SkateBoard> instante;

  float Speed = 0.0f;                              // world units per second
  engine::Ref<engine::SceneObject> Skateboard;     // one inactive child per board model, in shop order
  engine::Ref<engine::SceneObject> Bag;            // one inactive child per bag model, in shop order
  engine::Ref<engine::Slider> EnergyBar;           // the HUD energy slider
  float EnergyBarValue = 0.0f;                     // energy left during the finish roll
  engine::Ref<engine::Joystick> joystick;          // found on the first frame
  float LastXPos = 0.0f;                           // lateral anchor: x at the last release
  engine::Ref<engine::Animator> anim;              // the rider's own, taken on the first frame
  bool LetterCollider = true;                      // word gate armed
  bool GameEnd = true;                             // riding stopped
  engine::Ref<engine::SceneObject> Bodytarget;     // lean target; only its local position is driven
  engine::Ref<engine::SceneObject> skyboardchild;  // the visible deck of the worn board
  engine::Ref<engine::SceneObject> FinishWall;     // the first object tagged "Finish"
  int animplaycount = 0;                           // riding cycles, 0..6 between calls
  engine::Ref<engine::SceneObject> cube;           // box collider on while riding, off in the ragdoll

  SkateBoard();

  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void onCollisionEnter(const engine::Collision& collision) override;
  void remapRefs(const engine::RefRemap& remap) override;

  // Called by the riding animation once per cycle (bound as "Anim1").
  void Anim1();
  // true: the ragdoll; false: the riding body.
  void RagdollCollider(bool enable);
  // Pushes every body part forward and schedules AddforceDisable in 3 s.
  void AddforceChild();
  // Freezes the body parts still attached where they lie (bound by name).
  void AddforceDisable();
  // Detaches the worn board model and launches it forward.
  void AddforceSkateBoard();
  // The crash; does nothing while GameEnd is set.
  void GameOver();

  // For the round: the start of the ride, and the word gate disarmed once the
  // shown word is complete.
  void startRide() { GameEnd = false; }
  void disarmWordGate() { LetterCollider = false; }
  // Whether he has crossed the finish line this round (the roll, the landing
  // and what follows).
  bool finishLineCrossed() const { return finishLineCrossed_; }

 private:
  // The finish roll, one step per frame (started by name as "Energy").
  engine::Routine Energy();
  void FinishLine();
  // The end of the roll: the rider turns solid and falls onto the block
  // beneath him.
  void EnergyStop();
  void ScoreXLanding(engine::SceneObject& block);
  void FinishWallReached(engine::SceneObject& wall);
  // Turns the rider to face back along the track over 1 s, then completes the
  // level with the name of `collision`, the object that holds the multiplier.
  void TurnBack(engine::SceneObject& collision);
  // Launch, confetti, rig off and the log line, shared by both ends of the roll.
  void Celebrate(const engine::SceneObject& multiplier);

  // The rider is one body with several colliders (capsule, cube), and each
  // of them meets a trigger on its own. The rules act on the first of his
  // colliders to enter a trigger and on the last to leave it, so a word gate
  // changes the word once.
  struct Overlap {
    engine::Ref<engine::Collider> collider;
    int pairs = 0;
  };
  Overlap* overlapOf(const engine::Collider& other);
  std::vector<Overlap> overlaps_;
  // The line acts once a round. After the landing GameEnd is false again,
  // and a rider who stopped at the line swings back into it as he turns.
  bool finishLineCrossed_ = false;
  // The first multiplier of the round counts: the last step of the roll can
  // stop the rider over a block and carry him into the wall's trigger at once.
  bool multiplierDecided_ = false;
};

}  // namespace game
