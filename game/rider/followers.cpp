/*
 * Carries the camera and the cleaner volume along with the rider, spins props and switches on
 * forces. Both followers measure their offset from the first "Player" object once, on the first
 * frame, and add it to his position in onAfterMovement until Follow is cleared. SkateBoard reaches
 * them through their `instante`: a crash stops both, a finish stops just the cleaner.
 */
#include "game/rider/followers.h"

#include "engine/audio/source.h"

namespace game {

namespace {

engine::SceneObject& firstPlayer(const engine::Runtime& runtime) {
  return engine::require(runtime.findWithTag("Player"), "object tagged \"Player\"");
}

}  // namespace

CameraFollow::CameraFollow() { bind("SoundStop", &CameraFollow::SoundStop); }

void CameraFollow::onCreated() { instante.claim(*this); }

void CameraFollow::onDestroy() { instante.release(*this); }

void CameraFollow::remapRefs(const engine::RefRemap& remap) {
  remap(Character);
  remap(Confetti);
}

void CameraFollow::onFirstFrame() {
  Character.reset(&firstPlayer(runtime()));
  offset = object().position() - Character->position();
  Confetti.reset(object().child(0).getComponent<engine::ParticleEffect>());
}

// The offset is in world axes and the follower's rotation is left alone. With the rider at z 0 and
// the camera at z 6 on the first frame, a rider at z -12 puts the camera at z -6.
void CameraFollow::onAfterMovement() {
  if (!Follow) return;
  vectorDif = Character->position() + offset;
  object().setPosition(vectorDif);
}

void CameraFollow::SoundStop() {
  auto& music = engine::require(object().getComponent<engine::AudioSource>(), "camera's AudioSource");
  music.setEnabled(!music.enabled());
}

void DeleteObject::onCreated() { instante.claim(*this); }

void DeleteObject::onDestroy() { instante.release(*this); }

void DeleteObject::onFirstFrame() {
  Character.reset(&firstPlayer(runtime()));
  offset = object().position() - Character->position();
}

void DeleteObject::onAfterMovement() {
  if (!Follow) return;
  vectorDif = Character->position() + offset;
  object().setPosition(vectorDif);
}

void DeleteObject::onTriggerExit(engine::Collider& other) { other.object().setActive(false); }

void WheelRotate::onCreated() { instante.claim(*this); }

void WheelRotate::onDestroy() { instante.release(*this); }

void WheelRotate::onFrame() {
  if (RotateSpeed != spinSpeed_) {
    spinSpeed_ = RotateSpeed;
    spin_ = engine::portable::angleAxis(glm::radians(RotateSpeed), engine::Vec3(0.0f, 1.0f, 0.0f));
  }
  // Multiplying on the right turns about the object's own axis.
  object().setLocalRotation(object().localRotation() * spin_);
}

void Event::onFirstFrame() { force.reset(Object->getComponent<engine::ConstantForce>()); }

void Event::onTriggerEnter(engine::Collider& other) {
  if (other.object().compareTag("Player")) force->setEnabled(true);
}

}  // namespace game
