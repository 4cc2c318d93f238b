// The track ahead of the rider: its still colliders far ahead wait outside
// the physics world and come back as he nears, and a far body never waits
// nor loses the track around it while it stays in the world.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/characters/stickman.h"
#include "game/rider/followers.h"

using namespace engine;

namespace {

TEST(TrackAhead, FarStillCollidersWaitOutsideTheWorldAndComeBackAStrideAtATime) {
  Runtime rt;
  PhysicsWorld& world = PhysicsWorld::of(rt);
  SceneObject* rider = nullptr;
  game::TrackAhead* ahead = nullptr;
  rt.registerScene("Track", [&](Scene& s) {
    rider = &s.createObject("Rider", "Player");
    ahead = &s.createObject("Ahead").addComponent<game::TrackAhead>();
    // A long wall piece whose near end is close though its middle is far, a
    // cube further on, a pickup further still, and a body out there.
    SceneObject& wall = s.createObject("Wall");
    wall.setPosition({3.0f, 0.0f, -200.0f});
    wall.addComponent<BoxCollider>().setSize({0.2f, 3.0f, 300.0f});
    s.createObject("Cube").addComponent<BoxCollider>();
    s.createObject("Pickup").addComponent<SphereCollider>().setTrigger(true);
    SceneObject& prop = s.createObject("Prop");
    prop.addComponent<BoxCollider>();
    prop.addComponent<RigidBody>();
  });
  rt.loadScene("Track");
  Scene& s = *rt.activeScene();
  Collider& cube = *s.find("Cube")->getComponent<Collider>();
  Collider& pickup = *s.find("Pickup")->getComponent<Collider>();
  s.find("Cube")->setPosition({0.0f, 0.0f, -ahead->reach - ahead->stride - 10.0f});
  s.find("Pickup")->setPosition({0.0f, 0.0f, -ahead->reach - 3.0f * ahead->stride});
  s.find("Prop")->setPosition({0.0f, 0.0f, -1000.0f});
  const std::size_t all = world.colliderCount();

  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(s.find("Wall")->getComponent<Collider>()->enabled()) << "its near end is within reach";
  EXPECT_FALSE(cube.enabled());
  EXPECT_FALSE(pickup.enabled());
  EXPECT_TRUE(s.find("Prop")->getComponent<Collider>()->enabled()) << "a body's collider is its own business";
  rt.frame(1.0f / 60.0f);
  EXPECT_EQ(world.colliderCount(), all - 2);

  // Just short of the cube's reach nothing comes; at it, the cube and what
  // lies a stride beyond it, but not the pickup further on.
  const float cubeDue = s.find("Cube")->position().z + 0.5f + ahead->reach;
  rider->setPosition({0.0f, 0.0f, cubeDue + 0.5f});
  rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(cube.enabled());
  rider->setPosition({0.0f, 0.0f, cubeDue - 0.5f});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(cube.enabled());
  EXPECT_FALSE(pickup.enabled());
  rider->setPosition({0.0f, 0.0f, s.find("Pickup")->position().z + 0.5f + ahead->reach});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(pickup.enabled());
  rt.frame(1.0f / 60.0f);
  EXPECT_EQ(world.colliderCount(), all);
}

// A corridor of floor pieces between two walls, as the shell lays it, 20
// long from z = 0 on; the floor pieces in their order.
std::vector<Collider*> layCorridor(Scene& s, float length) {
  std::vector<Collider*> floors;
  for (float z = 0.0f; z > -length; z -= 20.0f) {
    SceneObject& floor = s.createObject("Floor");
    floor.setPosition({0.0f, -0.5f, z - 10.0f});
    floor.addComponent<BoxCollider>().setSize({10.0f, 1.0f, 20.5f});
    floors.push_back(floor.getComponent<Collider>());
    for (float x : {-4.5f, 4.5f}) {
      SceneObject& wall = s.createObject("Wall");
      wall.setPosition({x, 2.0f, z - 10.0f});
      wall.addComponent<BoxCollider>().setSize({1.0f, 4.0f, 20.5f});
    }
  }
  return floors;
}

TEST(TrackAhead, ABodyFarAheadKeepsTheTrackAroundItWhereverItSlides) {
  Runtime rt;
  PhysicsWorld::of(rt);
  Collider* between = nullptr;
  rt.registerScene("Track", [&](Scene& s) {
    s.createObject("Rider", "Player").setPosition({0.0f, 0.0f, 5.0f});
    s.createObject("Ahead").addComponent<game::TrackAhead>();
    between = layCorridor(s, 500.0f)[10];
    // A kicked chair 300 ahead, pushed across the corridor from the level's
    // start as a kick pushes it, and a crate 400 ahead pushed down the
    // corridor.
    SceneObject& chair = s.createObject("Chair");
    chair.setPosition({-2.6f, 0.0f, -300.0f});
    auto& seat = chair.addComponent<BoxCollider>();
    seat.setSize({0.45f, 0.9f, 0.45f});
    seat.setCenter({0.0f, 0.45f, 0.0f});
    chair.addComponent<RigidBody>().setMass(6.0f);
    chair.addComponent<ConstantForce>().relativeForce = {game::Stickman::kKickForce, 0.0f, 0.0f};
    SceneObject& crate = s.createObject("Crate");
    crate.setPosition({0.0f, 0.5f, -400.0f});
    crate.addComponent<BoxCollider>();
    crate.addComponent<RigidBody>().setMass(5.0f);
    crate.addComponent<ConstantForce>().force = {0.0f, 0.0f, -40.0f};
  });
  rt.loadScene("Track");
  Scene& s = *rt.activeScene();
  SceneObject& chair = *s.find("Chair");
  SceneObject& crate = *s.find("Crate");

  for (int i = 0; i < 240; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_NEAR(chair.position().y, 0.0f, 0.05f) << "on its floor";
  EXPECT_GT(chair.position().x, 3.0f) << "kicked across";
  EXPECT_LT(chair.position().x, 4.0f) << "against the wall";
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f) << "on its floor";
  EXPECT_LT(crate.position().z, -440.0f) << "over two pieces that waited at first";
  EXPECT_FALSE(between->enabled()) << "the track between them waits";
}

TEST(TrackAhead, TheTrackKeptForAFarBodyWaitsAgainOnceTheBodyLeavesTheWorld) {
  Runtime rt;
  PhysicsWorld::of(rt);
  SceneObject* rider = nullptr;
  game::TrackAhead* ahead = nullptr;
  std::vector<Collider*> floors;
  rt.registerScene("Track", [&](Scene& s) {
    rider = &s.createObject("Rider", "Player");
    rider->setPosition({0.0f, 0.0f, 5.0f});
    ahead = &s.createObject("Ahead").addComponent<game::TrackAhead>();
    floors = layCorridor(s, 500.0f);
    // A pedestrian 300 ahead, in the world on the level's first frame only
    // (as a far one is), and a crate that stays, 12 beyond him: the floor
    // piece under the pedestrian's feet ends where the crate's begins.
    SceneObject& walker = s.createObject("Walker");
    walker.setPosition({0.0f, 0.0f, -300.0f});
    walker.addComponent<RigidBody>().setUseGravity(false);
    auto& capsule = walker.addComponent<CapsuleCollider>();
    capsule.setRadius(0.3f);
    capsule.setCenter({0.0f, 1.0f, 0.0f});
    SceneObject& crate = s.createObject("Crate");
    crate.setPosition({0.0f, 0.5f, -312.0f});
    crate.addComponent<BoxCollider>();
    crate.addComponent<RigidBody>().setMass(5.0f);
  });
  rt.loadScene("Track");
  Scene& s = *rt.activeScene();
  Collider& walkersFloor = *floors[14];  // from -279.75 to -300.25
  Collider& shared = *floors[15];        // from -299.75 to -320.25, under both
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(walkersFloor.enabled());
  EXPECT_TRUE(shared.enabled());
  EXPECT_FALSE(floors[13]->enabled());

  s.find("Walker")->getComponent<RigidBody>()->setEnabled(false);
  s.find("Walker")->getComponent<Collider>()->setEnabled(false);
  rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(walkersFloor.enabled());
  EXPECT_TRUE(shared.enabled()) << "the crate's floor";
  for (int i = 0; i < 60; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_NEAR(s.find("Crate")->position().y, 0.5f, 0.05f);

  // It comes back with the stride as any other.
  rider->setPosition({0.0f, 0.0f, -279.75f + ahead->reach - 0.5f});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(walkersFloor.enabled());
}

TEST(TrackAhead, FarSpinnersStandStillAndComeBackTurnedAsFarAsOneThatKeptTurning) {
  Runtime rt;
  SceneObject* rider = nullptr;
  std::vector<SceneObject*> spinners;
  auto spinner = [&](Scene& s, float z) {
    SceneObject& o = s.createObject("Gem");
    o.setPosition({0.0f, 0.0f, z});
    o.addComponent<game::WheelRotate>().RotateSpeed = 3.0f;
    spinners.push_back(&o);
  };
  rt.registerScene("Track", [&](Scene& s) {
    rider = &s.createObject("Rider", "Player");
    spinner(s, -10.0f);
    // Far ones on either side of the track ahead in the frame's order.
    spinner(s, -400.0f);
    s.createObject("Ahead").addComponent<game::TrackAhead>();
    spinner(s, -400.0f);
  });
  rt.loadScene("Track");
  auto turned = [&](int i) { return spinners[i]->localRotation(); };
  rt.frame(1.0f / 60.0f);
  rt.frame(1.0f / 60.0f);
  const Quat still = turned(2);
  for (int i = 0; i < 500; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(spinners[1]->getComponent<game::WheelRotate>()->enabled());
  EXPECT_EQ(turned(2), still);

  rider->setPosition({0.0f, 0.0f, -400.0f + 100.0f});
  rt.frame(1.0f / 60.0f);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(spinners[i]->getComponent<game::WheelRotate>()->enabled());
    EXPECT_NEAR(std::abs(glm::dot(turned(i), turned(0))), 1.0f, 1e-5f);
  }
  rt.frame(1.0f / 60.0f);
  EXPECT_NEAR(std::abs(glm::dot(turned(2), turned(0))), 1.0f, 1e-5f) << "and turns on with the others";
}

}  // namespace
