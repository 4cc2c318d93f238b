#include "game/rider/followers.h"

#include <algorithm>
#include <limits>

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

namespace {

// The largest z that a collider's shape reaches, from the corners of a box
// around it in its object's axes; +infinity for a shape it does not know.
float nearEdgeOf(const engine::Collider& collider) {
  engine::Vec3 half(0.0f);
  if (const auto* box = engine::as<engine::BoxCollider>(&collider)) {
    half = glm::abs(box->size()) * 0.5f;
  } else if (const auto* sphere = engine::as<engine::SphereCollider>(&collider)) {
    half = engine::Vec3(sphere->radius());
  } else if (const auto* capsule = engine::as<engine::CapsuleCollider>(&collider)) {
    half = engine::Vec3(capsule->radius());
    half[static_cast<int>(capsule->direction())] = std::max(capsule->height() * 0.5f, capsule->radius());
  } else {
    return std::numeric_limits<float>::infinity();
  }
  const engine::Mat4 world = collider.object().worldMatrix();
  float edge = -std::numeric_limits<float>::infinity();
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    edge = std::max(edge, (world * engine::Vec4(collider.center() + sign * half, 1.0f)).z);
  }
  return edge;
}

}  // namespace

void TrackAhead::remapRefs(const engine::RefRemap& remap) {
  remap(Character);
  for (auto& w : waiting_) remap(w.collider);
}

void TrackAhead::gather() {
  gathered_ = true;
  Character.reset(runtime().findWithTag("Player"));
  engine::Scene* scene = object().scene();
  if (!Character || !scene) return;
  const float riderZ = Character->position().z;
  scene->forEachObject([&](engine::SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& component : o.components()) {
      auto* c = engine::as<engine::Collider>(component.get());
      if (!c || !c->enabled() || c->attachedRigidBody()) continue;
      const float edge = nearEdgeOf(*c);
      if (riderZ - edge > reach + stride) waiting_.push_back({engine::Ref<engine::Collider>(*c), edge});
    }
  });
  std::sort(waiting_.begin(), waiting_.end(),
            [](const Waiting& a, const Waiting& b) { return a.nearEdge > b.nearEdge; });
  for (const Waiting& w : waiting_) w.collider->setEnabled(false);
}

void TrackAhead::onFrame() {
  if (!gathered_) {
    gather();
    return;
  }
  if (next_ >= waiting_.size()) return;
  const engine::SceneObject* rider = Character.get();
  // Without a rider nothing is far: everything comes back.
  const float front = rider ? rider->position().z - reach : -std::numeric_limits<float>::infinity();
  if (waiting_[next_].nearEdge < front) return;
  while (next_ < waiting_.size() && waiting_[next_].nearEdge >= front - stride) {
    if (engine::Collider* c = waiting_[next_].collider.get()) c->setEnabled(true);
    ++next_;
  }
}

void WheelRotate::onCreated() { instante.claim(*this); }

void WheelRotate::onDestroy() { instante.release(*this); }

void WheelRotate::onFrame() {
  if (RotateSpeed != spinSpeed_) {
    spinSpeed_ = RotateSpeed;
    spin_ = engine::portable::angleAxis(glm::radians(RotateSpeed), engine::Vec3(0.0f, 1.0f, 0.0f));
  }
  object().setLocalRotation(object().localRotation() * spin_);
}

void Event::onFirstFrame() { force.reset(Object->getComponent<engine::ConstantForce>()); }

void Event::onTriggerEnter(engine::Collider& other) {
  if (other.object().compareTag("Player")) force->setEnabled(true);
}

}  // namespace game
