#include "game/rider/followers.h"

#include <algorithm>
#include <cmath>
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

namespace {

// The smallest and largest z that a collider's shape reaches, from the
// corners of a box around it in its object's axes; all of z for a shape it
// does not know.
struct ZRange {
  float far = -std::numeric_limits<float>::infinity();
  float near = std::numeric_limits<float>::infinity();
};

ZRange zRangeOf(const engine::Collider& collider) {
  engine::Vec3 half(0.0f);
  if (const auto* box = engine::as<engine::BoxCollider>(&collider)) {
    half = glm::abs(box->size()) * 0.5f;
  } else if (const auto* sphere = engine::as<engine::SphereCollider>(&collider)) {
    half = engine::Vec3(sphere->radius());
  } else if (const auto* capsule = engine::as<engine::CapsuleCollider>(&collider)) {
    half = engine::Vec3(capsule->radius());
    half[static_cast<int>(capsule->direction())] = std::max(capsule->height() * 0.5f, capsule->radius());
  } else {
    return {};
  }
  const engine::Mat4 world = collider.object().worldMatrix();
  ZRange range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    const float z = (world * engine::Vec4(collider.center() + sign * half, 1.0f)).z;
    range.far = std::min(range.far, z);
    range.near = std::max(range.near, z);
  }
  return range;
}

// Whether a body far ahead needs the track around it: one that gravity
// holds on its floor and a kick may set sliding (a prop), not a sleeping
// one, one that game code carries, nor one that gravity does not pull.
bool needsItsTrack(const engine::RigidBody& body) {
  return body.enabled() && !body.isKinematic() && body.useGravity() && !body.isSleeping();
}

// The lists of what waits far ahead are sorted nearest first (largest z,
// read by `zOf`) and brought back from `next` on. Once the next one comes
// within reach (z at `front` or nearer), it and all within a stride beyond
// come back through `bring`.
template <class List, class ZOf, class Bring>
void strideIn(List& list, std::size_t& next, float front, float stride, ZOf zOf, Bring bring) {
  if (next >= list.size() || zOf(list[next]) < front) return;
  while (next < list.size() && zOf(list[next]) >= front - stride) bring(list[next++]);
}

// Adds one that starts waiting at `z`, beyond the stride's reach: after all
// that the list has brought back, and after those as near as it.
template <class List>
void addWaiting(List& list, std::size_t next, typename List::value_type one) {
  auto at = std::upper_bound(list.begin() + static_cast<std::ptrdiff_t>(next), list.end(), one.z,
                             [](float z, const typename List::value_type& e) { return z > e.z; });
  list.insert(at, std::move(one));
}

}  // namespace

void TrackAhead::onCreated() { current.claim(*this); }

void TrackAhead::onDestroy() { current.release(*this); }

void TrackAhead::remapRefs(const engine::RefRemap& remap) {
  remap(Character);
  for (auto& w : waiting_) remap(w.collider);
  for (auto& w : watched_) remap(w.body);
  for (auto* list : {&resting_, &starting_}) {
    for (auto& r : *list) {
      remap(r.spinner);
      remap(r.walker);
    }
  }
  for (auto& sleeper : sleepers_) {
    remap(sleeper.body);
    for (auto& c : sleeper.colliders) remap(c);
  }
}

void TrackAhead::levelLaidOut() {
  bringAllBack();
  switchOffFarTrack();
}

void TrackAhead::onFirstFrame() {
  if (!laidOut_) switchOffFarTrack();
}

void TrackAhead::bringAllBack() {
  for (Waiting& w : waiting_) {
    if (w.out) bringBack(w);
  }
  // Those still to rest were never switched off.
  for (std::size_t i = restDue_ ? resting_.size() : nextResting_; i < resting_.size(); ++i) wake(resting_[i]);
  for (std::size_t i = nextSleeper_; i < sleepers_.size(); ++i) bringBack(sleepers_[i]);
  waiting_.clear();
  next_ = 0;
  deepest_ = 0.0f;
  watched_.clear();
  resting_.clear();
  starting_.clear();
  nextResting_ = 0;
  sleepers_.clear();
  nextSleeper_ = 0;
}

void TrackAhead::switchOffFarTrack() {
  laidOut_ = true;
  restDue_ = true;
  Character.reset(runtime().findWithTag("Player"));
  engine::Scene* scene = object().scene();
  if (!Character || !scene) return;
  const float front = Character->position().z - reach;
  scene->forEachObject([&](engine::SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& component : o.components()) {
      if (auto* spinner = engine::as<WheelRotate>(component.get())) {
        // Where it stands is read once it rests.
        if (spinner->enabled()) resting_.push_back({engine::Ref<WheelRotate>(*spinner), {}, 0.0f});
        continue;
      }
      if (auto* walker = engine::as<Stickman>(component.get())) {
        if (walker->enabled()) resting_.push_back({{}, engine::Ref<Stickman>(*walker), 0.0f});
        continue;
      }
      auto* c = engine::as<engine::Collider>(component.get());
      if (!c || !c->enabled()) continue;
      if (engine::RigidBody* body = c->attachedRigidBody()) {
        const bool far = body->object().position().z < front;
        const bool known =
            std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.body.get() == body; });
        if (far && !c->isTrigger() && needsItsTrack(*body) && !known)
          watched_.push_back({engine::Ref<engine::RigidBody>(*body), 0.0f, 0.0f});
        continue;
      }
      const ZRange z = zRangeOf(*c);
      if (z.near < front - stride) {
        waiting_.push_back({engine::Ref<engine::Collider>(*c), z.near, z.far});
        deepest_ = std::max(deepest_, z.near - z.far);
      }
    }
  });
  // Stable: colliders at the same distance (the two walls of a piece) come
  // back in the scene's order, the same in every build of the library.
  std::stable_sort(waiting_.begin(), waiting_.end(),
                   [](const Waiting& a, const Waiting& b) { return a.nearEdge > b.nearEdge; });
  // What lies around a far body stays in: it never leaves the world.
  for (Watched& w : watched_) {
    const float z = w.body->object().position().z;
    w.lo = z - around;
    w.hi = z + around;
    forEachIn(w.lo, w.hi, [](Waiting& kept) { kept.out = false; });
  }
  for (const Waiting& w : waiting_) {
    if (w.out) w.collider->setEnabled(false);
  }
}

void TrackAhead::restFarAhead() {
  restDue_ = false;
  restedAt_ = frames_;
  const float front = Character ? Character->position().z - reach : -std::numeric_limits<float>::infinity();
  std::vector<Resting> far;
  for (const Resting& r : resting_) {
    engine::Behaviour* one = r.spinner ? static_cast<engine::Behaviour*>(r.spinner.get()) : r.walker.get();
    if (!one || !one->enabled() || !one->object().activeInHierarchy()) continue;
    const float z = one->object().position().z;
    if (z < front - stride) far.push_back({r.spinner, r.walker, z});
  }
  std::stable_sort(far.begin(), far.end(), [](const Resting& a, const Resting& b) { return a.z > b.z; });
  resting_.clear();
  for (Resting& r : far) {
    if (WheelRotate* spinner = r.spinner.get()) {
      spinner->setEnabled(false);
    } else if (!r.walker->hasStarted()) {
      // Laid out in this frame, he has his first frame in the next.
      starting_.push_back(std::move(r));
      continue;
    } else if (!r.walker->waitUnseen()) {
      continue;
    }
    resting_.push_back(std::move(r));
  }
}

void TrackAhead::restStarted(float front) {
  std::vector<Resting> still;
  for (Resting& r : starting_) {
    Stickman* walker = r.walker.get();
    if (!walker || !walker->enabled() || !walker->object().activeInHierarchy()) continue;
    if (!walker->hasStarted()) {
      still.push_back(std::move(r));
      continue;
    }
    if (r.z >= front - stride || !walker->waitUnseen()) continue;
    addWaiting(resting_, nextResting_, std::move(r));
  }
  starting_ = std::move(still);
}

void TrackAhead::putAway(engine::RigidBody& body) {
  Sleeper sleeper{engine::Ref<engine::RigidBody>(body), {}, body.object().position().z};
  for (engine::Collider* c : body.object().getComponentsInChildren<engine::Collider>()) {
    if (c->enabled() && c->attachedRigidBody() == &body) sleeper.colliders.emplace_back(*c);
  }
  body.setEnabled(false);
  // Out of the world, it goes back in asleep.
  body.sleep();
  for (const auto& c : sleeper.colliders) c->setEnabled(false);
  addWaiting(sleepers_, nextSleeper_, std::move(sleeper));
}

void TrackAhead::bringBack(const Sleeper& s) {
  engine::RigidBody* body = s.body.get();
  if (!body) return;
  // The body first, so that its colliders join it.
  body->setEnabled(true);
  for (const auto& ref : s.colliders) {
    if (engine::Collider* c = ref.get()) c->setEnabled(true);
  }
}

void TrackAhead::wake(const Resting& r) {
  if (WheelRotate* spinner = r.spinner.get()) {
    spinner->turnFor(frames_ - restedAt_);
    spinner->setEnabled(true);
  }
  if (Stickman* walker = r.walker.get()) walker->walkOn();
}

template <class Fn>
void TrackAhead::forEachIn(float lo, float hi, Fn&& fn) {
  // Nearest first: those whose near edge lies within [lo, hi + deepest_]
  // are the only ones that can reach into [lo, hi].
  auto first = std::partition_point(waiting_.begin(), waiting_.end(),
                                    [&](const Waiting& w) { return w.nearEdge > hi + deepest_; });
  auto last = std::partition_point(first, waiting_.end(), [&](const Waiting& w) { return w.nearEdge >= lo; });
  for (auto it = first; it != last; ++it) {
    if (it->farEdge <= hi) fn(*it);
  }
}

void TrackAhead::bringBack(Waiting& w) {
  w.out = false;
  if (engine::Collider* c = w.collider.get()) c->setEnabled(true);
}

void TrackAhead::followBodies(float front) {
  bool letGo = false;
  auto gone = [&](Watched& w) {
    const engine::RigidBody* body = w.body.get();
    if (!body || !body->enabled() || body->isKinematic() || !body->object().activeInHierarchy()) {
      letGo = true;
      w.body.reset();
      return false;
    }
    const float z = body->object().position().z;
    // Within reach the track comes back around it in strides.
    if (z >= front) return true;
    if (body->isSleeping() && z < front - stride) {
      putAway(*w.body);
      letGo = true;
      w.body.reset();
      return false;
    }
    if (z - around * 0.5f < w.lo || z + around * 0.5f > w.hi) {
      forEachIn(z - around, z + around, [&](Waiting& near) {
        if (near.out) bringBack(near);
      });
      w.lo = std::min(w.lo, z - around);
      w.hi = std::max(w.hi, z + around);
    }
    return false;
  };
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(), gone), watched_.end());
  if (letGo) letGoOfLeft();
}

void TrackAhead::letGoOfLeft() {
  // Those the stride has not reached and no body still out there keeps.
  const Waiting* reached = waiting_.data() + next_;
  auto kept = [&](const Waiting& w) {
    return std::any_of(watched_.begin(), watched_.end(),
                       [&](const Watched& o) { return o.body && w.nearEdge >= o.lo && w.farEdge <= o.hi; });
  };
  for (const Watched& left : watched_) {
    if (left.body) continue;
    forEachIn(left.lo, left.hi, [&](Waiting& w) {
      if (w.out || &w < reached || kept(w)) return;
      w.out = true;
      if (engine::Collider* c = w.collider.get()) c->setEnabled(false);
    });
  }
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(), [](const Watched& w) { return !w.body; }),
                 watched_.end());
}

void TrackAhead::onFrame() {
  ++frames_;
  if (restDue_) restFarAhead();
  const engine::SceneObject* rider = Character.get();
  // Without a rider nothing is far: everything comes back.
  const float front = rider ? rider->position().z - reach : -std::numeric_limits<float>::infinity();
  if (!watched_.empty()) followBodies(front);
  if (!starting_.empty()) restStarted(front);
  auto z = [](const auto& one) { return one.z; };
  // Whether a spinner had turned in the frame it was switched off in or not,
  // it has missed every frame since, and turns in this one.
  strideIn(resting_, nextResting_, front, stride, z, [this](const Resting& r) { wake(r); });
  strideIn(
      waiting_, next_, front, stride, [](const Waiting& w) { return w.nearEdge; },
      [](Waiting& w) {
        if (w.out) bringBack(w);
      });
  // After the track: a sleeper's floor reaches nearer than its middle.
  strideIn(sleepers_, nextSleeper_, front, stride, z, [](const Sleeper& s) { bringBack(s); });
}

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

void WheelRotate::turnFor(std::uint64_t frames) {
  // In doubles, so that a long count keeps its last degree.
  const double degrees = std::fmod(static_cast<double>(RotateSpeed) * static_cast<double>(frames), 360.0);
  object().setLocalRotation(
      object().localRotation() *
      engine::portable::angleAxis(glm::radians(static_cast<float>(degrees)), engine::Vec3(0.0f, 1.0f, 0.0f)));
}

void Event::onFirstFrame() { force.reset(Object->getComponent<engine::ConstantForce>()); }

void Event::onTriggerEnter(engine::Collider& other) {
  if (other.object().compareTag("Player")) force->setEnabled(true);
}

}  // namespace game
