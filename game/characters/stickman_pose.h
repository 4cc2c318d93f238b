#pragma once
// The stickman's pose: each frame, while the character's animator runs, its
// body-part objects (capsule limbs, a torso and a head, children of the
// character) are placed from the animator's state and normalized time and
// from the lean of its constraint rig. Once the animator is switched off (a
// crash turns the body into a ragdoll) the parts are left to their rigid
// bodies, so what is drawn follows the ragdoll.
#include <array>
#include <limits>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/anim/rig_constraint.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace game {

// Joint angles of one moment: Euler degrees (engine::fromEulerDegrees) from
// the rest pose, about the character's own axes (y up, z forward). A positive
// x angle swings a hand or foot backward and bends the torso forward.
struct StickmanPoseAngles {
  engine::Vec3 pelvis{0.0f};  // offset of the hips and everything above them
  engine::Vec3 torso{0.0f};   // about the bottom of the torso
  engine::Vec3 head{0.0f};
  engine::Vec3 armL{0.0f}, armR{0.0f};  // about the shoulders, turning with the torso
  engine::Vec3 legL{0.0f}, legR{0.0f};  // about the hips
  // A planted foot stays at its rest height however low the hips go: the
  // leg swings forward or back along the board instead (there are no knees).
  bool plantL = true, plantR = true;
  engine::Vec3 lean{0.0f};  // the whole body about the feet
};

// The motion of a state at normalized time t (0..1 in the cycle). Rider
// states: "Move" (the push cycle), "SkyBoard" (the board-trick crouch),
// "Finish" (balancing), "Win" (arms up, hopping), "Idle"; pedestrian states:
// "Walk", "Run", "Push", "Dance", "Kick" (the wind-up and the kick) and
// "Kicked" (the foot coming down). `blend` (the animator float "Blend", 0..1)
// mixes the two dances of "Dance": arms up and swaying at 0, stepping side
// to side with the arms pumping at 1. Other names stand still.
StickmanPoseAngles stickmanMotion(std::string_view state, float t, float blend = 0.0f);

// Adds the lean toward a rig's bend (its target's offset from the body, in
// the character's axes): the body tips toward it about the feet, the torso
// a little further.
void leanToward(StickmanPoseAngles& pose, const engine::Vec3& bend);

class StickmanPose : public engine::Cloneable<StickmanPose, engine::Behaviour> {
 public:
  enum Part { Torso, Head, ArmL, ArmR, LegL, LegR, kPartCount };
  static constexpr std::array<const char*, kPartCount> kPartNames = {"Torso", "Head", "ArmL", "ArmR", "LegL", "LegR"};

  // The body parts; those left empty are taken on the first frame from the
  // children of the character's object with the names above. Limbs and
  // torso are capsules standing along their own y axis (their capsule
  // collider, or else their mesh, gives the length).
  std::array<engine::Ref<engine::SceneObject>, kPartCount> parts;
  // Children that ride on the torso (the rider's bag); by default "Bag".
  engine::Ref<engine::SceneObject> carried;
  // How far ahead of the main camera a body is posed. The corridor's fog
  // (the renderer's, ending 110 units ahead) hides everything beyond, and
  // nothing behind the camera is drawn: a body out there keeps its last
  // pose until it comes into sight. Its parts touch nothing meanwhile (a
  // pedestrian's parts have their colliders off until he is knocked down,
  // which happens in front of the camera). Without a main camera every body
  // is posed.
  float sightDistance = 120.0f;

  void onFirstFrame() override;
  // After the frame's movement: the animator has advanced and the rig's
  // target has been moved; a body within sight takes its pose. In the
  // ragdoll only the carried objects move, kept on the torso where it lies.
  void onAfterMovement() override;

  // Places the parts for `pose`; for tools, tests and behaviours that pick
  // their own pose.
  void apply(const StickmanPoseAngles& pose);
  // The pose the animator and rig ask for now; false (no pose) while the
  // animator is off, missing or between states. Parts whose bodies feel
  // gravity are held still while posed, so that they fall from rest once the
  // animator lets go of them.
  bool currentPose(StickmanPoseAngles& pose) const;

  void remapRefs(const engine::RefRemap& remap) override;

 private:
  struct Rest {
    bool known = false;
    engine::Vec3 position{0.0f};
    engine::Quat rotation = engine::identityRotation();
    // Joint at the top (limbs) or bottom (torso) of the capsule's core, in
    // the character's axes.
    engine::Vec3 joint{0.0f};
    // The far end's centre (feet, hands).
    engine::Vec3 end{0.0f};
  };
  // The rotation of the Euler angles last asked for, kept: many joints hold
  // the same angles frame after frame.
  struct Turn {
    engine::Vec3 degrees{std::numeric_limits<float>::quiet_NaN()};
    engine::Quat rotation = engine::identityRotation();
    const engine::Quat& of(const engine::Vec3& angles);
  };
  enum Joint { kLeanJoint, kTorsoJoint, kHeadJoint, kArmLJoint, kArmRJoint, kLegLJoint, kLegRJoint, kJointCount };
  void record();
  // The character's animator, kept once found, and its rig, taken with the
  // parts.
  const engine::Animator* animator() const {
    if (const engine::Animator* kept = animator_.get()) return kept;
    return object().getComponent<engine::Animator>();
  }
  const engine::RigConstraint* rig() const;
  // Whether the main camera may show the body (see sightDistance).
  bool inSight();

  std::array<Rest, kPartCount> rest_{};
  // The parts' rigid bodies, and the carried object's, found once.
  std::array<engine::Ref<engine::RigidBody>, kPartCount> bodies_;
  engine::Ref<engine::RigidBody> carriedBody_;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::RigConstraint> rig_;
  std::array<Turn, kJointCount> turns_;
  engine::Ref<engine::Camera> camera_;
  // The camera's forward, kept while its rotation holds (it follows the
  // rider without turning).
  engine::Quat eyeRotation_{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};
  engine::Vec3 eyeForward_{0.0f};
  Rest carriedRest_;
  float feetY_ = 0.0f;
  bool recorded_ = false;
};

}  // namespace game
