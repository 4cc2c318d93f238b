// One physics step of a corridor: 1,500 static boxes (floor, walls, props), a
// trigger capsule moved by its transform, and 20 dynamic boxes that are
// dropped again every two seconds so that they stay awake. The same run steps
// a plain Bullet world of the same objects, tuned the same way, so the cost of
// our layer (transform sync, write-back, contact pairing, calls) shows as a
// ratio.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kRedropEvery = 120;
constexpr int kLap = 1200;  // steps before the capsule goes back to the start
// Distance per step, not per second: a lap of 1,200 steps covers 120 units, well inside the 1,000
// units of floor.
constexpr float kCapsuleSpeed = 0.1f;

struct Box {
  Vec3 position;
  Vec3 size;
};

// Both worlds build from this one list, so a change here keeps them comparable.
std::vector<Box> corridorBoxes() {
  std::vector<Box> boxes;
  // The slabs are 0.2 thick and centred at -0.1, which puts the floor's surface at y = 0.
  for (int i = 0; i < 500; ++i) boxes.push_back({Vec3(0, -0.1f, -2.0f * i), Vec3(6, 0.2f, 2)});
  // Even and odd entries form left and right pairs: the integer division gives 0 and 1 the same z,
  // so the walls run half as far as the floor.
  for (int i = 0; i < 500; ++i) boxes.push_back({Vec3(i % 2 ? 3.1f : -3.1f, 1.5f, -2.0f * (i / 2)), Vec3(0.2f, 3, 2)});
  for (int i = 0; i < 500; ++i) {
    // The props cycle through x = -2, 0, 2, -1, 1, and rest on the floor because their centre is
    // half their 0.6 size above it.
    boxes.push_back({Vec3(static_cast<float>((i * 7) % 5 - 2), 0.3f, -2.0f * i - 1.0f), Vec3(0.6f)});
  }
  return boxes;
}

// Spreads 20 bodies over four layers of five, using integer division for the layer. Body 7 starts
// at x 0, y 1.8, z -6.
Vec3 dropPoint(int j) { return Vec3(static_cast<float>(j % 5 - 2) * 1.1f, 1.0f + 0.8f * (j / 5), -3.0f - (j % 4)); }

// Depends on the step number alone, so both worlds put the capsule in the same place. Step 1199
// gives z = -119.9 and step 1200 jumps back to 0.
Vec3 capsulePoint(int step) { return Vec3(0, 1.0f, -kCapsuleSpeed * static_cast<float>(step % kLap)); }

constexpr float kBodySize = 0.5f;

// Enters and exits share one count, so passing right through one box adds two.
class TriggerCounter : public Cloneable<TriggerCounter, Behaviour> {
 public:
  void onTriggerEnter(Collider&) override { ++count; }
  void onTriggerExit(Collider&) override { ++count; }
  long count = 0;
};

// ---------------------------------------------------------------- our layer

struct OurWorld {
  // The runtime owns the scene; the pointers below only borrow from it and are filled while the
  // scene is built.
  Runtime runtime;
  SceneObject* rider = nullptr;
  TriggerCounter* counter = nullptr;
  std::vector<SceneObject*> bodies;
  PhysicsWorld* world = nullptr;
  int steps = 0;

  OurWorld() {
    runtime.registerScene("Corridor", [this](Scene& s) {
      for (const Box& b : corridorBoxes()) {
        auto& o = s.createObject("Box");
        o.setPosition(b.position);
        o.addComponent<BoxCollider>().setSize(b.size);
      }
      rider = &s.createObject("Rider", "Player");
      rider->setPosition(capsulePoint(0));
      auto& body = rider->addComponent<RigidBody>();
      // Kinematic, so gravity and contacts leave the rider where step() puts it.
      body.setKinematic(true);
      auto& capsule = rider->addComponent<CapsuleCollider>();
      capsule.setRadius(0.4f);
      capsule.setHeight(1.8f);
      capsule.setTrigger(true);
      counter = &rider->addComponent<TriggerCounter>();
      for (int j = 0; j < 20; ++j) {
        auto& o = s.createObject("Crate");
        o.setPosition(dropPoint(j));
        o.addComponent<RigidBody>();
        o.addComponent<BoxCollider>().setSize(Vec3(kBodySize));
        bodies.push_back(&o);
      }
    });
    runtime.loadScene("Corridor");
    world = &PhysicsWorld::of(runtime);
  }

  void step() {
    ++steps;
    // Runs on steps 120, 240 and so on. Clearing the velocities makes each fall start from rest;
    // PlainWorld repeats the same schedule, and the two must change together.
    if (steps % kRedropEvery == 0) {
      for (int j = 0; j < static_cast<int>(bodies.size()); ++j) {
        bodies[j]->setPosition(dropPoint(j));
        bodies[j]->setRotation(identityRotation());
        auto* body = bodies[j]->getComponent<RigidBody>();
        body->setVelocity(Vec3(0));
        body->setAngularVelocity(Vec3(0));
      }
    }
    rider->setPosition(capsulePoint(steps));
    // Steps the physics world directly instead of running a whole runtime frame, so the rest of
    // the frame loop stays out of the timing.
    world->step(kStep);
  }
};

// ---------------------------------------------------------------- plain Bullet

btTransform at(const Vec3& p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); }

// The world keeps pointers to the dispatcher, broadphase, solver and configuration, so they are
// declared before it and outlive it. Shapes and objects come after it and are destroyed first,
// hence the explicit removal in the destructor.
struct PlainWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::unique_ptr<btCollisionObject> capsule;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  int steps = 0;

  PlainWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // With this off, Bullet refreshes bounding boxes only for active objects, which spares the
    // 1,500 statics marked as sleeping below.
    world.setForceUpdateAllAabbs(false);
    // A pair is tested only if each side's mask accepts the other's group. Statics accept moving
    // objects alone, so no static pairs arise.
    const int kStatic = 1, kMoving = 2;
    for (const Box& b : corridorBoxes()) {
      // Bullet takes half extents, while Box holds full sizes.
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shapes.back().get());
      o->setWorldTransform(at(b.position));
      o->forceActivationState(ISLAND_SLEEPING);
      world.addCollisionObject(o.get(), kStatic, kMoving);
      statics.push_back(std::move(o));
    }
    // Bullet's capsule height excludes the round ends: 1.8 in all, less two radii of 0.4, leaves
    // 1.0, the same capsule as in OurWorld.
    shapes.push_back(std::make_unique<btCapsuleShape>(0.4f, 1.0f));
    capsule = std::make_unique<btCollisionObject>();
    capsule->setCollisionShape(shapes.back().get());
    // Contacts are still found but push nothing, as for a trigger.
    capsule->setCollisionFlags(capsule->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    capsule->setWorldTransform(at(capsulePoint(0)));
    // Must stay active, or its bounding box would stop following the transform set in each step.
    capsule->forceActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(capsule.get(), kMoving, kStatic | kMoving);
    // One shape and one inertia serve all 20 bodies, as they have the same size and a mass of 1.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(kBodySize, kBodySize, kBodySize) * 0.5f));
    btVector3 inertia;
    shapes.back()->calculateLocalInertia(1.0f, inertia);
    for (int j = 0; j < 20; ++j) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shapes.back().get(), inertia);
      info.m_startWorldTransform = at(dropPoint(j));
      auto body = std::make_unique<btRigidBody>(info);
      world.addRigidBody(body.get(), kMoving, kStatic | kMoving);
      bodies.push_back(std::move(body));
    }
  }

  ~PlainWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(capsule.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
  }

  void step() {
    ++steps;
    if (steps % kRedropEvery == 0) {
      for (int j = 0; j < static_cast<int>(bodies.size()); ++j) {
        bodies[j]->setWorldTransform(at(dropPoint(j)));
        bodies[j]->setInterpolationWorldTransform(at(dropPoint(j)));
        bodies[j]->setLinearVelocity(btVector3(0, 0, 0));
        bodies[j]->setAngularVelocity(btVector3(0, 0, 0));
        // Setting a transform or velocity does not wake a sleeping body, so it is woken
        // explicitly.
        bodies[j]->activate(true);
      }
    }
    capsule->setWorldTransform(at(capsulePoint(steps)));
    // Zero substeps makes Bullet advance by exactly this step, once, without accumulating time or
    // interpolating.
    world.stepSimulation(kStep, 0);
  }
};

void BM_PhysicsStepCorridor(benchmark::State& state) {
  OurWorld ours;
  PlainWorld plain;
  // Four seconds of warm-up in both worlds. Step 240 drops the bodies again, so measuring begins
  // with a fresh fall.
  for (int i = 0; i < 240; ++i) {
    ours.step();
    plain.step();
  }
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, plainSeconds = 0;
  const long countBefore = ours.counter->count;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.step();
    const auto t1 = Clock::now();
    plain.step();
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    oursSeconds += a;
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    // Only our step counts as the iteration's time; the plain step reaches the results through the
    // counters alone. Alternating the two exposes both to the same machine conditions.
    state.SetIterationTime(a);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / n * 1e3;
  state.counters["plain_bullet_ms"] = plainSeconds / n * 1e3;
  state.counters["overhead_ratio"] = plainSeconds > 0 ? oursSeconds / plainSeconds : 0.0;
  state.counters["trigger_calls_per_step"] = static_cast<double>(ours.counter->count - countBefore) / n;
  state.counters["awake_bodies"] = 20;
}
BENCHMARK(BM_PhysicsStepCorridor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
