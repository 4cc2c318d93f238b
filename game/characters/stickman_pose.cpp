#include "game/characters/stickman_pose.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/rig_constraint.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"

namespace game {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTau = 2.0f * kPi;
// The bend over which the body tips by 45 degrees: the rig's full steering
// bend (0.3) tips him by about 14 degrees, as far as the board rolls under
// him, so that he carves with it; the torso adds a little more.
constexpr float kLeanReach = 1.2f;
constexpr float kTorsoLeanShare = 0.35f;
// How far below standing straight the rider's hips sit on the board, in his
// idle stance, riding and the trick alike (so that no change of state jumps):
// there are no knees, so his planted feet stand apart along the board, the
// left one ahead, and the hips' small dips only move them a little.
constexpr float kRidingCrouch = 0.03f;

// The shortest rotation taking direction a to direction b.
Quat turn(const Vec3& a, const Vec3& b) {
  const Vec3 from = glm::normalize(a), to = glm::normalize(b);
  const float d = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
  const Vec3 axis = glm::cross(from, to);
  if (glm::length(axis) < 1e-6f) return engine::identityRotation();
  return engine::portable::angleAxis(engine::portable::acos(d), glm::normalize(axis));
}

// Half the length of a capsule's straight core, from its collider or else
// its mesh.
float coreHalfLength(const SceneObject& part) {
  const float scale = std::fabs(part.localScale().y);
  if (const auto* capsule = part.getComponent<engine::CapsuleCollider>()) {
    return std::max(capsule->height() * 0.5f - capsule->radius(), 0.0f) * scale;
  }
  if (const auto* renderer = part.getComponent<engine::MeshRenderer>(); renderer && renderer->mesh) {
    const engine::Bounds& b = renderer->mesh->bounds;
    const float radius = std::max(b.max.x - b.min.x, b.max.z - b.min.z) * 0.5f;
    return std::max((b.max.y - b.min.y) * 0.5f - radius, 0.0f) * scale;
  }
  return 0.0f;
}

}  // namespace

namespace {

StickmanPoseAngles mix(const StickmanPoseAngles& a, const StickmanPoseAngles& b, float k) {
  StickmanPoseAngles p;
  p.pelvis = glm::mix(a.pelvis, b.pelvis, k);
  p.torso = glm::mix(a.torso, b.torso, k);
  p.head = glm::mix(a.head, b.head, k);
  p.armL = glm::mix(a.armL, b.armL, k);
  p.armR = glm::mix(a.armR, b.armR, k);
  p.legL = glm::mix(a.legL, b.legL, k);
  p.legR = glm::mix(a.legR, b.legR, k);
  p.plantL = k < 0.5f ? a.plantL : b.plantL;
  p.plantR = k < 0.5f ? a.plantR : b.plantR;
  p.lean = glm::mix(a.lean, b.lean, k);
  return p;
}

}  // namespace

StickmanPoseAngles stickmanMotion(std::string_view state, float t, float blend) {
  StickmanPoseAngles p;
  const float s = engine::portable::sin(kTau * t);
  const float dip = 0.5f - 0.5f * engine::portable::cos(kTau * t);  // 0 at the cycle's ends, 1 halfway
  if (state == "Move") {
    // Riding: both feet on the deck; the hips give a little with the cycle
    // and the arms swing loosely.
    p.pelvis.y = -kRidingCrouch - 0.02f * dip;
    p.torso = Vec3(8.0f + 4.0f * dip, 0.0f, 0.0f);
    p.head = Vec3(-6.0f, 0.0f, 0.0f);
    p.armL = Vec3(-12.0f * s, 0.0f, -4.0f);
    p.armR = Vec3(12.0f * s, 0.0f, 4.0f);
  } else if (state == "SkyBoard") {
    // Down into a crouch over the board and up again, the arms reaching
    // forward for balance.
    const float half = engine::portable::sin(kPi * t);
    const float e = half * half;
    p.pelvis.y = -kRidingCrouch - 0.07f * e;
    p.torso = Vec3(22.0f * e, 0.0f, 0.0f);
    p.head = Vec3(-18.0f * e, 0.0f, 0.0f);
    p.armL = Vec3(-40.0f * e, 0.0f, -12.0f * e);
    p.armR = Vec3(-40.0f * e, 0.0f, 12.0f * e);
  } else if (state == "Finish") {
    p.torso = Vec3(4.0f, 0.0f, 3.0f * s);
    p.armL = Vec3(0.0f, 0.0f, -35.0f - 6.0f * s);
    p.armR = Vec3(0.0f, 0.0f, 35.0f - 6.0f * s);
  } else if (state == "Win") {
    // Both arms up, waving, with a hop on every half cycle.
    p.pelvis.y = 0.09f * std::fabs(s);
    p.plantL = p.plantR = false;
    p.head = Vec3(-12.0f, 0.0f, 0.0f);
    p.armL = Vec3(0.0f, 0.0f, -(140.0f + 15.0f * s));
    p.armR = Vec3(0.0f, 0.0f, 140.0f + 15.0f * s);
  } else if (state == "Idle") {
    // Standing on the board as he rides, breathing.
    p.pelvis.y = -kRidingCrouch;
    p.torso = Vec3(2.0f * dip, 0.0f, 0.0f);
    p.armL = Vec3(3.0f * s, 0.0f, 0.0f);
    p.armR = Vec3(-3.0f * s, 0.0f, 0.0f);
  } else if (state == "Walk" || state == "Run" || state == "Push") {
    const bool run = state == "Run";
    const float stride = run ? 42.0f : 24.0f;
    p.plantL = p.plantR = false;
    p.legL = Vec3(-stride * s, 0.0f, 0.0f);
    p.legR = Vec3(stride * s, 0.0f, 0.0f);
    p.pelvis.y = (run ? 0.05f : 0.02f) * std::fabs(engine::portable::cos(kTau * t)) - (run ? 0.05f : 0.02f);
    if (state == "Push") {
      // Leaning into something, arms out in front.
      p.torso = Vec3(25.0f, 0.0f, 0.0f);
      p.armL = Vec3(-85.0f, 0.0f, 8.0f);
      p.armR = Vec3(-85.0f, 0.0f, -8.0f);
    } else {
      p.torso = Vec3(run ? 12.0f : 3.0f, 0.0f, 0.0f);
      p.armL = Vec3(stride * s, 0.0f, -4.0f);
      p.armR = Vec3(-stride * s, 0.0f, 4.0f);
    }
  } else if (state == "Dance") {
    StickmanPoseAngles up;
    up.pelvis.x = 0.08f * s;
    up.torso = Vec3(0.0f, 10.0f * s, -8.0f * s);
    up.armL = Vec3(0.0f, 0.0f, -(100.0f + 40.0f * s));
    up.armR = Vec3(0.0f, 0.0f, 100.0f - 40.0f * s);
    up.head = Vec3(0.0f, 0.0f, 10.0f * s);
    // Side to side: a step out on each half cycle, a bounce on every beat.
    StickmanPoseAngles step;
    const float beat = std::fabs(engine::portable::sin(2.0f * kTau * t));
    step.pelvis = Vec3(0.12f * s, -0.06f * beat, 0.0f);
    step.plantL = step.plantR = false;
    step.legL = Vec3(0.0f, 0.0f, -14.0f * std::max(s, 0.0f));
    step.legR = Vec3(0.0f, 0.0f, 14.0f * std::max(-s, 0.0f));
    step.torso = Vec3(6.0f * beat, 0.0f, -6.0f * s);
    step.armL = Vec3(-60.0f - 40.0f * beat, 0.0f, -20.0f);
    step.armR = Vec3(-60.0f - 40.0f * (1.0f - beat), 0.0f, 20.0f);
    step.head = Vec3(-8.0f * beat, 0.0f, 0.0f);
    p = mix(up, step, std::clamp(blend, 0.0f, 1.0f));
  } else if (state == "Kick") {
    // Standing by the prop, a swing back, then the foot flies up in front:
    // it meets the prop at 0.6 of the cycle (the event that calls Kick).
    const float back = t < 0.45f ? engine::portable::sin(kPi * 0.5f * t / 0.45f) : 1.0f;
    const float swing = std::clamp((t - 0.45f) / 0.15f, 0.0f, 1.0f);
    p.plantR = false;
    p.legR = Vec3(30.0f * back * (1.0f - swing) - 80.0f * swing, 0.0f, 0.0f);
    p.torso = Vec3(6.0f * back - 18.0f * swing, 0.0f, 0.0f);
    p.armL = Vec3(-20.0f * swing, 0.0f, -35.0f * (back + swing) * 0.5f);
    p.armR = Vec3(25.0f * swing, 0.0f, 35.0f * (back + swing) * 0.5f);
  } else if (state == "Kicked") {
    // The foot comes down from the kick and he stands.
    const float left = 1.0f - std::clamp(t / 0.4f, 0.0f, 1.0f);
    const float e = left * left;
    p.plantR = false;
    p.legR = Vec3(-80.0f * e, 0.0f, 0.0f);
    p.torso = Vec3(-18.0f * e, 0.0f, 0.0f);
    p.armL = Vec3(-20.0f * e, 0.0f, -35.0f * e);
    p.armR = Vec3(25.0f * e, 0.0f, 35.0f * e);
  }
  return p;
}

void leanToward(StickmanPoseAngles& pose, const Vec3& bend) {
  if (!std::isfinite(bend.x) || !std::isfinite(bend.z)) return;
  const float side = glm::degrees(engine::portable::atan(bend.x / kLeanReach));
  const float forward = glm::degrees(engine::portable::atan(bend.z / kLeanReach));
  // A turn about -z tips the head toward +x; one about +x tips it forward.
  pose.lean += Vec3(forward, 0.0f, -side);
  pose.torso += Vec3(forward, 0.0f, -side) * kTorsoLeanShare;
}

void StickmanPose::record() {
  recorded_ = true;
  SceneObject& self = object();
  auto direct = [&self](const char* name) -> SceneObject* {
    for (std::size_t i = 0; i < self.childCount(); ++i) {
      SceneObject& c = self.child(static_cast<long long>(i));
      if (c.name() == name) return &c;
    }
    return nullptr;
  };
  for (int i = 0; i < kPartCount; ++i) {
    if (!parts[i]) parts[i].reset(direct(kPartNames[i]));
  }
  if (!carried) carried.reset(direct("Bag"));
  for (int i = 0; i < kPartCount; ++i) {
    if (SceneObject* part = parts[i].get()) bodies_[i].reset(part->getComponent<engine::RigidBody>());
  }
  if (SceneObject* bag = carried.get()) carriedBody_.reset(bag->getComponent<engine::RigidBody>());
  animator_.reset(self.getComponent<engine::Animator>());
  rig_.reset(self.getComponent<engine::RigConstraint>());

  float lowestFoot = 0.0f;
  bool anyLeg = false;
  for (int i = 0; i < kPartCount; ++i) {
    Rest& r = rest_[i];
    SceneObject* part = parts[i].get();
    if (!part) continue;
    r.known = true;
    r.position = part->localPosition();
    r.rotation = part->localRotation();
    const Vec3 core = r.rotation * Vec3(0.0f, coreHalfLength(*part), 0.0f);
    if (i == Torso) {
      r.joint = r.position - core;
      r.end = r.position + core;
    } else if (i == Head) {
      r.joint = r.end = r.position;
    } else {
      r.joint = r.position + core;
      r.end = r.position - core;
    }
    if (i == LegL || i == LegR) {
      lowestFoot = anyLeg ? std::min(lowestFoot, r.end.y) : r.end.y;
      anyLeg = true;
    }
  }
  feetY_ = lowestFoot;
  if (SceneObject* bag = carried.get()) {
    carriedRest_.known = true;
    carriedRest_.position = bag->localPosition();
    carriedRest_.rotation = bag->localRotation();
  }
  if (!rest_[Torso].known) {
    engine::debug::warning("StickmanPose on " + self.path() + ": no \"Torso\" child; the body is not posed");
  }
}

const Quat& StickmanPose::Turn::of(const Vec3& angles) {
  if (angles != degrees) {
    degrees = angles;
    rotation = engine::fromEulerDegrees(angles);
  }
  return rotation;
}

void StickmanPose::onFirstFrame() {
  if (!recorded_) record();
}

void StickmanPose::apply(const StickmanPoseAngles& pose) {
  if (!recorded_) record();
  const Rest& torso = rest_[Torso];
  if (!torso.known) return;

  const Vec3 feet(0.0f, feetY_, 0.0f);
  const Quat lean = turns_[kLeanJoint].of(pose.lean);
  auto place = [&](const engine::Ref<SceneObject>& ref, const engine::Ref<engine::RigidBody>& bodyRef,
                   const Vec3& position, const Quat& rotation) {
    if (SceneObject* o = ref.get()) {
      o->setLocalPose(feet + lean * (position - feet), lean * rotation);
      if (auto* body = bodyRef.get(); body && body->useGravity() && !body->isKinematic()) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
      }
    }
  };

  const Vec3 pelvis = torso.joint + pose.pelvis;
  const Quat bodyTurn = turns_[kTorsoJoint].of(pose.torso);
  // A point fixed to the torso, from its rest place.
  auto onTorso = [&](const Vec3& restPoint) { return pelvis + bodyTurn * (restPoint - torso.joint); };

  place(parts[Torso], bodies_[Torso], onTorso(torso.position), bodyTurn * torso.rotation);
  if (const Rest& head = rest_[Head]; head.known) {
    const Quat turnHead = bodyTurn * turns_[kHeadJoint].of(pose.head);
    place(parts[Head], bodies_[Head], onTorso(torso.end) + turnHead * (head.position - torso.end),
          turnHead * head.rotation);
  }
  const Vec3 armAngles[2] = {pose.armL, pose.armR};
  for (int side = 0; side < 2; ++side) {
    const Rest& arm = rest_[ArmL + side];
    if (!arm.known) continue;
    const Quat turnArm = bodyTurn * turns_[kArmLJoint + side].of(armAngles[side]);
    place(parts[ArmL + side], bodies_[ArmL + side], onTorso(arm.joint) + turnArm * (arm.position - arm.joint),
          turnArm * arm.rotation);
  }
  const Vec3 legAngles[2] = {pose.legL, pose.legR};
  const bool planted[2] = {pose.plantL, pose.plantR};
  for (int side = 0; side < 2; ++side) {
    const Rest& leg = rest_[LegL + side];
    if (!leg.known) continue;
    const Vec3 hip = leg.joint + pose.pelvis;
    Quat turnLeg = turns_[kLegLJoint + side].of(legAngles[side]);
    const Vec3 reach = turnLeg * (leg.end - leg.joint);
    const float drop = hip.y - leg.end.y;  // how far below the hip the foot must stay
    if (planted[side] && drop > 0.0f) {
      // Swing the foot along the board (forward or back, in its own
      // fore-and-aft plane) until it is back at its height.
      const float along = std::sqrt(reach.y * reach.y + reach.z * reach.z);
      if (along > drop && std::fabs(hip.y + reach.y - leg.end.y) > 1e-6f) {
        const float ahead = reach.z != 0.0f ? std::copysign(1.0f, reach.z) : (leg.joint.x < 0.0f ? 1.0f : -1.0f);
        const Vec3 onDeck(reach.x, -drop, ahead * std::sqrt(along * along - drop * drop));
        turnLeg = turn(reach, onDeck) * turnLeg;
      }
    }
    place(parts[LegL + side], bodies_[LegL + side], hip + turnLeg * (leg.position - leg.joint), turnLeg * leg.rotation);
  }
  if (carriedRest_.known) {
    place(carried, carriedBody_, onTorso(carriedRest_.position), bodyTurn * carriedRest_.rotation);
  }
}

namespace {

// The state the animator plays, or nullptr when it is off, missing or
// between states.
const engine::AnimatorState* playing(const engine::Animator* animator) {
  return animator && animator->enabled() ? animator->currentState() : nullptr;
}

// How far out of sight a body's parts may reach from its origin.
constexpr float kBodyReach = 3.0f;

}  // namespace

const engine::RigConstraint* StickmanPose::rig() const {
  // Most bodies have none: a search for it every frame found nothing.
  return recorded_ ? rig_.get() : object().getComponent<engine::RigConstraint>();
}

bool StickmanPose::currentPose(StickmanPoseAngles& pose) const {
  const engine::Animator* animator = this->animator();
  const engine::AnimatorState* state = playing(animator);
  if (!state) return false;
  pose = stickmanMotion(state->name, animator->normalizedTime(), animator->getFloat("Blend"));
  if (const engine::RigConstraint* rig = this->rig()) leanToward(pose, rig->bend());
  return true;
}

bool StickmanPose::inSight() {
  engine::Camera* camera = camera_.get();
  if (!camera || !camera->isActiveAndEnabled()) {
    camera = engine::Camera::main(runtime());
    camera_.reset(camera);
    if (!camera) return true;
  }
  const SceneObject& eye = camera->object();
  if (const Quat& turn = eye.rotation(); turn != eyeRotation_) {
    eyeRotation_ = turn;
    eyeForward_ = eye.forward();
  }
  const float depth = glm::dot(object().position() - eye.position(), eyeForward_);
  return depth > -kBodyReach && depth < sightDistance + kBodyReach;
}

void StickmanPose::onAfterMovement() {
  if (playing(animator())) {
    if (!inSight()) return;
    StickmanPoseAngles pose;
    if (currentPose(pose)) apply(pose);
    return;
  }
  // With the animator off the parts belong to their rigid bodies; what the
  // torso carries (and has no body of its own) stays on it.
  // Most bodies carry nothing: the dancers wait so all level, their
  // animators off.
  if (!recorded_) record();
  if (!carriedRest_.known || !rest_[Torso].known) return;
  SceneObject* torso = parts[Torso].get();
  SceneObject* bag = carried.get();
  if (!torso || !bag) return;
  const Quat toTorso = glm::inverse(rest_[Torso].rotation);
  const Quat turn = torso->rotation();
  bag->setPosition(torso->position() + turn * (toTorso * (carriedRest_.position - rest_[Torso].position)));
  bag->setRotation(turn * toTorso * carriedRest_.rotation);
}

void StickmanPose::remapRefs(const engine::RefRemap& remap) {
  for (auto& part : parts) remap(part);
  remap(carried);
  for (auto& body : bodies_) remap(body);
  remap(carriedBody_);
  remap(animator_);
  remap(rig_);
  remap(camera_);
}

}  // namespace game
