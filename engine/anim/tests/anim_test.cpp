/*
 * Checks the animator, the constraint rig and the particle effect through their public interface,
 * with expected values worked out by hand. Two fixtures each build a runtime with one scene and
 * keep raw pointers to the component under test; a test then sets parameters or fields, steps the
 * runtime by a fixed frame time, and reads back states, times, particles or log lines. Small
 * behaviours on the animated object record the event calls they receive. A log capture has to
 * exist before the step whose message it looks for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_effect.h"
#include "engine/anim/rig_constraint.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

// Sixty of these steps make one second, so a state of length 1 gains 1/60 of a cycle per frame.
constexpr float kDt = 1.0f / 60.0f;

// Keeps the frame number of each call, so a test can check the spacing of events as well as their
// count.
class Rider : public Cloneable<Rider, Behaviour> {
 public:
  Rider() { bind("Anim1", &Rider::Anim1); }
  void Anim1() { frames.push_back(runtime().frameCount()); }
  std::vector<std::uint64_t> frames;
};

class Thrower : public Cloneable<Thrower, Behaviour> {
 public:
  Thrower() { bind("Anim1", &Thrower::Anim1); }
  // Counts before throwing, so calls includes the ones that fail.
  void Anim1() {
    ++calls;
    throw std::runtime_error("boom");
  }
  int calls = 0;
};

// Binds no operation, so an event has to pass over it without trouble.
class Bystander : public Cloneable<Bystander, Behaviour> {};

// Idle has no conditions and always matches, so it must stay last or Ride could never be chosen.
// Ride lasts one second with its event at 0.5, which is 30 frames into each cycle.
std::shared_ptr<AnimatorController> ridingController() {
  auto c = std::make_shared<AnimatorController>();
  c->name = "Rider";
  c->states.push_back({"Ride", {AnimatorCondition::isTrue("Move")}, 1.0f, true, {{0.5f, "Anim1"}}, 0.0f});
  c->states.push_back({"Idle", {}, 2.0f, true, {}, 0.0f});
  return c;
}

// The runtime must outlive object and animator, which point into its scene. The scene builder
// captures the constructor's controller parameter by reference, so it may run only while the
// constructor does; a later load of "S" would read a dead reference.
struct World {
  Runtime rt;
  SceneObject* object = nullptr;
  Animator* animator = nullptr;
  explicit World(std::shared_ptr<const AnimatorController> controller) {
    rt.registerScene("S", [&](Scene& s) {
      object = &s.createObject("Character", "Player");
      animator = &object->addComponent<Animator>(controller);
    });
    rt.loadScene("S");
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) rt.frame(kDt);
  }
};

// 300 frames are five one-second cycles, so the event is due near frames 30, 90, 150, 210 and 270.
TEST(Animator, FiresItsEventOncePerCycleOnTheBehavioursOfItsObject) {
  World w(ridingController());
  auto& rider = w.object->addComponent<Rider>();
  auto& thrower = w.object->addComponent<Thrower>();
  w.object->addComponent<Bystander>();
  auto& elsewhere = w.rt.activeScene()->createObject("Other").addComponent<Rider>();
  w.animator->setBool("Move", true);

  debug::Capture log;
  w.run(300);
  // An assertion rather than an expectation, because the lines below index into the list.
  ASSERT_EQ(rider.frames.size(), 5u);
  for (std::size_t i = 1; i < rider.frames.size(); ++i) EXPECT_EQ(rider.frames[i] - rider.frames[i - 1], 60u);
  EXPECT_NEAR(double(rider.frames[0]), 30.0, 1.0);
  // A failing receiver is logged each time and does not stop the others.
  EXPECT_EQ(thrower.calls, 5);
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const debug::Line& l) { return l.text.find("Anim1: boom") != std::string::npos; }),
            5);
  EXPECT_TRUE(elsewhere.frames.empty());

  // Disabled: no events, no time.
  const float t = w.animator->normalizedTime();
  w.animator->setEnabled(false);
  w.run(120);
  EXPECT_EQ(rider.frames.size(), 5u);
  // Compared exactly: a disabled animator must not add even a rounding error to its time.
  EXPECT_EQ(w.animator->normalizedTime(), t);
  w.animator->setEnabled(true);
  // One more second crosses the middle of the cycle once, taking the count from 5 to 6. Had time
  // run on while disabled, the two seconds before would have added calls of their own.
  w.run(60);
  EXPECT_EQ(rider.frames.size(), 6u);

  // A disabled receiver does not get it either.
  rider.setEnabled(false);
  w.run(60);
  EXPECT_EQ(rider.frames.size(), 6u);
}

// A step covers the time from the old playhead up to, but not including, the new one. An event
// lying exactly on the end is left for the next step, so it is neither lost nor fired twice.
TEST(Animator, LongFramesFireEveryCycleTheyCross) {
  auto c = std::make_shared<AnimatorController>();
  c->states.push_back({"Spin", {}, 0.1f, true, {{0.0f, "Anim1"}, {0.5f, "Anim1"}}, 0.0f});
  World w(c);
  auto& rider = w.object->addComponent<Rider>();
  w.rt.frame(0.25f);  // entry at 0 plus 2.5 cycles: 0, .5, 1, 1.5, 2, 2.5 minus the open end
  EXPECT_EQ(rider.frames.size(), 5u);
  w.rt.frame(0.05f);  // reaches 3.0 exactly: 2.5 fires, 3.0 waits
  EXPECT_EQ(rider.frames.size(), 6u);
}

TEST(Animator, TheFirstMatchingStateWinsAndASwitchRestartsTheCycle) {
  auto c = std::make_shared<AnimatorController>();
  // The order of the states is their priority. Kick alone picks this one, but Kick with Dance
  // fails its second condition and falls through to a dance.
  c->states.push_back(
      {"Knocked", {AnimatorCondition::isTrue("Kick"), AnimatorCondition::isFalse("Dance")}, 1.0f, false, {}, 0.0f});
  c->states.push_back({"Walk", {AnimatorCondition::isTrue("Walk")}, 1.0f, true, {}, 1.5f});
  c->states.push_back({"Run", {AnimatorCondition::isTrue("Run")}, 0.5f, true, {}, 4.0f});
  // Must come before FastDance, which asks only for Dance and would otherwise hide it. The
  // comparison is strict: Blend 0.5 is not less than 0.5, so that case goes to FastDance.
  c->states.push_back({"SlowDance",
                       {AnimatorCondition::isTrue("Dance"), AnimatorCondition::less("Blend", 0.5f)},
                       1.0f,
                       true,
                       {},
                       0.0f});
  c->states.push_back({"FastDance", {AnimatorCondition::isTrue("Dance")}, 1.0f, true, {}, 0.0f});
  c->states.push_back({"Idle", {}, 1.0f, true, {}, 0.0f});

  struct Case {
    std::vector<const char*> bools;
    float blend;
    const char* state;
  } cases[] = {
      {{}, 0.0f, "Idle"},
      {{"Walk"}, 0.0f, "Walk"},
      {{"Walk", "Run"}, 0.0f, "Walk"},
      {{"Run"}, 0.0f, "Run"},
      {{"Dance"}, 0.2f, "SlowDance"},
      {{"Dance"}, 0.5f, "FastDance"},
      {{"Kick", "Walk"}, 0.0f, "Knocked"},
      {{"Kick", "Dance"}, 0.0f, "SlowDance"},
  };
  for (const Case& k : cases) {
    // A new world per case keeps parameters set by one case from leaking into the next.
    World w(c);
    for (const char* b : k.bools) w.animator->setBool(b, true);
    w.animator->setFloat("Blend", k.blend);
    w.run(1);
    EXPECT_EQ(w.animator->stateName(), k.state) << "case " << (&k - cases);
  }

  World w(c);
  w.animator->setBool("Walk", true);
  w.run(30);
  EXPECT_NEAR(w.animator->normalizedTime(), 0.5f, 1e-4f);
  w.animator->setBool("Run", true);
  w.animator->setBool("Walk", false);
  w.run(1);
  EXPECT_EQ(w.animator->stateName(), "Run");
  // Run lasts half a second, so one frame is 2/60 of its cycle. Without the restart on a switch,
  // Walk's half cycle would still be counted in.
  EXPECT_NEAR(w.animator->normalizedTime(), 2.0f / 60.0f, 1e-4f);
  // One-shot: holds at the end.
  w.animator->setBool("Kick", true);
  // 1.5 seconds overrun the one-second state, which stops at exactly 1, hence the exact comparison
  // below. Run is still true here, but Knocked stands earlier in the list.
  w.run(90);
  EXPECT_EQ(w.animator->stateName(), "Knocked");
  EXPECT_EQ(w.animator->normalizedTime(), 1.0f);

  // A copy goes by its own parameters, not by the ones it was copied from.
  SceneObject& copy = w.rt.instantiate(*w.object);
  // The copy starts with Kick and Run true. Clearing its Kick leaves Run, while the original keeps
  // Kick but gains Dance, which rules out Knocked. If the copy still read its conditions through
  // the original's parameters, it would follow the original into SlowDance.
  Animator& copied = *copy.getComponent<Animator>();
  copied.setBool("Kick", false);
  w.animator->setBool("Run", false);
  w.animator->setBool("Dance", true);
  w.run(1);
  EXPECT_EQ(copied.stateName(), "Run");
  EXPECT_EQ(w.animator->stateName(), "SlowDance");

  // A value set again changes nothing; a float past its threshold, added
  // after the conditions were read, switches as a bool does.
  w.run(29);
  // SlowDance has run 30 frames by now; the next makes 31/60, where a restart would show 1/60.
  w.animator->setBool("Dance", true);
  w.run(1);
  EXPECT_EQ(w.animator->stateName(), "SlowDance");
  EXPECT_NEAR(w.animator->normalizedTime(), 31.0f / 60.0f, 1e-4f);
  // Blend has not been set in this world before and has read as 0, so this both adds the parameter
  // and breaks the less-than-0.5 condition.
  w.animator->setFloat("Blend", 0.7f);
  w.run(1);
  EXPECT_EQ(w.animator->stateName(), "FastDance");
  w.animator->setFloat("Blend", 0.2f);
  w.run(1);
  EXPECT_EQ(w.animator->stateName(), "SlowDance");
  EXPECT_NEAR(w.animator->normalizedTime(), 1.0f / 60.0f, 1e-4f);
}

TEST(Animator, RootMotionCarriesTheObjectAlongItsForwardAxisWhileEnabled) {
  auto c = std::make_shared<AnimatorController>();
  c->states.push_back({"Walk", {}, 1.0f, true, {}, 1.5f});
  World w(c);
  // The turn makes the motion show up in x, so moving along a fixed world axis would fail. One
  // second at 1.5 units per second gives x = 1.5.
  w.object->setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));  // facing +x
  w.run(60);
  EXPECT_NEAR(w.object->position().x, 1.5f, 1e-3f);
  EXPECT_NEAR(w.object->position().z, 0.0f, 1e-3f);
  w.animator->setEnabled(false);
  w.run(60);
  EXPECT_NEAR(w.object->position().x, 1.5f, 1e-3f);
}

TEST(Animator, ParametersAndBadControllers) {
  // Belongs to no object or runtime; parameters work without either.
  Animator a;
  EXPECT_FALSE(a.getBool("Never"));
  EXPECT_EQ(a.getFloat("Never"), 0.0f);
  a.setBool("SkyBoard", true);
  a.setFloat("Blend", 0.75f);
  EXPECT_TRUE(a.getBool("SkyBoard"));
  EXPECT_EQ(a.getFloat("Blend"), 0.75f);
  a.setBool("SkyBoard", false);
  EXPECT_FALSE(a.getBool("SkyBoard"));

  auto c = std::make_shared<AnimatorController>();
  c->name = "Broken";
  c->states.push_back({"Zero", {}, 0.0f, true, {{1.5f, "Late"}, {-1.0f, "Early"}, {0.5f, "Anim1"}}, 0.0f});
  // Must come before the world, since the controller is checked, and its warnings logged, while
  // the world is being built.
  debug::Capture log;
  World w(c);
  EXPECT_TRUE(log.contains("has length 0"));
  EXPECT_TRUE(log.contains("\"Late\" of state \"Zero\" at 1.5"));
  // The shared controller is left as it was; the animator uses a repaired copy.
  EXPECT_EQ(c->states[0].length, 0.0f);
  EXPECT_EQ(w.animator->controller()->states[0].length, 0.001f);
  // Early is listed second, but its time of -1 becomes 0, which puts it ahead of Late, whose 1.5
  // becomes 1.
  EXPECT_EQ(w.animator->controller()->states[0].events[0].operation, "Early");
  auto& rider = w.object->addComponent<Rider>();
  w.run(2);
  // 1 ms cycles: a frame crosses about 16 of them, and nothing hangs.
  EXPECT_NEAR(double(rider.frames.size()), 2 * 16.7, 2.0);
  // No receiver for "Late": one warning, not one per cycle.
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const debug::Line& l) {
                            // The warning about the event's time also quotes "Late", so the name
                            // alone would match that line too.
                            return l.text.find("\"Late\"") != std::string::npos &&
                                   l.text.find("no behaviour") != std::string::npos;
                          }),
            1);
}

TEST(RigConstraint, BendsByItsTargetWhileOnAndFollowsCopies) {
  auto root = SceneObject::create("Rider");
  auto target = SceneObject::create("Bodytarget");
  target->setParent(root.get(), false);
  target->setLocalPosition(Vec3(0.3f, 0.0f, 0.0f));
  auto& rig = root->addComponent<RigConstraint>();
  rig.target = target.get();
  rig.weight = 0.5f;
  EXPECT_EQ(rig.bend(), Vec3(0.15f, 0.0f, 0.0f));
  // A weight above 1 counts as 1, so the bend is the full 0.3 and not 0.9.
  rig.weight = 3.0f;
  EXPECT_EQ(rig.bend(), Vec3(0.3f, 0.0f, 0.0f));

  ObjectPtr copy = root->cloneHierarchy();
  auto* copied = copy->getComponent<RigConstraint>();
  ASSERT_NE(copied, nullptr);
  // The copied rig must point at the copy's own child; otherwise moving the original's target
  // would bend both bodies.
  EXPECT_EQ(copied->target.get(), &copy->child(0));

  rig.setEnabled(false);
  EXPECT_EQ(rig.bend(), Vec3(0.0f));
  rig.setEnabled(true);
  // Gives up the test's own handle first; the parent still holds the child, which the next line
  // destroys through it.
  target.reset();
  root->child(0).destroyImmediate();
  EXPECT_EQ(rig.bend(), Vec3(0.0f));
}

// Every instance passes the same runtime settings and builds the same scene, which lets two of
// them be compared particle by particle. With no variation in lifetime or speed, all particles of
// a burst leave at speed 4 and die together.
struct Effect {
  Runtime rt{RuntimeSettings{0.02f, 1.0f / 3.0f, 7}};
  ParticleEffect* fx = nullptr;
  Effect() {
    rt.registerScene("S", [&](Scene& s) {
      auto& o = s.createObject("Confetti");
      o.setPosition(Vec3(1.0f, 2.0f, 3.0f));
      fx = &o.addComponent<ParticleEffect>();
      fx->count = 50;
      fx->lifetime = 1.0f;
      fx->lifetimeVariation = 0.0f;
      fx->speed = 4.0f;
      fx->spreadDegrees = 20.0f;
      fx->colours = {Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1)};
    });
    rt.loadScene("S");
    rt.frame(kDt);
  }
};

TEST(ParticleEffect, ABurstSpawnsItsCountFliesUpFallsAndDiesAfterItsLifetime) {
  Effect e;
  e.fx->play();
  ASSERT_EQ(e.fx->particles().size(), 50u);
  const float cosSpread = std::cos(20.0f * 3.14159265f / 180.0f);
  for (const Particle& p : e.fx->particles()) {
    EXPECT_EQ(p.position, Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
    // Upward speed over total speed is the cosine of the angle to the vertical axis, so at least
    // cos 20, about 0.94, means inside the cone.
    EXPECT_GE(p.velocity.y / 4.0f, cosSpread - 1e-4f);
    EXPECT_TRUE(p.colour == Vec4(1, 0, 0, 1) || p.colour == Vec4(0, 1, 0, 1));
  }
  const float vy = e.fx->particles()[0].velocity.y;
  // After 59 frames the particles are about 0.983 seconds old, just short of their lifetime, and
  // have lost about 9.65 of upward speed. The sixtieth frame ends them.
  for (int i = 0; i < 59; ++i) e.rt.frame(kDt);
  ASSERT_EQ(e.fx->particles().size(), 50u);
  EXPECT_NEAR(e.fx->particles()[0].velocity.y, vy - 9.81f * 59.0f / 60.0f, 1e-3f);
  e.rt.frame(kDt);
  EXPECT_TRUE(e.fx->particles().empty());
  EXPECT_FALSE(e.fx->isPlaying());
}

TEST(ParticleEffect, TheSameSeedGivesTheSameParticlesAndBadSettingsEmitNothing) {
  Effect a, b;
  a.fx->play();
  b.fx->play();
  ASSERT_EQ(a.fx->particles().size(), b.fx->particles().size());
  for (std::size_t i = 0; i < a.fx->particles().size(); ++i) {
    EXPECT_EQ(a.fx->particles()[i].velocity, b.fx->particles()[i].velocity);
    EXPECT_EQ(a.fx->particles()[i].colour, b.fx->particles()[i].colour);
  }
  debug::Capture log;
  a.fx->stop();
  a.fx->lifetime = 0.0f;
  a.fx->play();
  EXPECT_FALSE(a.fx->isPlaying());
  EXPECT_TRUE(log.contains("emit nothing"));
  // Made valid again, so that only the inactive object can be the reason for the second refusal.
  a.fx->lifetime = 1.0f;
  a.fx->object().setActive(false);
  a.fx->play();
  EXPECT_FALSE(a.fx->isPlaying());
  EXPECT_TRUE(log.contains("not active"));
}

}  // namespace
