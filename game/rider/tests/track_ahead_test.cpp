// The track ahead of the rider: its still colliders far ahead wait outside
// the physics world from before its first step and come back as he nears,
// and a far body that gravity holds never waits nor loses the track around
// it while it stays in the world.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/characters/stickman.h"
#include "game/characters/stickman_pose.h"
#include "game/content/people.h"
#include "game/progress/level_generate.h"
#include "game/rider/followers.h"
#include "game/scenes/school.h"

using namespace engine;

namespace {

// One fixed step a frame: the level's first frame steps the world.
constexpr RuntimeSettings kStepEveryFrame{1.0f / 60.0f};

// The colliders in the world as each step's Bullet work begins.
class CollidersAtEachStep : public PhysicsWorld::BulletStepObserver {
 public:
  explicit CollidersAtEachStep(PhysicsWorld& world) : world_(world) { world.setBulletStepObserver(this); }
  ~CollidersAtEachStep() { world_.setBulletStepObserver(nullptr); }
  CollidersAtEachStep(const CollidersAtEachStep&) = delete;
  CollidersAtEachStep& operator=(const CollidersAtEachStep&) = delete;
  void bulletStepBegins() override { counts.push_back(world_.colliderCount()); }
  void bulletStepEnded() override {}
  std::vector<std::size_t> counts;

 private:
  PhysicsWorld& world_;
};

// Lays out what `lay` makes on its first frame, then tells the track ahead,
// as the track builder does.
class LaysOut : public Cloneable<LaysOut, Behaviour> {
 public:
  std::function<void(Scene&)> lay;
  void onFirstFrame() override {
    lay(*object().scene());
    if (game::LevelLaidOut* ahead = game::LevelLaidOut::current) ahead->levelLaidOut();
  }
};

TEST(TrackAhead, FarStillCollidersWaitOutsideTheWorldAndComeBackAStrideAtATime) {
  Runtime rt(kStepEveryFrame);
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
  CollidersAtEachStep seen(world);

  rt.frame(1.0f / 60.0f);
  EXPECT_EQ(seen.counts, std::vector<std::size_t>{all - 2}) << "switched off on its first frame, before the step";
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

// A crate of mass 5, a unit cube resting on the corridor's floor at z.
SceneObject& crateAt(Scene& s, const char* name, float z) {
  SceneObject& crate = s.createObject(name);
  crate.setPosition({0.0f, 0.5f, z});
  crate.addComponent<BoxCollider>();
  crate.addComponent<RigidBody>().setMass(5.0f);
  return crate;
}

// The rider 5 before a corridor 500 long, the track ahead, and the crates
// `crates` lays in the scene.
struct CorridorAhead {
  explicit CorridorAhead(std::function<void(Scene&)> crates) : world(PhysicsWorld::of(rt)) {
    rt.registerScene("Track", [this, crates = std::move(crates)](Scene& s) {
      rider = &s.createObject("Rider", "Player");
      rider->setPosition({0.0f, 0.0f, 5.0f});
      ahead = &s.createObject("Ahead").addComponent<game::TrackAhead>();
      floors = layCorridor(s, 500.0f);
      crates(s);
    });
    rt.loadScene("Track");
  }
  SceneObject& find(const char* name) { return *rt.activeScene()->find(name); }
  Runtime rt;
  PhysicsWorld& world;
  SceneObject* rider = nullptr;
  game::TrackAhead* ahead = nullptr;
  std::vector<Collider*> floors;
};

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
  // A box 300 ahead, in the world on the level's first frame only, and a
  // crate that stays, 12 beyond it: the floor piece under the box ends where
  // the crate's begins.
  CorridorAhead track([](Scene& s) {
    crateAt(s, "Box", -300.0f);
    crateAt(s, "Crate", -312.0f);
  });
  Runtime& rt = track.rt;
  Collider& boxesFloor = *track.floors[14];  // from -279.75 to -300.25
  Collider& shared = *track.floors[15];      // from -299.75 to -320.25, under both
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(boxesFloor.enabled());
  EXPECT_TRUE(shared.enabled());
  EXPECT_FALSE(track.floors[13]->enabled());

  track.find("Box").getComponent<RigidBody>()->setEnabled(false);
  track.find("Box").getComponent<Collider>()->setEnabled(false);
  rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(boxesFloor.enabled());
  EXPECT_TRUE(shared.enabled()) << "the crate's floor";
  for (int i = 0; i < 60; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_NEAR(track.find("Crate").position().y, 0.5f, 0.05f);

  // It comes back with the stride as any other.
  track.rider->setPosition({0.0f, 0.0f, -279.75f + track.ahead->reach - 0.5f});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(boxesFloor.enabled());
}

// Bullet goes through a sleeping body every step: one asleep far ahead leaves
// the world with the track kept for it, and comes back asleep where it lay.
TEST(TrackAhead, ABodyAsleepFarAheadWaitsWithItsTrackAndComesBackAsleep) {
  CorridorAhead track([](Scene& s) { crateAt(s, "Crate", -310.0f); });
  Runtime& rt = track.rt;
  SceneObject& crate = track.find("Crate");
  RigidBody& body = *crate.getComponent<RigidBody>();
  Collider& floor = *track.floors[15];  // from -299.75 to -320.25
  rt.frame(1.0f / 60.0f);
  const std::size_t inWorld = track.world.colliderCount();
  ASSERT_TRUE(floor.enabled());
  int frames = 0;
  while (body.enabled() && ++frames < 600) rt.frame(1.0f / 60.0f);
  ASSERT_FALSE(body.enabled()) << "put away once asleep";
  const Vec3 lay = crate.position();
  EXPECT_NEAR(lay.y, 0.5f, 0.05f);
  EXPECT_FALSE(crate.getComponent<Collider>()->enabled());
  EXPECT_FALSE(floor.enabled());
  rt.frame(1.0f / 60.0f);
  EXPECT_EQ(track.world.colliderCount(), inWorld - 4) << "the crate, its floor and walls";

  track.rider->setPosition({0.0f, 0.0f, lay.z + track.ahead->reach - 0.5f});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(floor.enabled());
  EXPECT_TRUE(body.enabled());
  EXPECT_TRUE(crate.getComponent<Collider>()->enabled());
  for (int i = 0; i < 30; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(body.isSleeping());
  EXPECT_EQ(crate.position(), lay);
}

// A level laid out on a builder's first frame, whichever first frame comes
// first, the builder's or the track ahead's: what lies far ahead is never in
// the world, the floor under a far pedestrian (whom gravity does not pull)
// included, only the track around a crate that gravity holds.
TEST(TrackAhead, AFarLevelLaidOutNeverEntersTheWorld) {
  for (const bool aheadFirst : {false, true}) {
    SCOPED_TRACE(aheadFirst ? "the track ahead's first frame first" : "the builder's first frame first");
    Runtime rt(kStepEveryFrame);
    PhysicsWorld& world = PhysicsWorld::of(rt);
    std::vector<Collider*> floors;
    rt.registerScene("Track", [&](Scene& s) {
      s.createObject("Rider", "Player").setPosition({0.0f, 0.0f, 5.0f});
      auto ahead = [&] { s.createObject("Ahead").addComponent<game::TrackAhead>(); };
      if (aheadFirst) ahead();
      s.createObject("Builder").addComponent<LaysOut>().lay = [&](Scene& level) {
        floors = layCorridor(level, 500.0f);
        SceneObject& walker = level.createObject("Walker");
        walker.setPosition({0.0f, 0.0f, -290.0f});
        walker.addComponent<RigidBody>().setUseGravity(false);
        auto& capsule = walker.addComponent<CapsuleCollider>();
        capsule.setRadius(0.3f);
        capsule.setCenter({0.0f, 1.0f, 0.0f});
        crateAt(level, "Crate", -410.0f);
      };
      if (!aheadFirst) ahead();
    });
    rt.loadScene("Track");
    CollidersAtEachStep seen(world);
    rt.frame(1.0f / 60.0f);
    rt.frame(1.0f / 60.0f);
    // The floor and walls of the pieces that begin within reach and a stride
    // (8), those of the crate's piece, the walker's capsule and the crate.
    EXPECT_EQ(seen.counts, (std::vector<std::size_t>{8 * 3 + 3 + 2, 8 * 3 + 3 + 2}));
    EXPECT_FALSE(floors[14]->enabled()) << "the walker's";
    EXPECT_TRUE(floors[20]->enabled()) << "the crate's";
    EXPECT_NEAR(rt.activeScene()->find("Crate")->position().y, 0.5f, 1e-3f);
  }
}

// Laid out again (a tool's rebuild moves the finish), what waited of the last
// level is sorted afresh where it is now.
TEST(TrackAhead, ALevelLaidOutAgainSortsWhatWaitedAfresh) {
  Runtime rt;
  PhysicsWorld::of(rt);
  game::TrackAhead* ahead = nullptr;
  rt.registerScene("Track", [&](Scene& s) {
    s.createObject("Rider", "Player");
    ahead = &s.createObject("Ahead").addComponent<game::TrackAhead>();
    s.createObject("Finish").addComponent<BoxCollider>();
  });
  rt.loadScene("Track");
  SceneObject& finish = *rt.activeScene()->find("Finish");
  finish.setPosition({0.0f, 0.0f, -400.0f});
  rt.frame(1.0f / 60.0f);
  ASSERT_FALSE(finish.getComponent<Collider>()->enabled());

  finish.setPosition({0.0f, 0.0f, -50.0f});
  ahead->levelLaidOut();
  EXPECT_TRUE(finish.getComponent<Collider>()->enabled()) << "within reach now";
  finish.setPosition({0.0f, 0.0f, -600.0f});
  ahead->levelLaidOut();
  EXPECT_FALSE(finish.getComponent<Collider>()->enabled());
  rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(finish.getComponent<Collider>()->enabled());
}

// The School scene on the largest record, at the game's fixed step: the
// level's first step comes in its second frame, once the pedestrians far
// ahead have left the world, and holds only what stays in it (the track is
// not kept for them).
TEST(TrackAhead, TheLargestShippedRecordsFarTrackNeverEntersTheWorld) {
  Runtime rt;
  auto prefs = store::makeMemoryStore();
  prefs->setInt("LevelCount", game::kShippedLevelRecords);
  rt.provide<store::KeyValueStore>(prefs);
  rt.provide(std::make_shared<data::Records>(std::filesystem::path(SKATER_SOURCE_DIR) / "assets"));
  rt.provide(std::make_shared<data::TemplateCatalogue>());
  PhysicsWorld& world = PhysicsWorld::of(rt);
  CollidersAtEachStep seen(world);
  rt.registerScene("School", game::buildSchool);
  rt.loadScene("School");
  rt.frame(1.0f / 60.0f);
  rt.frame(1.0f / 60.0f);
  ASSERT_EQ(seen.counts.size(), 1u);
  EXPECT_EQ(seen.counts[0], world.colliderCount()) << "nothing far came in and went out again";
  std::size_t waiting = 0;
  for (const Collider* c : game::LevelGenerate::instante->Level->getComponentsInChildren<Collider>()) {
    if (!c->enabled() && !c->attachedRigidBody()) ++waiting;
  }
  EXPECT_GT(waiting, world.colliderCount()) << "more of the level waits than is in the world";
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

TEST(TrackAhead, FarPedestriansWaitWhereTheyStandAndWalkOnWhenTheRiderComes) {
  Runtime rt;
  SceneObject* rider = nullptr;
  game::Stickman* near = nullptr;
  game::Stickman* far = nullptr;
  rt.registerScene("Track", [&](Scene& s) {
    rider = &s.createObject("Rider", "Player");
    s.createObject("Ahead").addComponent<game::TrackAhead>();
    // Laid out as the builder lays a level out: in a first frame, so that
    // the pedestrians have theirs only in the frame after.
    s.createObject("Builder").addComponent<LaysOut>().lay = [&](Scene& scene) {
      auto walker = [&](float z) {
        SceneObject& w = scene.add(game::content::makePedestrian("Walker"));
        w.setPosition({-1.0f, 0.0f, z});
        std::vector<Ref<SceneObject>> points;
        for (float x : {2.0f, -2.0f}) {
          SceneObject& p = scene.createObject("Point");
          p.setPosition({x, 0.0f, z});
          points.emplace_back(p);
        }
        game::Stickman& man = *w.getComponent<game::Stickman>();
        man.takePath(points);
        return &man;
      };
      near = walker(-20.0f);
      far = walker(-400.0f);
    };
  });
  rt.loadScene("Track");
  for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60.0f);
  const Vec3 waitedAt = far->object().position();
  const Vec3 nearAt = near->object().position();
  for (int i = 0; i < 120; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_FALSE(far->enabled());
  EXPECT_FALSE(far->anim->enabled());
  EXPECT_FALSE(far->object().getComponent<game::StickmanPose>()->enabled());
  EXPECT_EQ(far->object().position(), waitedAt);
  EXPECT_GT(glm::distance(near->object().position(), nearAt), 1.0f) << "one within reach walks";

  rider->setPosition({0.0f, 0.0f, -400.0f + 100.0f});
  rt.frame(1.0f / 60.0f);
  EXPECT_TRUE(far->enabled());
  EXPECT_TRUE(far->anim->enabled());
  EXPECT_TRUE(far->object().getComponent<game::StickmanPose>()->enabled());
  for (int i = 0; i < 120; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_GT(glm::distance(far->object().position(), waitedAt), 1.0f) << "and walks on from where he stood";
}

}  // namespace
