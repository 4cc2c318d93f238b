// The track ahead of the rider: its still colliders far ahead wait outside
// the physics world and come back as he nears, and a far body never waits
// nor loses the track around it.
#include <gtest/gtest.h>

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

TEST(TrackAhead, ABodyFarAheadKeepsTheTrackAroundItWhereverItSlides) {
  Runtime rt;
  PhysicsWorld::of(rt);
  Collider* between = nullptr;
  rt.registerScene("Track", [&](Scene& s) {
    s.createObject("Rider", "Player").setPosition({0.0f, 0.0f, 5.0f});
    s.createObject("Ahead").addComponent<game::TrackAhead>();
    // A corridor of floor pieces between two walls, as the shell lays it.
    for (float z = 0.0f; z > -500.0f; z -= 20.0f) {
      SceneObject& floor = s.createObject("Floor");
      floor.setPosition({0.0f, -0.5f, z - 10.0f});
      floor.addComponent<BoxCollider>().setSize({10.0f, 1.0f, 20.5f});
      if (z == -200.0f) between = floor.getComponent<Collider>();
      for (float x : {-4.5f, 4.5f}) {
        SceneObject& wall = s.createObject("Wall");
        wall.setPosition({x, 2.0f, z - 10.0f});
        wall.addComponent<BoxCollider>().setSize({1.0f, 4.0f, 20.5f});
      }
    }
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

}  // namespace
