#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;
constexpr float kStep = 1.0f / 60.0f;

RuntimeSettings settings() {
  RuntimeSettings s;
  s.fixedDeltaTime = kStep;
  return s;
}

// Writes "<event> <other object>@<frame>" for every contact call, into its
// own journal or one that outlives it.
class ContactLog : public Cloneable<ContactLog, Behaviour> {
 public:
  explicit ContactLog(Journal* out = nullptr) : out_(out) {}
  void onTriggerEnter(Collider& other) override { note("enter", other.object()); }
  void onTriggerExit(Collider& other) override { note("exit", other.object()); }
  void onCollisionEnter(const Collision& c) override {
    note("hit", *c.object);
    collisions.push_back(c);
  }
  Journal events;
  std::vector<Collision> collisions;

 private:
  void note(const char* what, const SceneObject& other) {
    (out_ ? *out_ : events)
        .push_back(std::string(what) + " " + other.name() + "@" + std::to_string(runtime().frameCount()));
  }
  Journal* out_;
};

// Runs a function every frame (after the physics step), with the frame number.
class EveryFrame : public Cloneable<EveryFrame, Behaviour> {
 public:
  explicit EveryFrame(std::function<void(SceneObject&, std::uint64_t)> fn) : fn_(std::move(fn)) {}
  void onFrame() override { fn_(object(), runtime().frameCount()); }

 private:
  std::function<void(SceneObject&, std::uint64_t)> fn_;
};

// Moves its object 0.5 along -z every frame.
void moveAlongMinusZ(SceneObject& o, std::uint64_t) { o.setPosition(o.position() + Vec3(0, 0, -0.5f)); }

// A kinematic body at the origin whose trigger box of `size` meets by
// bounds, its contacts written to `events`.
SceneObject& addBoundsVolume(Scene& s, const char* name, const Vec3& size, Journal& events) {
  auto& o = s.createObject(name);
  o.addComponent<RigidBody>().setKinematic(true);
  auto& volume = o.addComponent<BoxCollider>();
  volume.setSize(size);
  volume.setTrigger(true);
  volume.setMeetsByBounds(true);
  o.addComponent<ContactLog>(&events);
  return o;
}

// A sweeping volume: 2 x 2 x 4, moving 0.5 along -z every frame.
SceneObject& addSweeper(Scene& s, Journal& events) {
  SceneObject& sweeper = addBoundsVolume(s, "Sweeper", Vec3(2, 2, 4), events);
  sweeper.addComponent<EveryFrame>(moveAlongMinusZ);
  return sweeper;
}

// Deactivates whatever it enters, as a pickup does.
class Picker : public Cloneable<Picker, Behaviour> {
 public:
  void onTriggerEnter(Collider& other) override { other.object().setActive(false); }
};

// A ContactLog that hears contacts while switched off.
class ListensWhenOff : public Cloneable<ListensWhenOff, ContactLog> {
 public:
  using Cloneable::Cloneable;
  bool hearsContactsWhenDisabled() const override { return true; }
};

class ThrowsOnEnter : public Cloneable<ThrowsOnEnter, Behaviour> {
 public:
  void onTriggerEnter(Collider&) override { throw std::runtime_error("contact handler failed"); }
};

struct Corridor {
  SceneObject* rider = nullptr;
  SceneObject* gate = nullptr;
  Journal riderEvents;
  Journal gateEvents;
};

enum class RiderBody { Kinematic, DynamicWithoutGravity };

struct CorridorSetup {
  RiderBody body = RiderBody::Kinematic;
  bool capsuleIsTrigger = true;
  // The gate comes to the rider instead, moved by its transform.
  bool gateMoves = false;
  // The gate's depth comes from its object's scale.
  bool gateScaled = false;
  // The capsule is rebuilt (a lower height) while inside the gate.
  bool reshapeInside = false;
  // The gate, or the rider's capsule, meets by bounds.
  bool gateByBounds = false;
  bool riderByBounds = false;
  // The gate gets a kinematic body while the rider is inside it.
  bool gateGainsBody = false;
};

// A rider capsule that game code moves 0.3 along -z every frame, and a 2 deep
// trigger gate from z = -8.91 to -10.91. The physics step of frame f sees the
// rider at z = -0.3 (f - 1): in frame 29 its front (z - 0.5) is 0.01 short of
// the gate, near enough for Bullet to report a point at positive distance;
// it overlaps from frame 30 and is clear of the gate's far side in frame 40.
void buildCorridor(Corridor& c, Scene& s, const CorridorSetup& setup = {}) {
  auto moveAlong = [](float dz) {
    return [dz](SceneObject& o, std::uint64_t) { o.setPosition(o.position() + Vec3(0, 0, dz)); };
  };
  c.rider = &s.createObject("Rider", "Player");
  auto& body = c.rider->addComponent<RigidBody>();
  body.setUseGravity(false);
  body.setKinematic(setup.body == RiderBody::Kinematic);
  auto& capsule = c.rider->addComponent<CapsuleCollider>();
  capsule.setRadius(0.5f);
  capsule.setHeight(2.0f);
  capsule.setTrigger(setup.capsuleIsTrigger);
  capsule.setMeetsByBounds(setup.riderByBounds);
  c.rider->addComponent<ContactLog>(&c.riderEvents);

  c.gate = &s.createObject("Gate", "ChangeWord");
  c.gate->setPosition(Vec3(0, 0, -9.91f));
  auto& box = c.gate->addComponent<BoxCollider>();
  box.setSize(Vec3(4, 4, setup.gateScaled ? 0.5f : 2.0f));
  if (setup.gateScaled) c.gate->setLocalScale(Vec3(1, 1, 4));
  box.setTrigger(true);
  box.setMeetsByBounds(setup.gateByBounds);
  c.gate->addComponent<ContactLog>(&c.gateEvents);
  if (setup.reshapeInside) {
    c.rider->addComponent<EveryFrame>([&capsule](SceneObject&, std::uint64_t frame) {
      if (frame == 34) capsule.setHeight(1.5f);
    });
  }
  if (setup.gateGainsBody) {
    c.gate->addComponent<EveryFrame>([](SceneObject& gate, std::uint64_t frame) {
      if (frame == 34) gate.addComponent<RigidBody>().setKinematic(true);
    });
  }
  if (setup.gateMoves) {
    c.gate->addComponent<EveryFrame>(moveAlong(0.3f));
  } else {
    c.rider->addComponent<EveryFrame>(moveAlong(-0.3f));
  }
}

void run(Runtime& rt, int frames) {
  for (int i = 0; i < frames; ++i) rt.frame(kStep);
}

TEST(Physics, CapsuleMovedByTransformEntersAndLeavesATriggerOnceAtTheRightFrames) {
  struct Case {
    const char* name;
    CorridorSetup setup;
  };
  const Case cases[] = {
      {"kinematic, trigger capsule", {RiderBody::Kinematic, true}},
      {"kinematic, solid capsule", {RiderBody::Kinematic, false}},
      {"dynamic without gravity, trigger capsule", {RiderBody::DynamicWithoutGravity, true}},
      {"static gate moved onto a still rider", {RiderBody::Kinematic, true, true}},
      {"gate depth from its scale", {RiderBody::Kinematic, true, false, true}},
      {"capsule reshaped inside the gate keeps the pair", {RiderBody::Kinematic, true, false, false, true}},
      // Along z the capsule's bounding box is its shape: the same frames.
      {"gate meeting by bounds", {.gateByBounds = true}},
      {"gate meeting by bounds, moved onto a still rider", {.gateMoves = true, .gateByBounds = true}},
      {"rider's capsule meeting by bounds", {.riderByBounds = true}},
      {"capsule meeting by bounds reshaped inside the gate keeps the pair",
       {.reshapeInside = true, .riderByBounds = true}},
      // The gate goes from the still colliders to the bodies' triggers.
      {"gate given a body inside a capsule meeting by bounds keeps the pair",
       {.riderByBounds = true, .gateGainsBody = true}},
      {"solid capsule: meets by its shape whatever it is set to", {.capsuleIsTrigger = false, .riderByBounds = true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Runtime rt(settings());
    Corridor c;
    rt.registerScene("S", [&](Scene& s) { buildCorridor(c, s, k.setup); });
    ASSERT_TRUE(rt.loadScene("S"));
    run(rt, 70);
    EXPECT_EQ(c.riderEvents, (Journal{"enter Gate@30", "exit Gate@40"}));
    EXPECT_EQ(c.gateEvents, (Journal{"enter Rider@30", "exit Rider@40"}));
    // Moved only by its transform: the body never drifted from it.
    EXPECT_NEAR(c.rider->position().z, k.setup.gateMoves ? 0.0f : -0.3f * 70, 1e-3f);
    EXPECT_NEAR(c.rider->position().y, 0.0f, 1e-6f);
  }
}

TEST(Physics, BodyFallingOntoABoxGetsOneCollisionOnItsColliderAndItsBody) {
  Runtime rt(settings());
  ContactLog* groundLog = nullptr;
  ContactLog* ballLog = nullptr;
  ContactLog* shellLog = nullptr;
  SceneObject* ball = nullptr;
  RigidBody* ballBody = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    auto& ground = s.createObject("Ground");
    ground.addComponent<BoxCollider>().setSize(Vec3(10, 1, 10));
    groundLog = &ground.addComponent<ContactLog>();
    ball = &s.createObject("Ball");
    ball->setPosition(Vec3(0, 3, 0));
    ballBody = &ball->addComponent<RigidBody>();
    ballLog = &ball->addComponent<ContactLog>();
    // The collider sits on a child with no body of its own.
    auto& shell = s.createObject("Shell", "Untagged", ball);
    shell.addComponent<SphereCollider>().setRadius(0.5f);
    shellLog = &shell.addComponent<ContactLog>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 240);  // falls 2 m, lands, rests (and falls asleep)

  ASSERT_EQ(groundLog->collisions.size(), 1u) << ::testing::PrintToString(groundLog->events);
  ASSERT_EQ(ballLog->collisions.size(), 1u) << ::testing::PrintToString(ballLog->events);
  ASSERT_EQ(shellLog->collisions.size(), 1u);
  EXPECT_EQ(ballLog->events, shellLog->events);
  EXPECT_EQ(ballLog->events[0].rfind("hit Ground@", 0), 0u);
  EXPECT_EQ(groundLog->events[0].rfind("hit Shell@", 0), 0u);

  const Collision& onBall = ballLog->collisions[0];
  EXPECT_EQ(onBall.rigidBody, nullptr);
  EXPECT_GT(onBall.relativeVelocity.y, 4.0f);  // the ground comes up at about 6 m/s
  EXPECT_GT(onBall.normal.y, 0.9f);
  EXPECT_NEAR(onBall.point.y, 0.5f, 0.05f);
  const Collision& onGround = groundLog->collisions[0];
  EXPECT_EQ(onGround.rigidBody, ballBody);
  EXPECT_EQ(onGround.object->name(), "Shell");
  EXPECT_LT(onGround.relativeVelocity.y, -4.0f);

  // It rests on the box, and the written-back pose is the simulated one.
  EXPECT_NEAR(ball->position().y, 1.0f, 0.02f);
  EXPECT_NEAR(glm::length(ballBody->velocity()), 0.0f, 0.05f);
}

// A crate resting on a plank, both bodies: ignored, the crate falls through
// the plank to the ground without a collision and the plank's trigger says it
// left; heard again, a crate dropped onto the plank lands on it.
TEST(Physics, BodiesThatIgnoreEachOtherPassThroughUntilTheyMeetAgain) {
  Runtime rt(settings());
  SceneObject* crate = nullptr;
  SceneObject* plank = nullptr;
  ContactLog* crateLog = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    s.createObject("Ground").addComponent<BoxCollider>().setSize(Vec3(10, 1, 10));  // top at y 0.5
    plank = &s.createObject("Plank");
    plank->setPosition(Vec3(0, 2, 0));
    plank->addComponent<RigidBody>().setKinematic(true);
    plank->addComponent<BoxCollider>().setSize(Vec3(4, 0.2f, 4));  // top at y 2.1
    auto& sensor = s.createObject("Sensor", "Untagged", plank);
    auto& zone = sensor.addComponent<BoxCollider>();
    zone.setSize(Vec3(4, 1, 4));
    zone.setCenter(Vec3(0, 0.6f, 0));
    zone.setTrigger(true);
    crate = &s.createObject("Crate");
    crate->setPosition(Vec3(0, 2.7f, 0));
    crate->addComponent<RigidBody>();
    crate->addComponent<BoxCollider>();
    crateLog = &crate->addComponent<ContactLog>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 60);
  EXPECT_NEAR(crate->position().y, 2.6f, 0.02f) << "resting on the plank";
  ASSERT_EQ(crateLog->collisions.size(), 1u);
  EXPECT_EQ(crateLog->collisions[0].object->name(), "Plank");
  crateLog->events.clear();
  crateLog->collisions.clear();

  PhysicsWorld& world = PhysicsWorld::of(rt);
  world.ignoreCollision(*plank->getComponent<RigidBody>(), *crate->getComponent<RigidBody>());
  run(rt, 90);
  EXPECT_NEAR(crate->position().y, 1.0f, 0.02f) << "through the plank, onto the ground";
  ASSERT_EQ(crateLog->collisions.size(), 1u) << ::testing::PrintToString(crateLog->events);
  EXPECT_EQ(crateLog->collisions[0].object->name(), "Ground");
  EXPECT_EQ(crateLog->events.front().rfind("exit Sensor@", 0), 0u) << ::testing::PrintToString(crateLog->events);

  world.ignoreCollision(*plank->getComponent<RigidBody>(), *crate->getComponent<RigidBody>(), false);
  crate->setPosition(Vec3(0, 3.5f, 0));
  crateLog->collisions.clear();
  run(rt, 90);
  EXPECT_NEAR(crate->position().y, 2.6f, 0.02f) << "the plank holds it again";
  ASSERT_FALSE(crateLog->collisions.empty());
  EXPECT_EQ(crateLog->collisions[0].object->name(), "Plank");
}

TEST(Physics, LeavingTheWorldInsideATriggerEndsThePairWithoutALeave) {
  struct Case {
    const char* name;
    std::function<void(Corridor&)> leave;
    std::function<void(Corridor&)> comeBack;
    bool destroysRider = false;
    CorridorSetup setup = {};
  };
  const Case cases[] = {
      {"rider deactivated", [](Corridor& c) { c.rider->setActive(false); },
       [](Corridor& c) { c.rider->setActive(true); }},
      {"rider destroyed", [](Corridor& c) { c.rider->destroy(); }, nullptr, true},
      {"gate deactivated", [](Corridor& c) { c.gate->setActive(false); }, [](Corridor& c) { c.gate->setActive(true); }},
      {"gate collider disabled", [](Corridor& c) { c.gate->getComponent<BoxCollider>()->setEnabled(false); },
       [](Corridor& c) { c.gate->getComponent<BoxCollider>()->setEnabled(true); }},
      {"rider deactivated in a gate that meets by bounds",
       [](Corridor& c) { c.rider->setActive(false); },
       [](Corridor& c) { c.rider->setActive(true); },
       false,
       {.gateByBounds = true}},
      {"gate that meets by bounds deactivated",
       [](Corridor& c) { c.gate->setActive(false); },
       [](Corridor& c) { c.gate->setActive(true); },
       false,
       {.gateByBounds = true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Runtime rt(settings());
    Corridor c;
    rt.registerScene("S", [&](Scene& s) {
      buildCorridor(c, s, k.setup);
      // The controller moves the rider while it is switched off too, out of
      // the gate, and switches things back on once it is clear.
      auto& controller = s.createObject("Controller");
      controller.addComponent<EveryFrame>([&c, &k](SceneObject&, std::uint64_t frame) {
        if (frame == 34) k.leave(c);
        if (frame > 34 && !k.destroysRider && !c.rider->activeSelf()) {
          c.rider->setPosition(c.rider->position() + Vec3(0, 0, -0.3f));
        }
        if (frame == 45 && k.comeBack) k.comeBack(c);
      });
    });
    ASSERT_TRUE(rt.loadScene("S"));
    run(rt, 70);
    EXPECT_EQ(c.gateEvents, (Journal{"enter Rider@30"}));
    EXPECT_EQ(c.riderEvents, (Journal{"enter Gate@30"}));
    EXPECT_EQ(PhysicsWorld::of(rt).colliderCount(), k.destroysRider ? 1u : 2u);
  }
}

TEST(Physics, ATriggerMeetingByBoundsMeetsTheBoxesItOverlapsUnderThePairRules) {
  // A sweeper (a kinematic body, its trigger box 2 x 2 x 4 meeting by bounds,
  // a solid box on a child) moves 0.5 along -z every frame; the step of
  // frame f sees it centred at z = -0.5 (f - 1).
  Runtime rt(settings());
  Journal sweeperEvents, lonelyEvents;
  rt.registerScene("S", [&](Scene& s) {
    auto& sweeper = addSweeper(s, sweeperEvents);
    auto& own = s.createObject("Own", "Untagged", &sweeper);
    // Inside the volume, but of its body: never met; above the boxes below.
    own.setLocalPosition(Vec3(0, 0.8f, 1.5f));
    own.addComponent<BoxCollider>().setSize(Vec3(0.3f));
    auto place = [&s](const char* name, const Vec3& at) -> SceneObject& {
      auto& o = s.createObject(name);
      o.setPosition(at);
      return o;
    };
    // Overlaps from the step that sees z <= -2.75 (frame 7) until z < -7.75 (frame 17).
    place("Crate", Vec3(0, 0, -5.25f)).addComponent<BoxCollider>();
    // Its sphere misses the volume's edge by 0.07, its box overlaps it.
    place("Ball", Vec3(1.4f, 1.4f, -5.25f)).addComponent<SphereCollider>().setRadius(0.5f);
    place("Aside", Vec3(2.6f, 0, -5.25f)).addComponent<BoxCollider>();
    // Without a body it meets only bodies: the sweeper's own solid, not the crate beside it.
    auto& lonely = place("Lonely", Vec3(0, 0, -20.25f));
    auto& trigger = lonely.addComponent<BoxCollider>();
    trigger.setSize(Vec3(1, 3, 1));
    trigger.setTrigger(true);
    trigger.setMeetsByBounds(true);
    lonely.addComponent<ContactLog>(&lonelyEvents);
    place("Beside", Vec3(0, 0, -21.25f)).addComponent<BoxCollider>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 60);
  EXPECT_EQ(sweeperEvents, (Journal{"enter Crate@7", "enter Ball@7", "exit Crate@17", "exit Ball@17", "enter Beside@39",
                                    "enter Lonely@44", "exit Lonely@46", "exit Beside@49"}));
  EXPECT_EQ(lonelyEvents, (Journal{"enter Own@44", "exit Own@46"}));
}

TEST(Physics, ATriggerMeetingByBoundsSeesStillCollidersComeGoAndMoveWhileItKeepsStill) {
  // A still volume (a kinematic body, its trigger box 4 x 4 x 4 meeting by
  // bounds) and boxes that game code switches on, off and moves after the
  // start: changes made in frame f are seen by the step of frame f + 1.
  Runtime rt(settings());
  Journal volumeEvents;
  rt.registerScene("S", [&](Scene& s) {
    addBoundsVolume(s, "Volume", Vec3(4), volumeEvents);
    auto place = [&s](const char* name, const Vec3& at, bool active) -> SceneObject& {
      auto& o = s.createObject(name);
      o.setPosition(at);
      o.addComponent<BoxCollider>();
      o.setActive(active);
      return o;
    };
    SceneObject& arrival = place("Arrival", Vec3(0, 0, 1), false);
    SceneObject& mover = place("Mover", Vec3(10, 0, 0), true);
    SceneObject& leaver = place("Leaver", Vec3(0, 1, 0), true);
    auto& controller = s.createObject("Controller");
    controller.addComponent<EveryFrame>([&arrival, &mover, &leaver](SceneObject&, std::uint64_t frame) {
      if (frame == 5) arrival.setActive(true);
      if (frame == 10) mover.setPosition(Vec3(2.4f, 0, 0));
      if (frame == 15) leaver.setPosition(Vec3(0, 10, 0));
      if (frame == 20) arrival.setActive(false);
    });
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 30);
  EXPECT_EQ(volumeEvents, (Journal{"enter Leaver@1", "enter Arrival@6", "enter Mover@11", "exit Leaver@16"}));
}

TEST(Physics, ATriggerMeetingByBoundsThatWandersMeetsEachStillColliderExactlyWhileTheirBoxesOverlap) {
  // A volume 2 x 2 x 2 meeting by bounds wanders among a grid of still boxes
  // of three sizes: a step of 0.1 or a jump of 0.5 along each axis every
  // frame, forward and back. Its edges (at 0.05 past a tenth) never meet
  // theirs (at a tenth), so the overlap is plain to work out here: the
  // volume is inside exactly the boxes it overlaps where the last frame put
  // it, since the step of frame f sees the move of frame f - 1.
  struct Box {
    std::string name;
    Vec3 centre;
    float half;
  };
  std::vector<Box> boxes;
  const float halves[] = {0.3f, 0.5f, 0.7f};
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y) {
      for (int z = -1; z <= 1; ++z) {
        const float half = halves[(x + 2 * y + 3 * z + 6) % 3];
        boxes.push_back({"Box" + std::to_string(boxes.size()), Vec3(2.0f * x, 2.0f * y, 2.0f * z), half});
      }
    }
  }
  // Tenths of a unit along each axis, about the centre of the grid.
  std::array<int, 3> at{0, 0, 0};
  auto centreOf = [](const std::array<int, 3>& tenths) {
    return Vec3(tenths[0] * 0.1f + 0.05f, tenths[1] * 0.1f + 0.05f, tenths[2] * 0.1f + 0.05f);
  };
  auto overlapped = [&](const Vec3& centre) {
    std::set<std::string> names;
    for (const Box& b : boxes) {
      const Vec3 gap = glm::abs(b.centre - centre);
      if (gap.x < 1.0f + b.half && gap.y < 1.0f + b.half && gap.z < 1.0f + b.half) names.insert(b.name);
    }
    return names;
  };
  std::set<std::string> inside;
  std::vector<std::string> faults;
  Runtime rt(settings());
  Journal journal;
  rt.registerScene("S", [&](Scene& s) {
    SceneObject& volume = addBoundsVolume(s, "Volume", Vec3(2), journal);
    volume.setPosition(centreOf(at));
    struct Inside : Cloneable<Inside, Behaviour> {
      std::set<std::string>* names = nullptr;
      std::vector<std::string>* faults = nullptr;
      void onTriggerEnter(Collider& other) override {
        if (!names->insert(other.object().name()).second) faults->push_back("second enter " + other.object().name());
      }
      void onTriggerExit(Collider& other) override {
        if (names->erase(other.object().name()) == 0) faults->push_back("exit unentered " + other.object().name());
      }
    };
    auto& log = volume.addComponent<Inside>();
    log.names = &inside;
    log.faults = &faults;
    for (const Box& b : boxes) {
      auto& o = s.createObject(b.name);
      o.setPosition(b.centre);
      o.addComponent<BoxCollider>().setSize(Vec3(2.0f * b.half));
    }
    std::uint32_t seed = 12345;
    volume.addComponent<EveryFrame>([&, seed](SceneObject& o, std::uint64_t frame) mutable {
      const std::set<std::string> expected = overlapped(o.position());
      if (inside != expected) faults.push_back("frame " + std::to_string(frame) + ": inside the wrong boxes");
      for (int& axis : at) {
        seed = seed * 1664525u + 1013904223u;
        const int roll = static_cast<int>((seed >> 24) % 8);
        const int move = roll < 3 ? roll - 1 : roll == 3 ? 5 : roll == 4 ? -5 : 0;
        axis = std::clamp(axis + move, -40, 40);
      }
      o.setPosition(centreOf(at));
    });
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 400);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_GT(journal.size(), 100u) << "the walk goes in and out of many boxes";
}

TEST(Physics, AColliderSwitchedBackOnTakesTheSizeAndScaleItHasThen) {
  // A still volume (4 x 4 x 4 about the origin, meeting by bounds) and a
  // unit box beside it at x = 3, switched off in frame 5, changed while off
  // in frame 6 (or just before it goes) and switched on again in frame 8:
  // only grown or moved in does it reach in.
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> change;
    Journal events;
    bool changedAsItGoes = false;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](SceneObject&) {}, {}},
      {"sized", [](SceneObject& box) { box.getComponent<BoxCollider>()->setSize(Vec3(2.5f)); }, {"enter Box@9"}},
      {"scaled", [](SceneObject& box) { box.setLocalScale(Vec3(2.5f)); }, {"enter Box@9"}},
      {"moved in as it goes", [](SceneObject& box) { box.setPosition(Vec3(2.4f, 0, 0)); }, {"enter Box@9"}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Runtime rt(settings());
    Journal volumeEvents;
    rt.registerScene("S", [&](Scene& s) {
      addBoundsVolume(s, "Volume", Vec3(4), volumeEvents);
      auto& box = s.createObject("Box");
      box.setPosition(Vec3(3, 0, 0));
      box.addComponent<BoxCollider>();
      s.createObject("Controller").addComponent<EveryFrame>([&box, &k](SceneObject&, std::uint64_t frame) {
        if (frame == 5 && k.changedAsItGoes) k.change(box);
        if (frame == 5) box.setActive(false);
        if (frame == 6 && !k.changedAsItGoes) k.change(box);
        if (frame == 8) box.setActive(true);
      });
    });
    ASSERT_TRUE(rt.loadScene("S"));
    run(rt, 12);
    EXPECT_EQ(volumeEvents, k.events);
  }
}

TEST(Physics, ATriggerMeetingByBoundsMeetsBodiesAsleepAwakeAndWokenOnItsWay) {
  // The sweeper (2 x 2 x 4, moving 0.5 along -z every frame; the step of
  // frame f sees it centred at z = -0.5 (f - 1)) passes boxes of bodies
  // without gravity: its box overlaps one at z from 3 + 0.5 (f - 1) in front
  // of it to 3 behind it.
  Runtime rt(settings());
  Journal sweeperEvents;
  rt.registerScene("S", [&](Scene& s) {
    addSweeper(s, sweeperEvents);
    auto body = [&s](const char* name, const Vec3& at, bool asleep) -> RigidBody& {
      auto& o = s.createObject(name);
      o.setPosition(at);
      auto& rb = o.addComponent<RigidBody>();
      rb.setUseGravity(false);
      if (asleep) rb.sleep();
      o.addComponent<BoxCollider>();
      return rb;
    };
    // Asleep all along: met from frame 12 to 23.
    body("Sleeper", Vec3(0, 0, -8), true);
    // Awake, then asleep by itself (Bullet rests it after about 2 s), then
    // met from frame 152 to 163.
    body("Rester", Vec3(0, 0, -78), false);
    // Asleep beside the path until game code puts it ahead of the sweeper in
    // frame 20 (it wakes), met from frame 32 to 43.
    SceneObject& late = body("Late", Vec3(4, 0, -18), true).object();
    // Asleep in the path until an impulse sends it aside in frame 20: never met.
    RigidBody& pushed = body("Pushed", Vec3(0, 0, -28), true);
    // Asleep in the path, put back to sleep after a move in frame 45: met
    // from frame 52 to 63.
    RigidBody& moved = body("Moved", Vec3(0, 0, -60), true);
    auto& controller = s.createObject("Controller");
    controller.addComponent<EveryFrame>([&late, &pushed, &moved](SceneObject&, std::uint64_t frame) {
      if (frame == 20) {
        late.setPosition(Vec3(0, 0, -18));
        pushed.addImpulse(Vec3(20, 0, 0));
      }
      if (frame == 45) {
        moved.object().setPosition(Vec3(0, 0, -28));
        moved.sleep();
      }
    });
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 170);
  EXPECT_EQ(sweeperEvents, (Journal{"enter Sleeper@12", "exit Sleeper@23", "enter Late@32", "exit Late@43",
                                    "enter Moved@52", "exit Moved@63", "enter Rester@152", "exit Rester@163"}));
}

TEST(Physics, ATriggerMeetingByBoundsMeetsTurnedAndOffCentreShapesByTheirBoxes) {
  // The sweeper (x and y from -1 to 1) passes bodies beside its path whose
  // boxes reach into it only as turned or carried aside by their bodies: a
  // cube turned 45 degrees about z at x = 1.6 (unturned it would miss), and a
  // cube on a child 2.8 to the side of its body's origin at x = 4.
  Runtime rt(settings());
  Journal sweeperEvents;
  rt.registerScene("S", [&](Scene& s) {
    addSweeper(s, sweeperEvents);
    auto& turned = s.createObject("Turned");
    turned.setPosition(Vec3(1.6f, 0, -10));
    turned.setRotation(glm::angleAxis(glm::radians(45.0f), Vec3(0, 0, 1)));
    turned.addComponent<RigidBody>().setUseGravity(false);
    turned.addComponent<BoxCollider>();
    auto& carrier = s.createObject("Carrier");
    carrier.setPosition(Vec3(4, 0, -20));
    carrier.addComponent<RigidBody>().setUseGravity(false);
    auto& carried = s.createObject("Carried", "Untagged", &carrier);
    carried.setLocalPosition(Vec3(-2.8f, 0, 0));
    carried.addComponent<BoxCollider>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 60);
  EXPECT_EQ(sweeperEvents, (Journal{"enter Turned@16", "exit Turned@27", "enter Carried@36", "exit Carried@47"}));
}

TEST(Physics, ATriggerMetOnlyByBoundsIsMetByASweepingVolumeAndByNothingElse) {
  // A 6 x 4 x 10 marker (a still trigger met only by bounds, z from -5 to
  // -15) with a crate resting on a floor piece inside it; a rider's trigger
  // capsule and a sweeping volume (2 x 2 x 4, meeting by bounds) move 0.5
  // along -z every frame, so the step of frame f sees them at z = -0.5 (f - 1).
  // The sweeper meets the marker from frame 7 (its front at -5) until frame
  // 36 (its back past -15); the rider meets the crate (frames 20 to 24,
  // 0.35 clear on either side), never the marker.
  Runtime rt(settings());
  Journal sweeperEvents, markerEvents, riderEvents, crateEvents;
  rt.registerScene("S", [&](Scene& s) {
    addSweeper(s, sweeperEvents);
    auto& marker = s.createObject("Marker");
    marker.setPosition(Vec3(0, 1, -10));
    auto& box = marker.addComponent<BoxCollider>();
    box.setSize(Vec3(6, 4, 10));
    box.setTrigger(true);
    box.setMetOnlyByBounds(true);
    marker.addComponent<ContactLog>(&markerEvents);
    auto& floor = s.createObject("Floor");
    floor.setPosition(Vec3(2.2f, -0.5f, -10));
    floor.addComponent<BoxCollider>().setSize(Vec3(2, 1, 2));
    auto& crate = s.createObject("Crate");
    crate.setPosition(Vec3(2.2f, 0.5f, -10.25f));
    crate.addComponent<RigidBody>();
    crate.addComponent<BoxCollider>();
    crate.addComponent<ContactLog>(&crateEvents);
    auto& rider = s.createObject("Rider", "Player");
    rider.setPosition(Vec3(2.2f, 1, 0));
    rider.addComponent<RigidBody>().setKinematic(true);
    auto& capsule = rider.addComponent<CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    capsule.setTrigger(true);
    rider.addComponent<ContactLog>(&riderEvents);
    rider.addComponent<EveryFrame>(moveAlongMinusZ);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 45);
  EXPECT_EQ(sweeperEvents, (Journal{"enter Marker@7", "exit Marker@36"}));
  EXPECT_EQ(markerEvents, (Journal{"enter Sweeper@7", "exit Sweeper@36"}));
  EXPECT_EQ(riderEvents, (Journal{"enter Crate@20", "exit Crate@24"}));
  EXPECT_EQ(crateEvents, (Journal{"hit Floor@1", "enter Rider@20", "exit Rider@24"}));
}

TEST(Physics, StillCollidersSwitchedOnWhereBodiesStandMeetThemAtOnce) {
  // Bodies that do not move (a kinematic body's trigger, a box resting on the
  // floor) and still boxes switched on where they stand, as a level's pieces
  // come in: each pair starts at the next step. A box beside them meets none.
  Runtime rt(settings());
  Journal sensorEvents, crateEvents;
  rt.registerScene("S", [&](Scene& s) {
    auto& sensor = s.createObject("Sensor");
    sensor.setPosition(Vec3(10, 0, 0));
    sensor.addComponent<RigidBody>().setKinematic(true);
    auto& zone = sensor.addComponent<BoxCollider>();
    zone.setSize(Vec3(2));
    zone.setTrigger(true);
    sensor.addComponent<ContactLog>(&sensorEvents);
    s.createObject("Floor").addComponent<BoxCollider>().setSize(Vec3(6, 1, 6));
    auto& crate = s.createObject("Crate");
    crate.setPosition(Vec3(0, 1.0f, 0));
    crate.addComponent<RigidBody>();
    crate.addComponent<BoxCollider>();
    crate.addComponent<ContactLog>(&crateEvents);
    auto place = [&s](const char* name, const Vec3& at) -> SceneObject& {
      auto& o = s.createObject(name);
      o.setPosition(at);
      o.addComponent<BoxCollider>();
      o.setActive(false);
      return o;
    };
    std::vector<SceneObject*> pieces{&place("InZone", Vec3(10, 0.5f, 0)), &place("AtCrate", Vec3(0.9f, 1.0f, 0)),
                                     &place("Apart", Vec3(5, 5, 5))};
    auto& controller = s.createObject("Controller");
    controller.addComponent<EveryFrame>([pieces](SceneObject&, std::uint64_t frame) {
      if (frame != 20) return;
      for (SceneObject* piece : pieces) piece->setActive(true);
    });
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 30);
  EXPECT_EQ(sensorEvents, (Journal{"enter InZone@21"}));
  EXPECT_EQ(crateEvents, (Journal{"hit Floor@1", "hit AtCrate@21"}));
}

TEST(Physics, CollidersSwitchedOffBeforeTheFirstStepNeverMeetAndTheOthersStillDo) {
  // As a level's far track: pieces added with the scene and switched off on
  // its first frame, before any step takes them in, between pieces that stay.
  Runtime rt(settings());
  Journal sensorEvents;
  std::vector<SceneObject*> pieces;
  rt.registerScene("S", [&](Scene& s) {
    auto& sensor = s.createObject("Sensor");
    sensor.addComponent<RigidBody>().setKinematic(true);
    auto& zone = sensor.addComponent<BoxCollider>();
    zone.setSize(Vec3(12, 2, 2));
    zone.setTrigger(true);
    sensor.addComponent<ContactLog>(&sensorEvents);
    for (int i = 0; i < 5; ++i) {
      auto& piece = s.createObject("Piece" + std::to_string(i));
      piece.setPosition(Vec3(static_cast<float>(2 * i - 4), 0, 0));
      piece.addComponent<BoxCollider>();
      pieces.push_back(&piece);
    }
    s.createObject("Controller").addComponent<EveryFrame>([&pieces](SceneObject&, std::uint64_t frame) {
      if (frame == 10) {
        pieces[1]->getComponent<BoxCollider>()->setEnabled(true);
        pieces[3]->getComponent<BoxCollider>()->setEnabled(true);
      }
    });
  });
  ASSERT_TRUE(rt.loadScene("S"));
  PhysicsWorld& physics = rt.get<PhysicsWorld>();
  pieces[1]->getComponent<BoxCollider>()->setEnabled(false);
  pieces[3]->getComponent<BoxCollider>()->setEnabled(false);
  run(rt, 1);
  EXPECT_EQ(physics.colliderCount(), 4u);
  run(rt, 14);
  EXPECT_EQ(physics.colliderCount(), 6u);
  EXPECT_EQ(sensorEvents,
            (Journal{"enter Piece0@1", "enter Piece2@1", "enter Piece4@1", "enter Piece1@11", "enter Piece3@11"}));
}

TEST(Physics, ABodyWithoutCollidersMovedByGameCodeStillAnswersForcesImpulsesGravityAndItsCollider) {
  // A ragdoll's part: no gravity and its collider off while game code poses
  // it, then pushed along its own axes, struck, pulled down and solid.
  Runtime rt(settings());
  SceneObject* part = nullptr;
  RigidBody* body = nullptr;
  SphereCollider* shell = nullptr;
  ConstantForce* push = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    s.createObject("Ground").addComponent<BoxCollider>().setSize(Vec3(40, 1, 40));  // top at y 0.5
    part = &s.createObject("Part");
    body = &part->addComponent<RigidBody>();
    body->setUseGravity(false);
    shell = &part->addComponent<SphereCollider>();
    shell->setRadius(0.25f);
    shell->setEnabled(false);
    push = &part->addComponent<ConstantForce>();
    push->relativeForce = Vec3(0, 0, 2);
    push->setEnabled(false);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  for (int i = 1; i <= 20; ++i) {
    part->setPosition(Vec3(0, 5, -0.1f * static_cast<float>(i)));
    part->setEulerAngles(Vec3(0, 4.5f * static_cast<float>(i), 0));
    run(rt, 1);
    ASSERT_EQ(part->position(), Vec3(0, 5, -0.1f * static_cast<float>(i)));
  }
  // Turned a quarter by game code, its own +z is world +x: 2 N for half a
  // second on 1 kg.
  push->setEnabled(true);
  run(rt, 30);
  EXPECT_NEAR(body->velocity().x, 1.0f, 1e-3f);
  EXPECT_NEAR(body->velocity().z, 0.0f, 1e-3f);
  push->setEnabled(false);
  body->setVelocity(Vec3(0));
  const float z = part->position().z;
  body->addImpulse(Vec3(0, 0, -2));  // 2 m/s for half a second
  run(rt, 30);
  EXPECT_NEAR(part->position().z, z - 1.0f, 1e-3f);
  body->setVelocity(Vec3(0));
  body->setUseGravity(true);
  shell->setEnabled(true);
  run(rt, 120);
  EXPECT_NEAR(part->position().y, 0.75f, 0.02f) << "fell onto the ground";
}

TEST(Physics, ACollidersBodyFollowsItsHierarchy) {
  // A box rides under carrier A; at frame 5 it moves under carrier B and
  // slides on into a trigger gate: B's side hears of it, A's never does.
  Runtime rt(settings());
  Journal aEvents, bEvents, gateEvents;
  rt.registerScene("S", [&](Scene& s) {
    for (auto [name, journal] : {std::pair{"A", &aEvents}, std::pair{"B", &bEvents}}) {
      auto& carrier = s.createObject(name);
      carrier.addComponent<RigidBody>().setKinematic(true);
      carrier.addComponent<ContactLog>(journal);
    }
    auto& part = s.createObject("Part", "Untagged", s.find("A"));
    part.addComponent<BoxCollider>();
    part.addComponent<EveryFrame>([&s](SceneObject& o, std::uint64_t frame) {
      if (frame == 5) o.setParent(s.find("B"), true);
      if (frame > 5) o.setLocalPosition(o.localPosition() + Vec3(0, 0, -0.5f));
    });
    auto& gate = s.createObject("Gate");
    gate.setPosition(Vec3(0, 0, -6));
    gate.addComponent<BoxCollider>().setTrigger(true);
    gate.addComponent<ContactLog>(&gateEvents);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 20);
  EXPECT_EQ(aEvents, Journal{});
  ASSERT_EQ(bEvents.size(), 1u);
  EXPECT_EQ(bEvents[0].rfind("enter Gate@", 0), 0u);
  ASSERT_EQ(gateEvents.size(), 1u);
  EXPECT_EQ(gateEvents[0].rfind("enter Part@", 0), 0u);
}

TEST(Physics, ACompoundBodysPartFollowsAMirroredBody) {
  // A box 2 to the right of its carrier's origin; the carrier is mirrored
  // in frame 5, which puts the box 2 to the left, in a gate.
  Runtime rt(settings());
  Journal gateEvents;
  rt.registerScene("S", [&](Scene& s) {
    auto& carrier = s.createObject("Carrier");
    carrier.addComponent<RigidBody>().setKinematic(true);
    carrier.addComponent<EveryFrame>([](SceneObject& o, std::uint64_t frame) {
      if (frame == 5) o.setLocalScale(Vec3(-1, 1, 1));
    });
    auto& part = s.createObject("Part", "Untagged", &carrier);
    part.setLocalPosition(Vec3(2, 0, 0));
    part.addComponent<BoxCollider>();
    auto& gate = s.createObject("Gate");
    gate.setPosition(Vec3(-2, 0, 0));
    gate.addComponent<BoxCollider>().setTrigger(true);
    gate.addComponent<ContactLog>(&gateEvents);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 10);
  EXPECT_EQ(gateEvents, Journal{"enter Part@6"});
}

TEST(Physics, ASphereTurningAboutItsCentreKeepsItsPairsAndOneOffCentreMoves) {
  // Two spheres on a kinematic holder at the origin, both turning a quarter
  // about y at frame 10: the centred one stays in the probe around it, the
  // one whose centre sits 2 along x swings to -z, into the second probe.
  Runtime rt(settings());
  Journal centredProbe, swingProbe;
  rt.registerScene("S", [&](Scene& s) {
    auto& holder = s.createObject("Holder");
    holder.addComponent<RigidBody>().setKinematic(true);
    for (auto [name, centre] : {std::pair{"Centred", Vec3(0.0f)}, std::pair{"Swinging", Vec3(2, 0, 0)}}) {
      auto& ball = s.createObject(name, "Untagged", &holder);
      auto& sphere = ball.addComponent<SphereCollider>();
      sphere.setCenter(centre);
      sphere.setRadius(0.4f);
      sphere.setTrigger(true);
      ball.addComponent<EveryFrame>([](SceneObject& o, std::uint64_t frame) {
        if (frame >= 10 && frame < 19) o.setLocalRotation(o.localRotation() * fromEulerDegrees({0, 10, 0}));
      });
    }
    for (auto [name, at, journal] : {std::tuple{"CentreProbe", Vec3(0.0f), &centredProbe},
                                     std::tuple{"SwingProbe", Vec3(0, 0, -2), &swingProbe}}) {
      auto& probe = s.createObject(name);
      probe.setPosition(at);
      probe.addComponent<BoxCollider>().setSize(Vec3(0.5f));
      probe.addComponent<ContactLog>(journal);
    }
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 30);
  EXPECT_EQ(centredProbe, (Journal{"enter Centred@1"}));
  ASSERT_EQ(swingProbe.size(), 1u);
  EXPECT_EQ(swingProbe[0].rfind("enter Swinging@", 0), 0u);
}

TEST(Physics, AnObjectDeactivatedByAContactCallGetsNoPendingCalls) {
  Runtime rt(settings());
  Corridor c;
  rt.registerScene("S", [&](Scene& s) {
    buildCorridor(c, s);
    c.rider->addComponent<Picker>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 70);
  // The rider's side is called first; the gate, gone by its turn, gets nothing.
  EXPECT_EQ(c.riderEvents, (Journal{"enter Gate@30"}));
  EXPECT_EQ(c.gateEvents, Journal{});
  EXPECT_FALSE(c.gate->activeSelf());
}

TEST(Physics, ASwitchedOffBehaviourHearsContactsOnlyWhenItAsksTo) {
  Runtime rt(settings());
  Corridor c;
  Journal deaf, listening;
  rt.registerScene("S", [&](Scene& s) {
    buildCorridor(c, s);
    c.gate->addComponent<ContactLog>(&deaf).setEnabled(false);
    c.gate->addComponent<ListensWhenOff>(&listening).setEnabled(false);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 45);
  EXPECT_EQ(deaf, Journal{});
  EXPECT_EQ(listening, (Journal{"enter Rider@30", "exit Rider@40"}));
}

TEST(Physics, ImpulsesAndKinematicSwitches) {
  Runtime rt(settings());
  RigidBody* pushed = nullptr;
  RigidBody* held = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    auto& a = s.createObject("Pushed");
    pushed = &a.addComponent<RigidBody>();
    pushed->setMass(2.0f);
    pushed->setUseGravity(false);
    a.addComponent<SphereCollider>();
    auto& b = s.createObject("Held");
    b.setPosition(Vec3(50, 10, 0));
    held = &b.addComponent<RigidBody>();
    held->setKinematic(true);
    b.addComponent<BoxCollider>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 1);

  // An impulse changes the velocity by impulse / mass, at once.
  pushed->addImpulse(Vec3(4, 0, -1));
  EXPECT_NEAR(pushed->velocity().x, 2.0f, 1e-5f);
  EXPECT_NEAR(pushed->velocity().z, -0.5f, 1e-5f);
  run(rt, 60);
  EXPECT_NEAR(pushed->object().position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(pushed->object().position().y, 0.0f, 1e-6f);  // no gravity

  // A kinematic body ignores gravity and impulses.
  held->addImpulse(Vec3(0, 100, 0));
  run(rt, 30);
  EXPECT_EQ(held->object().position(), Vec3(50, 10, 0));
  EXPECT_NEAR(glm::length(held->velocity()), 0.0f, 1e-6f);

  // Dynamic again, it falls: v = g t after half a second.
  held->setKinematic(false);
  run(rt, 30);
  EXPECT_NEAR(held->velocity().y, -9.81f * 0.5f, 1e-3f);
  const float fallen = 10.0f - held->object().position().y;
  EXPECT_NEAR(fallen, 9.81f * kStep * kStep * 30 * 31 / 2, 1e-3f);

  // Kinematic once more, it stops where it is.
  held->setKinematic(true);
  const Vec3 frozen = held->object().position();
  run(rt, 30);
  EXPECT_EQ(held->object().position(), frozen);
  EXPECT_NEAR(glm::length(held->velocity()), 0.0f, 1e-6f);

  // A kinematic body moved by its transform pushes a dynamic one aside.
  auto& ram = held->object();
  pushed->setVelocity(Vec3(0));
  pushed->object().setPosition(Vec3(48, frozen.y, 0));
  run(rt, 1);
  for (int i = 0; i < 20; ++i) {
    ram.setPosition(ram.position() + Vec3(-0.1f, 0, 0));
    run(rt, 1);
  }
  EXPECT_LT(pushed->velocity().x, -1.0f);
}

TEST(Physics, ASleepingBodyRestsUntilAnImpulseOrAMovingBodyWakesIt) {
  Runtime rt(settings());
  RigidBody* kicked = nullptr;
  RigidBody* hit = nullptr;
  RigidBody* ball = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    // Put to sleep on its template: the copy starts asleep.
    ObjectPtr part = SceneObject::create("Part");
    part->addComponent<RigidBody>().sleep();
    part->addComponent<SphereCollider>().setRadius(0.5f);
    EXPECT_TRUE(part->getComponent<RigidBody>()->isSleeping());
    SceneObject& a = s.add(part->cloneHierarchy());
    a.setPosition(Vec3(0, 10, 0));
    kicked = a.getComponent<RigidBody>();

    auto& b = s.createObject("Hit");
    b.setPosition(Vec3(20, 10, 0));
    hit = &b.addComponent<RigidBody>();
    b.addComponent<SphereCollider>().setRadius(0.5f);
    auto& c = s.createObject("Ball");
    c.setPosition(Vec3(20, 30, 0));  // lands on it after about 2 s
    ball = &c.addComponent<RigidBody>();
    c.addComponent<SphereCollider>().setRadius(0.5f);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 1);
  hit->sleep();
  const float restY = hit->object().position().y;  // it fell for one step before
  run(rt, 60);
  EXPECT_TRUE(kicked->isSleeping());
  EXPECT_EQ(kicked->object().position(), Vec3(0, 10, 0)) << "gravity does not pull a sleeping body";
  EXPECT_EQ(hit->object().position().y, restY);

  // An impulse wakes it: it flies and falls.
  kicked->addImpulse(Vec3(2, 0, 0));
  EXPECT_FALSE(kicked->isSleeping());
  run(rt, 30);
  EXPECT_GT(kicked->object().position().x, 0.9f);
  EXPECT_LT(kicked->object().position().y, 9.0f);

  // The falling ball lands on the sleeping one and sets it moving.
  run(rt, 120);
  EXPECT_FALSE(hit->isSleeping());
  EXPECT_LT(hit->object().position().y, restY - 0.1f);
}

TEST(Physics, ConstantForceAcceleratesWhileEnabled) {
  struct Case {
    const char* name;
    Vec3 force, relativeForce;
    bool enabled;
    Vec3 velocityAfterOneSecond;
  };
  // The body is turned 90 degrees about y, so its own +z is world +x.
  const Case cases[] = {
      {"world force", Vec3(0, 0, 4), Vec3(0), true, Vec3(0, 0, 2)},
      {"relative force", Vec3(0), Vec3(0, 0, 4), true, Vec3(2, 0, 0)},
      {"both", Vec3(0, 2, 0), Vec3(0, 0, 4), true, Vec3(2, 1, 0)},
      {"disabled", Vec3(0, 0, 4), Vec3(0), false, Vec3(0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Runtime rt(settings());
    RigidBody* body = nullptr;
    ConstantForce* push = nullptr;
    rt.registerScene("S", [&](Scene& s) {
      auto& o = s.createObject("Cart");
      o.setEulerAngles(Vec3(0, 90, 0));
      body = &o.addComponent<RigidBody>();
      body->setMass(2.0f);
      body->setUseGravity(false);
      o.addComponent<BoxCollider>();
      push = &o.addComponent<ConstantForce>();
      push->force = k.force;
      push->relativeForce = k.relativeForce;
      push->setEnabled(k.enabled);
    });
    ASSERT_TRUE(rt.loadScene("S"));
    run(rt, 60);
    const Vec3 v = body->velocity();
    EXPECT_NEAR(v.x, k.velocityAfterOneSecond.x, 1e-3f);
    EXPECT_NEAR(v.y, k.velocityAfterOneSecond.y, 1e-3f);
    EXPECT_NEAR(v.z, k.velocityAfterOneSecond.z, 1e-3f);
    // Switched on later, it pushes from then on.
    push->setEnabled(true);
    push->force = Vec3(0);
    push->relativeForce = Vec3(0, 0, 4);
    const Vec3 before = body->velocity();
    run(rt, 30);
    EXPECT_NEAR(body->velocity().x - before.x, 1.0f, 1e-3f);
  }
}

TEST(Physics, AThrowingContactHandlerIsContained) {
  debug::Capture log;
  Runtime rt(settings());
  Corridor c;
  ContactLog* after = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    buildCorridor(c, s);
    c.gate->addComponent<ThrowsOnEnter>();
    after = &c.gate->addComponent<ContactLog>();
  });
  ASSERT_TRUE(rt.loadScene("S"));
  run(rt, 70);
  EXPECT_TRUE(log.contains("ThrowsOnEnter) onTriggerEnter: contact handler failed"));
  // Every other handler, on both sides, still got its calls.
  EXPECT_EQ(after->events, (Journal{"enter Rider@30", "exit Rider@40"}));
  EXPECT_EQ(c.riderEvents, (Journal{"enter Gate@30", "exit Gate@40"}));
}

TEST(Physics, TheWorldOutlivesSceneSwitchesAndDropsTheOldBodies) {
  Runtime rt(settings());
  auto build = [](int boxes) {
    return [boxes](Scene& s) {
      for (int i = 0; i < boxes; ++i) {
        auto& o = s.createObject("Box");
        o.setPosition(Vec3(0, 2.0f * i, 0));
        o.addComponent<RigidBody>();
        o.addComponent<BoxCollider>();
      }
    };
  };
  rt.registerScene("A", build(5));
  rt.registerScene("B", build(2));
  ASSERT_TRUE(rt.loadScene("A"));
  PhysicsWorld* world = &PhysicsWorld::of(rt);
  run(rt, 10);
  EXPECT_EQ(world->colliderCount(), 5u);
  EXPECT_EQ(world->bodyCount(), 5u);
  ASSERT_TRUE(rt.loadScene("B"));
  run(rt, 10);
  EXPECT_EQ(&PhysicsWorld::of(rt), world);
  EXPECT_EQ(world->colliderCount(), 2u);
  EXPECT_EQ(world->bodyCount(), 2u);
  // The new scene's bodies fall under the world's gravity.
  EXPECT_LT(rt.activeScene()->roots()[0]->position().y, 0.0f);
}

TEST(Physics, AMoveOfALongFrameIsMetStepByStepAndPassesNoThinTrigger) {
  // 3.3 units a frame of 1/3 s, 16 steps of 0.02 s, past a line 0.6 deep:
  // moved there in one jump, a capsule 1 deep would come down on either side,
  // as one that meets by bounds does (it stands where its object is).
  struct Case {
    const char* name;
    RiderBody body;
    bool capsuleIsTrigger;
    bool byBounds;
    Journal events;
  };
  const Journal metOnItsWay{"enter FinishLine@3", "exit FinishLine@3"};
  const Case cases[] = {
      {"kinematic, trigger capsule", RiderBody::Kinematic, true, false, metOnItsWay},
      {"kinematic, solid capsule", RiderBody::Kinematic, false, false, metOnItsWay},
      {"dynamic without gravity, trigger capsule", RiderBody::DynamicWithoutGravity, true, false, metOnItsWay},
      {"kinematic, trigger capsule meeting by bounds", RiderBody::Kinematic, true, true, {}},
  };
  constexpr float kFrame = 1.0f / 3.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RuntimeSettings s;
    s.fixedDeltaTime = 0.02f;
    Runtime rt(s);
    Journal riderEvents;
    SceneObject* rider = nullptr;
    rt.registerScene("S", [&](Scene& scene) {
      rider = &scene.createObject("Rider", "Player");
      auto& body = rider->addComponent<RigidBody>();
      body.setUseGravity(false);
      body.setKinematic(k.body == RiderBody::Kinematic);
      auto& capsule = rider->addComponent<CapsuleCollider>();
      capsule.setRadius(0.5f);
      capsule.setHeight(2.0f);
      capsule.setTrigger(k.capsuleIsTrigger);
      capsule.setMeetsByBounds(k.byBounds);
      rider->addComponent<ContactLog>(&riderEvents);
      rider->addComponent<EveryFrame>(
          [](SceneObject& o, std::uint64_t) { o.setPosition(o.position() + Vec3(0, 0, -3.3f)); });
      auto& line = scene.createObject("FinishLine");
      line.setPosition(Vec3(0, 0, -5.0f));
      auto& box = line.addComponent<BoxCollider>();
      box.setSize(Vec3(4, 4, 0.6f));
      box.setTrigger(true);
    });
    ASSERT_TRUE(rt.loadScene("S"));
    for (int i = 0; i < 6; ++i) rt.frame(kFrame);
    // The steps of frame 3 carry it from z -3.3 to -6.6, over the line.
    EXPECT_EQ(riderEvents, k.events);
    EXPECT_NEAR(rider->position().z, -3.3f * 6, 1e-3f);
  }
}

}  // namespace
