/*
 * Takes the rider through a round: the ride, then either a crash into a ragdoll or a finish roll
 * that ends on a multiplier. While GameEnd is false, onFrame moves, steers and leans him. Trigger
 * contacts hand pickups to the HUD, crash him or start the finish, where the Energy routine takes
 * over the movement until EnergyStop drops him or the wall ends the roll. GameEnd,
 * finishLineCrossed_ and multiplierDecided_ keep these endings from acting twice. onFirstFrame has
 * to come first, since it fills the references the other steps use.
 */
#include "game/rider/skate_board.h"

#include <algorithm>
#include <string>

#include "engine/anim/rig_constraint.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "game/audio/audio.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/worn_items.h"
#include "game/rider/finish_roll.h"
#include "game/rider/followers.h"
#include "game/rider/reach.h"
#include "game/rider/rider_hud.h"

namespace game {

namespace {

// Share of the sideways gap closed per second: a frame of 1/60 s closes a sixth of it, and one of
// 0.1 s or longer closes it whole.
constexpr float kSteerRate = 10.0f;
using finish::kEnergyPerStep;
using finish::kRollPerStep;
constexpr float kTurnBackSeconds = 1.0f;

template <class T>
T& own(const engine::SceneObject& object, const char* what) {
  return engine::require(object.getComponent<T>(), what);
}

RiderHud& hud() { return engine::require(RiderHud::current, "RiderHud::current (the HUD)"); }
Audio& soundManager() { return engine::require(Audio::instante, "Audio::instante"); }

}  // namespace

SkateBoard::SkateBoard() {
  bind("Anim1", &SkateBoard::Anim1);
  bind("AddforceDisable", &SkateBoard::AddforceDisable);
}

void SkateBoard::onCreated() {
  instante.claim(*this);
  overlaps_.clear();  // a copy starts outside every trigger
}

void SkateBoard::onDestroy() { instante.release(*this); }

// overlaps_ is left out because a copy empties it in onCreated.
void SkateBoard::remapRefs(const engine::RefRemap& remap) {
  remap(Skateboard);
  remap(Bag);
  remap(EnergyBar);
  remap(joystick);
  remap(anim);
  remap(Bodytarget);
  remap(skyboardchild);
  remap(FinishWall);
  remap(cube);
}

void SkateBoard::onFirstFrame() {
  // Starts him as the riding body: the part colliders go off, the rider's capsule and the cube
  // stay on.
  RagdollCollider(false);

  joystick.reset(runtime().findFirst<engine::Joystick>());
  anim.reset(object().getComponent<engine::Animator>());

  const PlayerPrefsData& prefs = engine::require(PlayerPrefsData::instante, "PlayerPrefsData::instante");
  engine::SceneObject& board =
      wornModel(*Skateboard, PlayerPrefsData::readInt(prefs._SkateboardIndex, 0), "skateboard");
  board.setActive(true);
  // The deck must be the model's first child; AddforceSkateBoard later finds the model again as
  // this object's parent.
  skyboardchild.reset(&board.child(0));

  FinishWall.reset(runtime().findWithTag("Finish"));

  engine::SceneObject& bag = wornModel(*Bag, PlayerPrefsData::readInt(prefs._BagIndex, 0), "bag");
  bag.setActive(true);
}

void SkateBoard::onFrame() {
  engine::SceneObject& self = object();
  if (!GameEnd) {
    const float dt = runtime().deltaTime();
    hud().hideStartPanel();
    anim->setBool("Move", true);

    // Kept within reach, carried forward, and steered toward the lane the
    // stick asks for: worked out in full, then set once, since every move
    // tells the whole body below him.
    engine::Vec3 p = self.position();
    p.x = std::clamp(p.x, reach::kMinX, reach::kMaxX);
    p += self.forward() * Speed * dt;
    // With an anchor of 0.5 and the stick at 1 the target is -2.0; one frame of 1/60 s then moves
    // him from 0.5 to about 0.08.
    const float targetX = LastXPos - joystick->horizontal() * reach::kStick;
    p.x += (targetX - p.x) * engine::clamp01(dt * kSteerRate);
    self.setPosition(p);

    engine::Quat roll;
    float rollRate;
    engine::Vec3 lean = Bodytarget->localPosition();
    // Anim1 counts the cycles: he leans with the stick at counts 3 to 6, and at 0 to 2 the lean
    // and the roll ease back to neutral.
    if (animplaycount > 2) {
      const float h = joystick->horizontal();
      lean.x = engine::lerp(lean.x, 0.3f * h, engine::clamp01(dt * 7.0f));
      roll = engine::fromEulerDegrees(engine::Vec3(0.0f, 0.0f, 15.0f * h));
      rollRate = 20.0f;
    } else {
      lean = engine::lerp(lean, engine::Vec3(0.0f), engine::clamp01(dt * 8.0f));
      roll = engine::identityRotation();
      rollRate = 15.0f;
    }
    Bodytarget->setLocalPosition(lean);
    // The roll tilts the board about the corridor's axis from under his
    // feet: on top of his heading, so that a rider facing down the track
    // (turned half round) keeps the board along it from the first frame.
    roll = roll * self.rotation();
    skyboardchild->setRotation(engine::nlerp(skyboardchild->rotation(), roll, dt * rollRate));
  }

  // Letting go of the steering keys is the keyboard's lift of a finger: he
  // keeps the lane he is in.
  const engine::Input* input = runtime().find<engine::Input>();
  const bool keysLetGo = joystick && joystick->keysReleasedThisFrame();
  // Outside the GameEnd check, so a release before the start or during the roll moves the anchor
  // too.
  if ((input && input->primaryReleasedThisFrame()) || keysLetGo) LastXPos = self.position().x;
}

// Repeats every seven calls: "SkyBoard" is false on the first two and true on the other five. The
// seventh sets it true and then resets the count to 0, so onFrame ends the lean one cycle before
// the flag drops. Once GameEnd is set the flag is held false and the count stands still.
void SkateBoard::Anim1() {
  if (GameEnd) {
    anim->setBool("SkyBoard", false);
    return;
  }
  ++animplaycount;
  anim->setBool("SkyBoard", animplaycount > 2);
  if (animplaycount > 6) animplaycount = 0;
}

void SkateBoard::RagdollCollider(bool enable) {
  for (engine::Collider* collider : object().getComponentsInChildren<engine::Collider>()) {
    collider->setEnabled(enable);
    if (auto* body = collider->object().getComponent<engine::RigidBody>()) body->setUseGravity(enable);
  }
  // These come after the loop because the riding colliders need the opposite state, and the loop
  // has already switched the colliders below the rider, the cube's among them.
  own<engine::CapsuleCollider>(object(), "rider's CapsuleCollider").setEnabled(!enable);
  own<engine::RigidBody>(object(), "rider's RigidBody").setUseGravity(enable);
  own<engine::BoxCollider>(*cube, "cube's BoxCollider").setEnabled(!enable);
}

void SkateBoard::AddforceChild() {
  const engine::Vec3 push = object().forward() * 10.0f;
  for (engine::RigidBody* body : object().getComponentsInChildren<engine::RigidBody>()) {
    body->setUseGravity(true);
    body->addImpulse(push);
  }
  // The rider's own body is pinned so that the root stays at the crash while the parts fly off.
  own<engine::RigidBody>(object(), "rider's RigidBody").setKinematic(true);
  invoke("AddforceDisable", 3.0f);
}

void SkateBoard::AddforceDisable() {
  for (engine::RigidBody* body : object().getComponentsInChildren<engine::RigidBody>()) {
    body->setUseGravity(true);
    body->setKinematic(true);
  }
}

// Safe to repeat in one round: the deck stays a child of the model after the model is detached, so
// a second call finds the same board. A landing does this, with one launch from EnergyStop and
// another from Celebrate, and the impulses add up.
void SkateBoard::AddforceSkateBoard() {
  engine::SceneObject& model =
      engine::require(skyboardchild->parent(), "parent of skyboardchild (the worn skateboard model)");
  model.setParent(nullptr, true);
  auto& body = own<engine::RigidBody>(model, "skateboard model's RigidBody");
  body.setUseGravity(true);
  body.addImpulse(object().forward() * 15.0f);
  own<engine::BoxCollider>(model, "skateboard model's BoxCollider").setEnabled(true);
  // The board leaves from under his feet: were it solid to him, the stop at
  // the end of the finish roll could leave him standing on it, off the block.
  engine::PhysicsWorld::of(runtime()).ignoreCollision(own<engine::RigidBody>(object(), "rider's RigidBody"), body);
}

void SkateBoard::GameOver() {
  if (GameEnd) return;
  own<engine::RigidBody>(object(), "rider's RigidBody").setVelocity(engine::Vec3(0.0f));
  // Set before the rest, so that further obstacle contacts return at the check above.
  GameEnd = true;
  soundManager().SoundPlay(sound::kCrash, false);
  engine::require(CameraFollow::instante, "CameraFollow::instante").stopFollowing();
  engine::require(DeleteObject::instante, "DeleteObject::instante").Follow = false;
  Speed = 0.0f;

  // Runs while the board still hangs below the rider, so the board's body gets this push as well
  // as the one from AddforceSkateBoard.
  AddforceChild();
  RagdollCollider(true);
  // A running animator would keep posing the bones over the physics.
  anim->setEnabled(false);

  // Detached from the rider, the boards are out of reach of AddforceDisable three seconds later.
  Skateboard->setParent(nullptr, true);
  hud().LevelFailed();
  AddforceSkateBoard();
}

}  // namespace game

namespace game {

// The pointer returned leads into overlaps_ and is valid until the next insertion or removal
// there.
SkateBoard::Overlap* SkateBoard::overlapOf(const engine::Collider& other) {
  // A collider that left the world (disabled, deactivated, destroyed) ended
  // its pairs without an exit: forget it, so it counts afresh if it returns.
  overlaps_.erase(std::remove_if(overlaps_.begin(), overlaps_.end(),
                                 [](const Overlap& o) {
                                   const engine::Collider* c = o.collider.get();
                                   return !c || !c->enabled() || !c->object().activeInHierarchy();
                                 }),
                  overlaps_.end());
  for (Overlap& o : overlaps_) {
    if (o.collider.get() == &other) return &o;
  }
  return nullptr;
}

void SkateBoard::onTriggerEnter(engine::Collider& other) {
  // The capsule enters a gate first: the entry is stored with 1 pair and the rules run. The cube
  // follows: 2 pairs, nothing more happens. On the way out the count falls to 1, then to 0, and
  // that last exit re-arms the gate.
  if (Overlap* inside = overlapOf(other)) {
    ++inside->pairs;
    return;
  }
  overlaps_.push_back({engine::Ref<engine::Collider>(other), 1});

  engine::SceneObject& touched = other.object();
  engine::SceneObject& self = object();
  if (touched.compareTag("Box")) {
    // The HUD gets the cube while it is still active; it is switched off afterwards.
    hud().LetterSpawn(touched, self);
    soundManager().SoundPlay(sound::kLetter, true);
    touched.setActive(false);
  } else if (touched.compareTag("Boy")) {
    soundManager().SoundPlay(sound::kBoy, false);
  } else if (touched.compareTag("Diamond")) {
    touched.setActive(false);
    soundManager().SoundPlay(sound::kDiamond, true);
    hud().DiamondImgSpawn(self);
  } else if (touched.compareTag("Key")) {
    touched.setActive(false);
    soundManager().SoundPlay(sound::kKey, false);
    hud().KeyImgSpawn(self);
  } else if (touched.compareTag("ChangeWord") && LetterCollider) {
    hud().ChangeWord();
    soundManager().audioSource->setPitch(1.0f);
  } else if (touched.compareTag("FinishLine") && !GameEnd && !finishLineCrossed_) {
    FinishLine();
  } else if (touched.compareTag("Finish")) {
    FinishWallReached(touched);
  } else if (touched.compareTag("Engel")) {
    GameOver();
  }
}

void SkateBoard::onTriggerExit(engine::Collider& other) {
  if (Overlap* inside = overlapOf(other)) {
    if (--inside->pairs > 0) return;
    overlaps_.erase(overlaps_.begin() + (inside - overlaps_.data()));
  }
  // Re-arming waits for the exit, so a gate entered while disarmed is passed without changing the
  // word.
  if (other.object().compareTag("ChangeWord") && !LetterCollider) LetterCollider = true;
}

void SkateBoard::onCollisionEnter(const engine::Collision& collision) {
  // Blocks count just while GameEnd is set, as it is from the finish line on; touching one during
  // the ride does nothing.
  if (collision.object && collision.object->compareTag("ScoreX") && GameEnd) ScoreXLanding(*collision.object);
}

void SkateBoard::FinishLine() {
  finishLineCrossed_ = true;
  anim->setBool("Finish", true);
  soundManager().SoundPlay(sound::kFinishLine, false);
  // The roll counts down in this copy and writes it back to the slider at each step.
  EnergyBarValue = EnergyBar->value();
  GameEnd = true;
  // With GameEnd set, onFrame no longer eases the lean and the roll, so both are levelled here at
  // once.
  Bodytarget->setLocalPosition(engine::Vec3(0.0f));
  skyboardchild->setRotation(engine::identityRotation());
  engine::Camera& camera = engine::require(engine::Camera::main(runtime()), "main camera");
  own<engine::AudioSource>(camera.object(), "main camera's AudioSource").setEnabled(false);
  startRoutine(Energy(), "Energy");
}

engine::Routine SkateBoard::Energy() {
  // An empty bar at the line would end the roll before its first step and
  // leave the rider standing there for good: he stops at once instead and
  // drops onto the first block, which lies beneath the line.
  if (!(EnergyBar->value() > 0.0f)) {
    EnergyStop();
    co_return;
  }
  // Tests the slider and not EnergyBarValue, because FinishWallReached ends the roll by setting
  // the slider to 0; EnergyStop is then not called from here.
  while (EnergyBar->value() > 0.0f) {
    EnergyBarValue -= kEnergyPerStep;
    EnergyBar->setValue(EnergyBarValue);
    object().setPosition(object().position() + engine::Vec3(0.0f, 0.0f, -kRollPerStep));
    // From an energy of 1.0 the values are 0.68, 0.36, 0.04 and -0.28: four steps, 1.36 units, and
    // the stop comes on the fourth.
    if (EnergyBarValue <= 0.0f) EnergyStop();
    co_await engine::nextFrame();
  }
}

void SkateBoard::EnergyStop() {
  engine::debug::log("durdu");
  auto& capsule = own<engine::CapsuleCollider>(object(), "rider's CapsuleCollider");
  capsule.setEnabled(true);
  // Blocks are recognised in onCollisionEnter, which a trigger does not raise, so he has to be
  // solid to land.
  capsule.setTrigger(false);
  own<engine::RigidBody>(object(), "rider's RigidBody").setUseGravity(true);
  AddforceSkateBoard();
  Speed = 0.0f;
  GameEnd = true;
}

void SkateBoard::Celebrate(const engine::SceneObject& multiplier) {
  anim->setBool("Win", true);
  AddforceSkateBoard();
  engine::require(CameraFollow::instante, "CameraFollow::instante").Confetti->play();
  own<engine::RigConstraint>(object(), "rider's RigConstraint").setEnabled(false);
  engine::debug::log("scoreX  " + multiplier.name());
}

void SkateBoard::ScoreXLanding(engine::SceneObject& block) {
  if (multiplierDecided_) return;
  multiplierDecided_ = true;
  // The riding step runs again from here; Speed at 0 keeps it from carrying him forward.
  GameEnd = false;
  // Kinematic, he stays on the block although his collider goes off on the next line, which would
  // otherwise let him fall through.
  own<engine::RigidBody>(object(), "rider's RigidBody").setKinematic(true);
  own<engine::Collider>(object(), "rider's Collider").setEnabled(false);
  FinishWall->setActive(false);
  Celebrate(block);
  Speed = 0.0f;
  engine::require(DeleteObject::instante, "DeleteObject::instante").Follow = false;
  TurnBack(block);
}

// Reached with energy left, the wall takes the place of EnergyStop: he stays a weightless trigger,
// and GameEnd stays set, so the riding step does not resume as it does after a landing.
void SkateBoard::FinishWallReached(engine::SceneObject& wall) {
  if (multiplierDecided_) return;
  multiplierDecided_ = true;
  FinishWall->setActive(false);
  Celebrate(wall);
  Speed = 0.0f;
  GameEnd = true;
  engine::require(DeleteObject::instante, "DeleteObject::instante").Follow = false;
  EnergyBar->setValue(0.0f);
  TurnBack(wall);
}

void SkateBoard::TurnBack(engine::SceneObject& collision) {
  // The name is copied into the callback, so completing the level a second later does not depend
  // on the block or wall still existing.
  engine::tween::rotate(object(), engine::identityRotation(), kTurnBackSeconds)
      .onComplete(*this, [name = collision.name()] { hud().LevelComplete(name); });
}

}  // namespace game
