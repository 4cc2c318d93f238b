#include "game/rider/skate_board.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/audio/audio.h"
#include "game/hud/ui_manager.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/followers.h"

namespace game {

namespace {

constexpr float kLeftEdge = -2.7f;
constexpr float kRightEdge = 2.3f;
constexpr float kSteerReach = -2.5f;  // a push to the right lowers x: the track runs toward -z
constexpr float kSteerRate = 10.0f;

template <class T>
T& own(const engine::SceneObject& object, const char* what) {
  return engine::require(object.getComponent<T>(), what);
}

}  // namespace

SkateBoard::SkateBoard() {
  bind("Anim1", &SkateBoard::Anim1);
  bind("AddforceDisable", &SkateBoard::AddforceDisable);
}

void SkateBoard::onCreated() { instante = this; }

void SkateBoard::onDestroy() {
  if (instante == this) instante = nullptr;
}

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

engine::SceneObject& SkateBoard::wornModel(engine::SceneObject& holder, int index, const char* what) {
  const auto count = static_cast<long long>(holder.childCount());
  if (index < 0 || index >= count) {
    engine::debug::warning(std::string("stored ") + what + " position " + std::to_string(index) +
                           " names no model of " + holder.path() + " (" + std::to_string(count) +
                           " models); wearing position 0 this launch");
    index = 0;
  }
  return holder.child(index);
}

void SkateBoard::onFirstFrame() {
  RagdollCollider(false);

  joystick.reset(runtime().findFirst<engine::Joystick>());
  anim.reset(object().getComponent<engine::Animator>());

  const PlayerPrefsData& prefs = engine::require(PlayerPrefsData::instante, "PlayerPrefsData::instante");
  engine::SceneObject& board =
      wornModel(*Skateboard, PlayerPrefsData::readInt(prefs._SkateboardIndex, 0), "skateboard");
  board.setActive(true);
  skyboardchild.reset(&board.child(0));

  FinishWall.reset(runtime().findWithTag("Finish"));

  engine::SceneObject& bag = wornModel(*Bag, PlayerPrefsData::readInt(prefs._BagIndex, 0), "bag");
  bag.setActive(true);
}

void SkateBoard::onFrame() {
  engine::SceneObject& self = object();
  if (!GameEnd) {
    const float dt = runtime().deltaTime();
    engine::Vec3 p = self.position();
    p.x = std::clamp(p.x, kLeftEdge, kRightEdge);
    self.setPosition(p);

    engine::require(UIManager::instante, "UIManager::instante").StartPanel->setActive(false);
    anim->setBool("Move", true);

    self.setPosition(self.position() + self.forward() * Speed * dt);

    const float targetX = LastXPos + joystick->horizontal() * kSteerReach;
    p = self.position();
    p.x += (targetX - p.x) * engine::clamp01(dt * kSteerRate);
    self.setPosition(p);

    engine::Quat roll;
    float rollRate;
    engine::Vec3 lean = Bodytarget->localPosition();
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
    skyboardchild->setRotation(engine::nlerp(skyboardchild->rotation(), roll, dt * rollRate));
  }

  const engine::Input* input = runtime().find<engine::Input>();
  if (input && input->primaryReleasedThisFrame()) LastXPos = self.position().x;
}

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
  own<engine::RigidBody>(object(), "rider's RigidBody").setKinematic(true);
  invoke("AddforceDisable", 3.0f);
}

void SkateBoard::AddforceDisable() {
  for (engine::RigidBody* body : object().getComponentsInChildren<engine::RigidBody>()) {
    body->setUseGravity(true);
    body->setKinematic(true);
  }
}

void SkateBoard::AddforceSkateBoard() {
  engine::SceneObject& model =
      engine::require(skyboardchild->parent(), "parent of skyboardchild (the worn skateboard model)");
  model.setParent(nullptr, true);
  auto& body = own<engine::RigidBody>(model, "skateboard model's RigidBody");
  body.setUseGravity(true);
  body.addImpulse(object().forward() * 15.0f);
  own<engine::BoxCollider>(model, "skateboard model's BoxCollider").setEnabled(true);
}

void SkateBoard::GameOver() {
  if (GameEnd) return;
  own<engine::RigidBody>(object(), "rider's RigidBody").setVelocity(engine::Vec3(0.0f));
  GameEnd = true;
  engine::require(Audio::instante, "Audio::instante").SoundPlay(3, false);
  engine::require(CameraFollow::instante, "CameraFollow::instante").Follow = false;
  engine::require(DeleteObject::instante, "DeleteObject::instante").Follow = false;
  Speed = 0.0f;

  AddforceChild();
  RagdollCollider(true);
  anim->setEnabled(false);

  Skateboard->setParent(nullptr, true);
  engine::require(UIManager::instante, "UIManager::instante").LevelFailed();
  AddforceSkateBoard();
}

}  // namespace game
