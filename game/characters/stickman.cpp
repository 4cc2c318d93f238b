/*
 * Moves a figure by animation until the player runs into him, then turns him over to physics. The
 * first frame collects the colliders, quiets the body parts and picks the animator state; after
 * that each frame brings him into the physics world once the player is near and turns him toward
 * his current path point. Kick is driven by an animation event, while waitUnseen and walkOn pause
 * and resume him from outside. The animator's enabled flag is shared state: the knock-down clears
 * it, and waitUnseen reads that as a refusal.
 */
#include "game/characters/stickman.h"

#include <utility>

#include "engine/core/log.h"
#include "game/audio/audio.h"
#include "game/characters/stickman_pose.h"

namespace game {

using engine::Collider;
using engine::RigidBody;
using engine::SceneObject;

Stickman::Stickman() { bind("Kick", &Stickman::Kick); }

void Stickman::onCreated() { instante.claim(*this); }

void Stickman::onDestroy() { instante.release(*this); }

void Stickman::remapRefs(const engine::RefRemap& remap) {
  remap(anim);
  remap(Cleaining);
  remap(Chair);
  remap(Table);
  remap(rider_);
  for (auto& point : PathPoint) remap(point);
  for (auto& collider : childcollider) remap(collider);
}

void Stickman::onFirstFrame() {
  childcollider.clear();
  for (Collider* c : object().getComponentsInChildren<Collider>()) childcollider.emplace_back(*c);
  anim.reset(object().getComponent<engine::Animator>());

  for (const auto& ref : childcollider) {
    Collider* c = ref.get();
    if (!c) continue;
    if (auto* body = c->object().getComponent<RigidBody>()) {
      c->setEnabled(false);
      body->setUseGravity(false);
    }
  }
  // The loop above has also switched off his own collider, which must come back on, or
  // onTriggerEnter would not hear the rider.
  engine::require(object().getComponent<Collider>(), "Stickman's own collider").setEnabled(true);
  engine::require(object().getComponent<RigidBody>(), "Stickman's own RigidBody").setUseGravity(false);
  rider_.reset(runtime().findWithTag("Player"));
  // This needs rider_ from the line above; without a rider the distance is 0 and he stays in the
  // world.
  if (aheadOfRider() > kInWorldAhead) setInWorld(false);

  engine::Animator& animator = *anim;
  switch (CharacterMode) {
    case mode::Walk:
      animator.setBool("Walk", true);
      break;
    case mode::Run:
      animator.setBool("Run", true);
      break;
    case mode::Push:
      animator.setBool("Push", true);
      break;
    case mode::Dance:
      animator.setBool("Dance", true);
      animator.setFloat("Blend", DanceBlendValue);
      break;
    // No bool is set here, because Kick() sets it when the animation event fires.
    case mode::Kick:
      break;
  }
  if (PathPoint.empty() && !Dance) {
    engine::debug::warning("Stickman on " + object().path() + ": no path points; it stands still");
    // Held at the start of his motion, which carries him nowhere.
    const bool walks = CharacterMode == mode::Walk || CharacterMode == mode::Run || CharacterMode == mode::Push;
    if (walks) animator.speed = 0.0f;
  }
}

float Stickman::aheadOfRider() const {
  const SceneObject* rider = rider_.get();
  // Positive while he is still in front: with the rider at z -10 and him at -60 the result is 50,
  // so he starts outside the physics world. It turns negative once the rider has passed him.
  return rider ? rider->position().z - object().position().z : 0.0f;
}

void Stickman::setInWorld(bool inWorld) {
  outOfWorld_ = !inWorld;
  // The body first, so that the capsule joins it as it comes back.
  if (auto* body = object().getComponent<RigidBody>()) body->setEnabled(inWorld);
  if (auto* capsule = object().getComponent<Collider>()) capsule->setEnabled(inWorld);
}

void Stickman::onFrame() {
  // This stands before the path check so that dancers and kickers, who leave at the next line,
  // come back into the world too.
  if (outOfWorld_ && aheadOfRider() <= kInWorldAhead) setInWorld(true);
  if (Dance || PathPoint.empty()) return;
  const engine::Vec3 point = engine::at(PathPoint, PathPointIndex, "Stickman.PathPoint").checked().position();
  if (glm::distance(object().position(), point) >= kReachedPoint) {
    // While the point stays out of reach, a turn made in frame 5 moves to previousTurn_ in frame 6
    // and is killed in frame 7, when the turn from frame 6 can take over.
    previousTurn_.kill();
    previousTurn_ = std::move(turn_);
    turn_ = engine::tween::lookAt(object(), point, kTurnSeconds);
    return;
  }
  // With three points, index 2 becomes 3 and wraps to 0. No turn is made in this frame; the next
  // one aims at the new point.
  if (++PathPointIndex >= static_cast<int>(PathPoint.size())) PathPointIndex = 0;
}

bool Stickman::waitUnseen() {
  engine::Animator* animator = anim.get();
  if (waiting_ || !hasStarted() || !enabled() || !animator || !animator->enabled()) return false;
  waiting_ = true;
  animator->setEnabled(false);
  if (auto* pose = object().getComponent<StickmanPose>()) pose->setEnabled(false);
  setEnabled(false);
  return true;
}

void Stickman::walkOn() {
  // Only a figure paused by waitUnseen resumes, so calling this on one who was knocked down while
  // walking does not switch his animator back on.
  if (!waiting_) return;
  waiting_ = false;
  setEnabled(true);
  if (engine::Animator* animator = anim.get()) animator->setEnabled(true);
  if (auto* pose = object().getComponent<StickmanPose>()) pose->setEnabled(true);
}

void Stickman::Kick() {
  // Out of sight he winds up again: a prop kicked there would press against
  // its wall, awake and costing Bullet's solver every step, until the rider
  // came.
  if (aheadOfRider() > kKickAhead) return;
  anim->setBool("Kick", true);
  engine::Ref<SceneObject>* prop = nullptr;
  switch (Objects) {
    case KickObject::Table:
      prop = &Table;
      break;
    case KickObject::Chair:
      prop = &Chair;
      break;
    case KickObject::Cleaning:
      prop = &Cleaining;
      break;
    default:
      return;
  }
  auto& force = engine::require((*prop)->getComponent<engine::ConstantForce>(), "ConstantForce of the kicked prop");
  // In the prop's own axes, as the kick was meant along the kicker's forward.
  force.relativeForce = object().forward() * kKickForce;
}

void Stickman::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  engine::require(Audio::instante, "Audio::instante").SoundPlay(SoundIndex, false);
  anim->setEnabled(false);
  const engine::Vec3 push = other.object().forward() * kKnockDownImpulse;
  for (const auto& ref : childcollider) {
    Collider* c = ref.get();
    if (!c) continue;
    c->setEnabled(true);
    c->setTrigger(false);
    if (auto* body = c->object().getComponent<RigidBody>()) {
      body->addImpulse(push);
      body->setUseGravity(true);
    }
  }
  // The loop has just made his own capsule solid and pushed his own body along with the parts.
  // Making the one a trigger and the other kinematic keeps the upright capsule from blocking the
  // fallen parts or moving by itself.
  engine::require(object().getComponent<engine::CapsuleCollider>(), "Stickman's own CapsuleCollider").setTrigger(true);
  engine::require(object().getComponent<RigidBody>(), "Stickman's own RigidBody").setKinematic(true);
}

}  // namespace game
