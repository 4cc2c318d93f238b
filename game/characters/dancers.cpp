/*
 * Switches a group of dancers on when the player enters a trigger, and drops each as a ragdoll
 * when he touches it. Finish measures the player's distance frame by frame, keeping the group's
 * bodies and colliders off while he is far, and its trigger enables the StickmanDance on each
 * child. The dancer's first frame then hands the parts to the animator, and knockAway hands them
 * back to physics. A touch may precede that frame, so both paths collect the parts on demand,
 * guarded by partsTaken_.
 */
#include "game/characters/dancers.h"

#include <algorithm>

#include "game/audio/audio.h"

namespace game {

using engine::Collider;

void StickmanDance::remapRefs(const engine::RefRemap& remap) {
  remap(anim);
  for (auto& collider : childcollider) remap(collider);
}

void StickmanDance::takeParts() {
  partsTaken_ = true;
  childcollider.clear();
  for (Collider* c : object().getComponentsInChildren<Collider>()) childcollider.emplace_back(*c);
  anim.reset(object().getComponent<engine::Animator>());
}

void StickmanDance::onFirstFrame() {
  if (!partsTaken_) takeParts();
  // A dancer touched before his start already has his animator off and his parts dynamic; going on
  // would pose him again.
  if (knockedAway_) return;
  anim->setEnabled(true);
  anim->setFloat("Blend", BlendValue);
  // The dance poses the parts every frame: meanwhile they are neither
  // simulated nor met (Bullet would drop them, push them apart where they
  // overlap and test them against the floor every step); the reach trigger
  // on the dancer's own object hears the rider.
  setPartsPosed(true);
}

void StickmanDance::setPartsPosed(bool posed) {
  for (const auto& ref : childcollider) {
    Collider* c = ref.get();
    if (!c) continue;
    auto* body = c->object().getComponent<engine::RigidBody>();
    if (!body) continue;
    c->setEnabled(!posed);
    body->setKinematic(posed);
  }
}

void StickmanDance::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("Player")) knockAway(other.object());
}

void StickmanDance::onCollisionEnter(const engine::Collision& collision) {
  if (collision.object && collision.object->compareTag("Player")) knockAway(*collision.object);
}

void StickmanDance::knockAway(const engine::SceneObject& toucher) {
  if (!partsTaken_) takeParts();
  knockedAway_ = true;
  engine::require(Audio::instante, "Audio::instante").SoundPlay(sound::kDancer, false);
  // The parts must be dynamic before the loop below, since an impulse does not move a kinematic
  // body.
  anim->setEnabled(false);
  setPartsPosed(false);
  const engine::Vec3 push = toucher.forward() * kKnockAwayImpulse;
  for (const auto& ref : childcollider) {
    Collider* c = ref.get();
    if (!c) continue;
    if (auto* body = c->object().getComponent<engine::RigidBody>()) body->addImpulse(push);
  }
}

void Finish::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  engine::SceneObject& group = *DanceStudent;
  for (std::size_t i = 0; i < group.childCount(); ++i) {
    engine::SceneObject& dancer = group.child(static_cast<long long>(i));
    engine::require(dancer.getComponent<StickmanDance>(), "StickmanDance on " + dancer.path()).setEnabled(true);
  }
}

bool Finish::riderFar() {
  if (!rider_) rider_.reset(runtime().findWithTag("Player"));
  const engine::SceneObject* rider = rider_.get();
  engine::SceneObject* group = DanceStudent.get();
  // Without a rider or dancers this counts as near, so onFrame settles on In, which is final.
  if (!rider || !group || group->childCount() == 0) return false;
  const engine::ObjectList& dancers = group->children();
  // The rider travels toward -z, so the dancer he meets first has the largest z. With dancers at
  // -100 and -95 and the rider at 0, the gap is 95, above the limit of 40; at -55 it is exactly 40
  // and no longer far.
  float nearest = dancers.front()->position().z;
  for (const engine::ObjectPtr& dancer : dancers) nearest = std::max(nearest, dancer->position().z);
  return rider->position().z - nearest > kInWorldAhead;
}

void Finish::onFrame() {
  if (dancers_ == Dancers::In) return;
  const bool far = riderFar();
  if (dancers_ == Dancers::Unchecked) {
    dancers_ = far ? Dancers::Out : Dancers::In;
    if (far) setDancersInWorld(false);
  } else if (!far) {
    dancers_ = Dancers::In;
    setDancersInWorld(true);
  }
}

void Finish::setDancersInWorld(bool inWorld) {
  engine::SceneObject& group = *DanceStudent;
  // Bodies before colliders, so that each collider joins its body; back in,
  // the parts rest as they did.
  for (engine::RigidBody* body : group.getComponentsInChildren<engine::RigidBody>()) {
    if (inWorld) body->sleep();
    body->setEnabled(inWorld);
  }
  for (Collider* c : group.getComponentsInChildren<Collider>()) c->setEnabled(inWorld);
}

}  // namespace game
