#include "game/characters/stickman_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/rig_constraint.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/content/models.h"

using namespace engine;
using game::StickmanPose;
using game::StickmanPoseAngles;

namespace {

// Ends of a part's capsule core in the character's axes.
struct Segment {
  Vec3 top, bottom;
};
Segment segment(const SceneObject& part) {
  const auto* c = part.getComponent<CapsuleCollider>();
  const float half = c ? c->height() * 0.5f - c->radius() : 0.0f;
  const Vec3 core = part.localRotation() * Vec3(0, half, 0);
  return {part.localPosition() + core, part.localPosition() - core};
}

// The rider as the scene builds him, live in a runtime with physics.
class RiderPose : public ::testing::Test {
 protected:
  void SetUp() override {
    PhysicsWorld::of(runtime_);
    runtime_.registerScene("Test", [this](Scene& scene) {
      game::content::RiderBody body = game::content::makeRiderBody();
      rider_ = &scene.add(body.root);
      target_ = body.bodyTarget;
      animator_ = &rider_->addComponent<Animator>(game::content::riderController());
      animator_->applyRootMotion = false;
    });
    runtime_.loadScene("Test");
    pose_ = rider_->getComponent<StickmanPose>();
    ASSERT_NE(pose_, nullptr) << "the rider carries the pose";
    for (int i = 0; i < StickmanPose::kPartCount; ++i) {
      parts_[i] = rider_->findChild(StickmanPose::kPartNames[i]);
      ASSERT_NE(parts_[i], nullptr) << StickmanPose::kPartNames[i];
    }
    runtime_.frame(1.0f / 60.0f);  // records the rest pose, stands idle
  }

  SceneObject& part(int i) const { return *parts_[i]; }
  Vec3 hand(int side) const { return segment(part(StickmanPose::ArmL + side)).bottom; }
  Vec3 foot(int side) const { return segment(part(StickmanPose::LegL + side)).bottom; }

  Runtime runtime_;
  SceneObject* rider_ = nullptr;
  SceneObject* target_ = nullptr;
  Animator* animator_ = nullptr;
  StickmanPose* pose_ = nullptr;
  SceneObject* parts_[StickmanPose::kPartCount] = {};
};

TEST_F(RiderPose, JointsHoldTogetherAndPlantedFeetStayOnTheDeckInEveryMotion) {
  pose_->apply(StickmanPoseAngles{});
  const Segment torso0 = segment(part(StickmanPose::Torso));
  const float neck0 = glm::distance(part(StickmanPose::Head).localPosition(), torso0.top);
  float shoulder0[2], hip0[2], footY0[2];
  for (int s = 0; s < 2; ++s) {
    shoulder0[s] = glm::distance(segment(part(StickmanPose::ArmL + s)).top, torso0.top);
    hip0[s] = glm::distance(segment(part(StickmanPose::LegL + s)).top, torso0.bottom);
    footY0[s] = foot(s).y;
  }
  const float head0 = part(StickmanPose::Head).localPosition().y;

  const char* states[] = {"Idle", "Move", "SkyBoard", "Finish", "Win", "Walk", "Run", "Push", "Dance", "Kick"};
  for (const char* state : states) {
    for (float t : {0.0f, 0.13f, 0.25f, 0.5f, 0.77f}) {
      StickmanPoseAngles angles = game::stickmanMotion(state, t);
      game::leanToward(angles, Vec3(0.2f, 0.0f, 0.1f));
      pose_->apply(angles);
      const std::string at = std::string(state) + " at " + std::to_string(t);
      const Segment torso = segment(part(StickmanPose::Torso));
      EXPECT_NEAR(glm::distance(part(StickmanPose::Head).localPosition(), torso.top), neck0, 1e-4f) << at;
      for (int s = 0; s < 2; ++s) {
        EXPECT_NEAR(glm::distance(segment(part(StickmanPose::ArmL + s)).top, torso.top), shoulder0[s], 1e-4f) << at;
        EXPECT_NEAR(glm::distance(segment(part(StickmanPose::LegL + s)).top, torso.bottom), hip0[s], 1e-4f) << at;
      }
    }
    // Without the lean, a planted foot is never pushed through the deck.
    for (float t : {0.25f, 0.5f}) {
      const StickmanPoseAngles angles = game::stickmanMotion(state, t);
      pose_->apply(angles);
      if (angles.plantL) {
        EXPECT_NEAR(foot(0).y, footY0[0], 1e-3f) << state << " at " << t;
      }
      if (angles.plantR) {
        EXPECT_NEAR(foot(1).y, footY0[1], 1e-3f) << state << " at " << t;
      }
    }
  }

  // The trick goes down into a crouch; a win throws both hands over the head.
  pose_->apply(game::stickmanMotion("SkyBoard", 0.5f));
  EXPECT_LT(part(StickmanPose::Head).localPosition().y, head0 - 0.1f);
  pose_->apply(game::stickmanMotion("Win", 0.1f));
  for (int s = 0; s < 2; ++s) EXPECT_GT(hand(s).y, part(StickmanPose::Head).localPosition().y) << s;
}

TEST_F(RiderPose, RidingKeepsBothFeetOnTheDeckAndLeansTowardTheRigTarget) {
  // Through the riding cycle and the trick, frame by frame: the hips give
  // and the arms swing, but both feet stay on the deck, one ahead of the
  // other along the board (he faces +z), never spread across it.
  const float standing[2] = {foot(0).y, foot(1).y};
  for (const char* state : {"Move", "SkyBoard"}) {
    animator_->setBool("Move", true);
    animator_->setBool("SkyBoard", std::string(state) == "SkyBoard");
    for (int i = 0; i < 54; ++i) {
      runtime_.frame(1.0f / 60.0f);
      ASSERT_EQ(animator_->stateName(), state);
      const std::string at = std::string(state) + ", frame " + std::to_string(i);
      for (int s = 0; s < 2; ++s) {
        EXPECT_NEAR(foot(s).y, standing[s], 1e-3f) << at;
        EXPECT_LT(std::fabs(foot(s).x), 0.15f) << at;
        EXPECT_LT(std::fabs(foot(s).z), 0.4f) << at;
      }
      EXPECT_GE(foot(0).z, foot(1).z) << at;
    }
  }

  // The steering moves the rig target sideways: the body tips that way.
  target_->setLocalPosition(Vec3(0.3f, 0, 0));
  runtime_.frame(1.0f / 60.0f);
  const Vec3 head = part(StickmanPose::Head).localPosition();
  EXPECT_GT(head.x, 0.3f);
  target_->setLocalPosition(Vec3(-0.3f, 0, 0));
  runtime_.frame(1.0f / 60.0f);
  EXPECT_LT(part(StickmanPose::Head).localPosition().x, -0.3f);
  // A rig that is off bends nothing.
  rider_->getComponent<RigConstraint>()->setEnabled(false);
  runtime_.frame(1.0f / 60.0f);
  EXPECT_NEAR(part(StickmanPose::Head).localPosition().x, 0.0f, 0.05f);
}

TEST_F(RiderPose, AfterACrashTheRagdollOwnsTheParts) {
  animator_->setBool("Move", true);
  for (int i = 0; i < 10; ++i) runtime_.frame(1.0f / 60.0f);
  // What the crash does: colliders and gravity on, the animator off.
  for (Collider* c : rider_->getComponentsInChildren<Collider>()) c->setEnabled(c->object().name() != "cube");
  for (RigidBody* b : rider_->getComponentsInChildren<RigidBody>()) b->setUseGravity(true);
  rider_->getComponent<RigidBody>()->setKinematic(true);
  rider_->getComponent<CapsuleCollider>()->setEnabled(false);
  animator_->setEnabled(false);
  const float headY = part(StickmanPose::Head).position().y;
  SceneObject& bag = *rider_->findChild("Bag");
  const float bagToTorso = glm::distance(bag.position(), part(StickmanPose::Torso).position());
  for (int i = 0; i < 30; ++i) runtime_.frame(1.0f / 60.0f);
  // Half a second of falling, not snapped back to a riding pose; the bag
  // (no body of its own) stays on the falling torso.
  EXPECT_LT(part(StickmanPose::Head).position().y, headY - 0.5f);
  EXPECT_LT(bag.position().y, headY - 0.5f);
  EXPECT_NEAR(glm::distance(bag.position(), part(StickmanPose::Torso).position()), bagToTorso, 1e-3f);
  StickmanPoseAngles unused;
  EXPECT_FALSE(pose_->currentPose(unused));
}

TEST(StickmanPose, OnlyBodiesTheMainCameraMayShowArePosed) {
  // Beyond the sight distance the fog has hidden everything.
  EXPECT_GE(StickmanPose().sightDistance, Lighting().fogEnd);

  Runtime runtime;
  PhysicsWorld::of(runtime);
  SceneObject* camera = nullptr;
  std::vector<SceneObject*> torsos;
  const float depths[] = {10.0f, 200.0f, -20.0f};  // ahead of the camera (it faces +z), far ahead, behind
  runtime.registerScene("Test", [&](Scene& scene) {
    camera = &scene.createObject("Main Camera", "MainCamera");
    camera->addComponent<Camera>();
    for (float z : depths) {
      SceneObject& body = scene.add(game::content::makeRiderBody().root);
      body.setPosition(Vec3(0.0f, 0.0f, z));
      auto& animator = body.addComponent<Animator>(game::content::riderController());
      animator.applyRootMotion = false;
      animator.setBool("Move", true);
      torsos.push_back(body.findChild("Torso"));
    }
  });
  runtime.loadScene("Test");
  std::vector<Quat> rest;
  for (SceneObject* torso : torsos) rest.push_back(torso->localRotation());
  auto posed = [&](std::size_t i) { return torsos[i]->localRotation() != rest[i]; };

  for (int i = 0; i < 5; ++i) runtime.frame(1.0f / 60.0f);
  EXPECT_TRUE(posed(0));
  EXPECT_FALSE(posed(1));
  EXPECT_FALSE(posed(2));

  // The camera turns round, where it stands, to the one behind it; comes up
  // to the far one; then goes, and every body is posed.
  camera->setEulerAngles(Vec3(0.0f, 180.0f, 0.0f));
  runtime.frame(1.0f / 60.0f);
  EXPECT_TRUE(posed(2));
  EXPECT_FALSE(posed(1));
  camera->setPose(Vec3(0.0f, 0.0f, 150.0f), engine::identityRotation());
  runtime.frame(1.0f / 60.0f);
  EXPECT_TRUE(posed(1));
  for (std::size_t i = 0; i < torsos.size(); ++i) rest[i] = torsos[i]->localRotation();
  camera->setActive(false);
  runtime.frame(1.0f / 60.0f);
  for (std::size_t i = 0; i < torsos.size(); ++i) EXPECT_TRUE(posed(i)) << i;
}

TEST(StickmanPose, ABodyWithoutATorsoIsLoggedAndLeftAlone) {
  Runtime runtime;
  SceneObject* arm = nullptr;
  StickmanPose* pose = nullptr;
  runtime.registerScene("Test", [&](Scene& scene) {
    SceneObject& body = scene.createObject("Body");
    arm = &scene.createObject("ArmL", "Untagged", &body);
    arm->setLocalPosition(Vec3(1, 2, 3));
    pose = &body.addComponent<StickmanPose>();
  });
  runtime.loadScene("Test");
  debug::Capture log;
  pose->apply(game::stickmanMotion("Win", 0.3f));
  EXPECT_EQ(arm->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(log.count("StickmanPose on Body: no \"Torso\" child; the body is not posed"), 1);
}

}  // namespace
