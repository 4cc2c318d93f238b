// Pedestrians and dancers as the content builds them, in a small live scene
// with the sound manager, physics and a rider to bump into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/characters/dancers.h"
#include "game/characters/stickman.h"
#include "game/content/people.h"
#include "game/progress/player_prefs_data.h"

using namespace engine;
using game::KickObject;
using game::Stickman;
using game::StickmanDance;

namespace {

// Each simulated frame lasts a sixtieth of a second, so the frame counts below read as time:
// run(60) is one second and run(50) about 0.83 s.
constexpr float kFrame = 1.0f / 60.0f;

// The scene builder captures `this` and writes `rider`, `placed` and `finish` through it, so a
// Street has to stay where it was constructed. The builder has run by the time the constructor
// returns, which is why tests use `placed[0]` straight away.
struct Street {
  Runtime rt;
  std::vector<SceneObject*> placed;
  SceneObject* rider = nullptr;
  SceneObject* finish = nullptr;

  // `setUp` places what the test needs in the scene before it goes live.
  explicit Street(const std::function<void(Scene&, Street&)>& setUp) {
    // Provided before the scene is registered and loaded, because the builder adds
    // PlayerPrefsData. Each Street gets its own memory store, so one test's preferences don't
    // reach the next.
    rt.provide<store::KeyValueStore>(store::makeMemoryStore());
    PhysicsWorld::of(rt);
    rt.registerScene("Street", [this, setUp](Scene& s) {
      s.createObject("Prefs").addComponent<game::PlayerPrefsData>();
      // Behind the rider, looking down the track as in the game: what he
      // meets is in sight.
      SceneObject& camera = s.createObject("Main Camera", "MainCamera");
      // The camera is 5.5 behind the rider's start at z = 30, and its half turn about y makes it
      // look toward -z. It is not attached to the rider and stays here when a test moves him.
      camera.setPosition({0.0f, 3.3f, 35.5f});
      camera.setEulerAngles({16.0f, 180.0f, 0.0f});
      camera.addComponent<Camera>();
      camera.addComponent<AudioSource>();
      SceneObject& sound = s.createObject("Audio");
      sound.addComponent<AudioSource>();
      game::Audio& audio = sound.addComponent<game::Audio>();
      audio.Sounds = game::makeSlotClips();
      // The pointers let one loop fill the three Button references of Audio, each with a switch
      // object of its own under the sound object.
      for (Ref<Button>* control : {&audio.Sound, &audio.Musicc, &audio.Vibrate}) {
        SceneObject& b = s.createObject("Switch", "Untagged", &sound);
        b.addComponent<UiImage>();
        *control = &b.addComponent<Button>();
      }
      // The rider: a trigger capsule on a kinematic body, facing down the track.
      rider = &s.createObject("Rider", "Player");
      rider->setPosition({0.0f, 0.0f, 30.0f});
      rider->setEulerAngles({0.0f, 180.0f, 0.0f});
      // Kinematic, so the rider goes just where setPosition puts him. With the trigger capsule
      // below he doesn't shove what he overlaps: whatever falls or flies off does so through the
      // game's response to the touch.
      rider->addComponent<RigidBody>().setKinematic(true);
      auto& capsule = rider->addComponent<CapsuleCollider>();
      capsule.setRadius(0.35f);
      capsule.setHeight(1.9f);
      capsule.setCenter({0.0f, 1.0f, 0.0f});
      capsule.setTrigger(true);
      // Runs last, when `rider` is already set, but still before the scene goes live, so
      // components can be given their paths before their first frame.
      setUp(s, *this);
    });
    rt.loadScene("Street");
  }
  // Adds a clone of the content's pedestrian and remembers it in `placed` in the order of the
  // calls. For the kick kinds the object returned is the group, and "Kicker" and the prop are
  // looked up as its children.
  SceneObject& place(Scene& s, const std::string& kind, const Vec3& at) {
    SceneObject& o = s.add(game::content::makePedestrian(kind)->cloneHierarchy());
    o.setPosition(at);
    placed.push_back(&o);
    return o;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) rt.frame(kFrame);
  }
  // Puts the rider just in front of `z` on the lane `x`, then rolls him over it.
  void rideThrough(float x, float z) {
    // Twenty steps of 0.15 cover 3 units: for z = 0 he goes from 1.5 to -1.5. A step is shorter
    // than his capsule's radius of 0.35, and a frame runs after each one, so physics sees him on
    // the way through and not only at the ends.
    rider->setPosition({x, 0.0f, z + 1.5f});
    for (int i = 0; i < 20; ++i) {
      rider->setPosition(rider->position() + Vec3(0.0f, 0.0f, -0.15f));
      run(1);
    }
  }
  // The clip the effects channel played last (it may have ended since).
  const AudioClip* lastSound() const { return game::Audio::instante->audioSource->clip().get(); }
  const AudioClip* slot(int index) const { return game::Audio::instante->Sounds.at(index).get(); }
};

// The order of `at` is the order of the path: the object made for at[i] is the one a Stickman's
// PathPointIndex i refers to.
std::vector<Ref<SceneObject>> pointsAt(Scene& s, const std::vector<Vec3>& at) {
  std::vector<Ref<SceneObject>> out;
  for (const Vec3& p : at) {
    SceneObject& o = s.createObject("PathPoint");
    o.setPosition(p);
    out.emplace_back(o);
  }
  return out;
}

// Errors count as well as warnings, since the test is for Warning or above. Each matching line
// adds 1, so a message repeated every frame would show up as a large count.
int warningsAbout(const debug::Capture& log, const std::string& what) {
  int n = 0;
  for (const debug::Line& line : log.lines())
    n += line.level >= debug::Level::Warning && line.text.find(what) != std::string::npos;
  return n;
}

TEST(Pedestrians, AWalkerCarriedByHisWalkLoopsThroughThreePathPoints) {
  Street street([](Scene& s, Street& st) {
    SceneObject& walker = st.place(s, "Walker", {0.0f, 0.0f, 0.0f});
    walker.getComponent<Stickman>()->takePath(pointsAt(s, {{0, 0, -4}, {4, 0, -4}, {4, 0, 0}}));
  });
  Stickman& walker = *street.placed[0]->getComponent<Stickman>();
  // Starts with the index he has before walking and grows only when it changes, so five entries
  // mean four arrivals. From the origin through the three points and back to the first is 4 + 4 +
  // 4 + about 5.7, or some 17.7 units, to be walked in 16 seconds.
  std::vector<int> walkedTo{walker.PathPointIndex};
  for (int i = 0; i < 60 * 16; ++i) {
    street.run(1);
    if (walker.PathPointIndex != walkedTo.back()) walkedTo.push_back(walker.PathPointIndex);
  }
  // An ASSERT, because begin() + 5 below would run past the end of a shorter list. Further entries
  // are allowed, and only the first five are compared.
  ASSERT_GE(walkedTo.size(), 5u);
  EXPECT_EQ(std::vector<int>(walkedTo.begin(), walkedTo.begin() + 5), (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(walker.anim->stateName(), "Walk");
  // The animation carries him: the corners of the loop are where he went.
  const Vec3 at = walker.object().position();
  // The path points span x = 0 to 4. The margin of 1.5 on either side leaves room for wide turns
  // but catches a walker who strays off.
  EXPECT_GT(at.x, -1.5f);
  EXPECT_LT(at.x, 5.5f);
  EXPECT_LT(std::abs(at.y), 1e-4f) << "he walks on the floor";
}

TEST(Pedestrians, ADancerNeverTurnsOrMovesOnAlongHisPath) {
  Street street([](Scene& s, Street& st) {
    SceneObject& dancer = st.place(s, "DancingStudent", {1.0f, 0.0f, 0.0f});
    dancer.getComponent<Stickman>()->takePath(pointsAt(s, {{-3, 0, 8}, {3, 0, 8}}));
  });
  SceneObject& dancer = *street.placed[0];
  // Rotation and position are compared exactly afterwards: even a slight turn toward the first
  // point, or a drift from the animation, would fail within the three seconds.
  const Quat facing = dancer.rotation();
  street.run(180);
  EXPECT_EQ(dancer.rotation(), facing);
  EXPECT_EQ(dancer.getComponent<Stickman>()->PathPointIndex, 0);
  EXPECT_EQ(dancer.position(), Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(dancer.getComponent<Stickman>()->anim->stateName(), "Dance");
}

TEST(Pedestrians, APedestrianWithoutPathPointsStandsStillAndSaysSoOnce) {
  // Created before the Street, so that messages logged while the scene loads are captured too.
  debug::Capture log;
  Street street([](Scene& s, Street& st) { st.place(s, "Runner", {0.0f, 0.0f, -5.0f}); });
  street.run(120);
  EXPECT_EQ(street.placed[0]->position(), Vec3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(warningsAbout(log, "no path points"), 1);
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
}

TEST(Pedestrians, OneFarAheadOfTheRiderWalksOnOutsideThePhysicsWorldUntilTheRiderComesNear) {
  // The rider stands at z = 30: the walker is 90 ahead, the kicker too.
  Street street([](Scene& s, Street& st) {
    SceneObject& walker = st.place(s, "Walker", {-2.0f, 0.0f, -60.0f});
    walker.getComponent<Stickman>()->takePath(pointsAt(s, {{3, 0, -60}, {-3, 0, -60}}));
    st.place(s, "KickChair", {-3.0f, 0.0f, -70.0f});
  });
  SceneObject& walker = *street.placed[0];
  // Being in the physics world means that both the body and the capsule on the object itself are
  // enabled. Either one switched off makes this false.
  auto inWorld = [](SceneObject& o) {
    return o.getComponent<RigidBody>()->enabled() && o.getComponent<CapsuleCollider>()->enabled();
  };
  street.run(60);
  EXPECT_FALSE(inWorld(walker));
  // He starts at x = -2 and his first point is at x = 3, so within the second he must have gained
  // more than half a unit.
  EXPECT_GT(walker.position().x, -1.5f) << "he walks on all the same";
  EXPECT_FALSE(inWorld(*street.placed[1]->findChild("Kicker"))) << "a kicker too";
  EXPECT_TRUE(street.placed[1]->findChild("Chair")->getComponent<RigidBody>()->enabled()) << "his prop stays in";

  // One unit inside the range at which a pedestrian joins the physics world. His path keeps to z =
  // -60, so the distance along the track holds while he walks, and a single frame must be enough
  // to bring him in.
  street.rider->setPosition({0.0f, 0.0f, -60.0f + Stickman::kInWorldAhead - 1.0f});
  street.run(1);
  EXPECT_TRUE(inWorld(walker));
  // His x is read at the last moment because he is still walking. The pass takes a third of a
  // second, so he is not far from that lane when the rider arrives.
  street.rideThrough(walker.position().x, -60.0f);
  EXPECT_FALSE(walker.getComponent<Stickman>()->anim->enabled()) << "knocked down";
}

TEST(Pedestrians, TheKickPushesTheChosenPropAcrossForGoodAndAnUnknownOneNotAtAll) {
  struct Case {
    const char* kicker;
    const char* prop;
  };
  for (const Case& c : {Case{"KickTable", "Table"}, Case{"KickChair", "Chair"}, Case{"KickTrolley", "Cleaning"}}) {
    SCOPED_TRACE(c.kicker);
    Street street([&](Scene& s, Street& st) { st.place(s, c.kicker, {-3.0f, 0.0f, 0.0f}); });
    SceneObject& prop = *street.placed[0]->findChild(c.prop);
    Stickman& kicker = *street.placed[0]->findChild("Kicker")->getComponent<Stickman>();
    const float before = prop.position().x;
    // The kick's event comes 0.9 s into the level.
    street.run(50);
    // 50 frames are about 0.83 s, just short of the event at 0.9 s. The next ten bring the time to
    // 1.0 s, just past it.
    EXPECT_FALSE(kicker.anim->getBool("Kick"));
    street.run(10);
    EXPECT_TRUE(kicker.anim->getBool("Kick"));
    // Length and x are checked together: the length gives the strength, and x above 99 shows that
    // the push goes almost wholly along +x. The force stays on after the event, which keeps the
    // prop sliding during the two seconds below.
    const Vec3 force = prop.getComponent<ConstantForce>()->relativeForce;
    EXPECT_NEAR(glm::length(force), Stickman::kKickForce, 1e-3f);
    EXPECT_GT(force.x, 99.0f) << "along the kicker's forward, toward his prop";
    street.run(120);
    EXPECT_GT(prop.position().x, before + 2.0f) << "it slides across the corridor";
    EXPECT_EQ(kicker.anim->stateName(), "Kicked");
  }

  Street street([](Scene& s, Street& st) { st.place(s, "KickTable", {-3.0f, 0.0f, 0.0f}); });
  street.run(2);
  Stickman& kicker = *street.placed[0]->findChild("Kicker")->getComponent<Stickman>();
  // 3 stands for a prop the kicker doesn't know. Kick() is called directly after two frames, well
  // before the animation's own event, so the result comes from this call: the flag is set but the
  // table gets no force.
  kicker.Objects = static_cast<KickObject>(3);
  kicker.Kick();
  EXPECT_TRUE(kicker.anim->getBool("Kick"));
  EXPECT_EQ(street.placed[0]->findChild("Table")->getComponent<ConstantForce>()->relativeForce, Vec3(0.0f));
}

TEST(Pedestrians, AKickerOutOfSightWindsUpAgainAndKicksOnceTheRiderIsNear) {
  // The rider stands at z = 30: the kicker is 10 beyond sight.
  const float z = 30.0f - Stickman::kKickAhead - 10.0f;
  Street street([&](Scene& s, Street& st) { st.place(s, "KickChair", {-3.0f, 0.0f, z}); });
  Stickman& kicker = *street.placed[0]->findChild("Kicker")->getComponent<Stickman>();
  ConstantForce& push = *street.placed[0]->findChild("Chair")->getComponent<ConstantForce>();
  street.run(200);  // the wind-up's event twice
  EXPECT_FALSE(kicker.anim->getBool("Kick"));
  EXPECT_EQ(push.relativeForce, Vec3(0.0f));

  // Now one unit inside the kick range. The kicker is still outside the physics world here, so the
  // kick range must reach further than kInWorldAhead.
  street.rider->setPosition({0.0f, 0.0f, z + Stickman::kKickAhead - 1.0f});
  street.run(90);  // the next event, within one wind-up
  EXPECT_TRUE(kicker.anim->getBool("Kick"));
  EXPECT_NEAR(glm::length(push.relativeForce), Stickman::kKickForce, 1e-3f);
  // Still outside the physics world himself, he has set his prop off.
  EXPECT_FALSE(kicker.object().getComponent<RigidBody>()->enabled());
  street.run(60);
  // The bound comes to x = -1.1, which is 1.9 from where the group was placed.
  EXPECT_GT(push.object().position().x, -3.0f + 0.9f + 1.0f);
}

TEST(Pedestrians, TheRiderKnocksAPedestrianDownIntoARagdollWithTheDefaultSoundSlot5) {
  Street street([](Scene& s, Street& st) { st.place(s, "DancingStudent", {0.5f, 0.0f, 0.0f}); });
  street.run(5);
  SceneObject& student = *street.placed[0];
  Stickman& pedestrian = *student.getComponent<Stickman>();
  EXPECT_EQ(pedestrian.SoundIndex, 5);
  for (const auto& c : pedestrian.childcollider) {
    // The list also holds the collider on the pedestrian's own object, the one that notices the
    // rider. It is enabled from the start and is checked separately below.
    if (&c->object() == &student) continue;
    EXPECT_FALSE(c->enabled()) << c->object().name() << ": limp until hit";
  }
  street.rideThrough(0.5f, 0.0f);
  EXPECT_EQ(street.lastSound(), street.slot(5));
  EXPECT_FALSE(pedestrian.anim->enabled());
  for (const auto& c : pedestrian.childcollider) {
    if (&c->object() == &student) continue;
    EXPECT_TRUE(c->enabled() && !c->isTrigger()) << c->object().name();
    EXPECT_TRUE(c->object().getComponent<RigidBody>()->useGravity()) << c->object().name();
  }
  // The root stays a kinematic trigger after the hit, so only the body parts fall. That is why the
  // fall is measured on the head and not on the pedestrian's position.
  EXPECT_TRUE(student.getComponent<CapsuleCollider>()->isTrigger());
  EXPECT_TRUE(student.getComponent<RigidBody>()->isKinematic());
  const float headBefore = student.findChild("Head")->position().y;
  street.run(60);
  EXPECT_LT(student.findChild("Head")->position().y, headBefore - 0.5f) << "the body falls";
}

// Two dancers 10 ahead, either side of the middle, and the Finish trigger at 0.
void twoDancers(Scene& s, Street& st) {
  // The tests rely on the order of these positions: child(0) of the group is the dancer on lane -2
  // and child(1) the one on lane 2.
  game::content::Dancers dancers = game::content::makeDancers({{-2.0f, 0.0f, -10.0f}, {2.0f, 0.0f, -10.0f}});
  s.add(dancers.group);
  st.finish = &s.add(dancers.trigger);
}

TEST(Dancers, FinishStartsEveryDancerOnceAndAgainChangesNothing) {
  Street street(twoDancers);
  street.run(2);
  SceneObject& group = *street.finish->getComponent<game::Finish>()->DanceStudent;
  for (const auto& d : group.children()) EXPECT_FALSE(d->getComponent<StickmanDance>()->enabled());

  // This pass ends at z = -1.5, far short of the dancers at z = -10, so it crosses the Finish
  // trigger without touching them.
  street.rideThrough(0.0f, 0.0f);
  street.run(1);
  for (const auto& d : group.children()) {
    SCOPED_TRACE(d->name());
    StickmanDance& dance = *d->getComponent<StickmanDance>();
    ASSERT_TRUE(dance.enabled());
    ASSERT_NE(dance.anim.get(), nullptr);
    EXPECT_TRUE(dance.anim->enabled());
    EXPECT_EQ(dance.anim->getFloat("Blend"), dance.BlendValue);
    // Posed by the dance, neither simulated nor met.
    EXPECT_TRUE(d->findChild("Torso")->getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_FALSE(d->findChild("Torso")->getComponent<engine::Collider>()->enabled());
  }
  // Taken before the second crossing. The 21 frames that follow must leave the head elsewhere, so
  // a second start that froze the dance would be noticed.
  const Vec3 head = group.child(1).findChild("Head")->localPosition();
  street.rideThrough(0.0f, 0.0f);
  street.run(1);
  for (const auto& d : group.children()) EXPECT_TRUE(d->getComponent<StickmanDance>()->anim->enabled());
  EXPECT_NE(group.child(1).findChild("Head")->localPosition(), head) << "still dancing";
}

TEST(Dancers, ADancerTouchedBeforeFinishStartedItIsKnockedAwayAllTheSame) {
  debug::Capture log;
  Street street(twoDancers);
  street.run(2);
  SceneObject& group = *street.finish->getComponent<game::Finish>()->DanceStudent;
  SceneObject& touched = group.child(0);
  const Vec3 torso = touched.findChild("Torso")->position();
  street.run(60);
  EXPECT_EQ(touched.findChild("Torso")->position(), torso) << "the waiting dancers rest";

  // Finish has not been crossed yet. The dancers stand 4 apart, so riding down lane -2 reaches
  // only the first of them.
  street.rideThrough(-2.0f, -10.0f);
  EXPECT_EQ(street.lastSound(), street.slot(6));
  street.run(10);
  EXPECT_LT(touched.findChild("Torso")->position().z, torso.z - 1.0f) << "flown off along the rider's forward";
  // Started later, it stays down; the other one dances.
  street.rideThrough(0.0f, 0.0f);
  street.run(2);
  EXPECT_FALSE(touched.getComponent<StickmanDance>()->anim->enabled());
  EXPECT_TRUE(group.child(1).getComponent<StickmanDance>()->anim->enabled());
  // A dancing one, knocked away, flies off too.
  SceneObject& dancing = group.child(1);
  // Measured while he dances, so the distance flown counts from his posed torso. The checks after
  // the hit show the posing undone: his body is simulated again and his collider is back on.
  const Vec3 dancingTorso = dancing.findChild("Torso")->position();
  street.rideThrough(2.0f, -10.0f);
  street.run(10);
  EXPECT_LT(dancing.findChild("Torso")->position().z, dancingTorso.z - 1.0f);
  EXPECT_FALSE(dancing.findChild("Torso")->getComponent<engine::RigidBody>()->isKinematic());
  EXPECT_TRUE(dancing.findChild("Torso")->getComponent<engine::Collider>()->enabled());
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
}

TEST(Dancers, FarFromTheRiderTheyWaitOutsideThePhysicsWorldAndComeBackResting) {
  // The rider at z = 30, the dancers 100 further down the track.
  Street street([](Scene& s, Street& st) {
    // Has to come first: it creates the group and sets `st.finish`, which the loop compares with.
    // Moving both roots by 100 puts the dancers, 10 beyond their group, at z = -110.
    twoDancers(s, st);
    for (const auto& root : s.roots()) {
      if (root->name() == "DanceStudent" || root.get() == st.finish) root->setPosition({0.0f, 0.0f, -100.0f});
    }
  });
  SceneObject& group = *street.finish->getComponent<game::Finish>()->DanceStudent;
  SceneObject& torso = *group.child(0).findChild("Torso");
  // Read before any frame has run. It is the reference both for the exact check that he is still
  // resting and for the distance flown at the end.
  const Vec3 rest = torso.position();
  street.run(30);
  EXPECT_FALSE(torso.getComponent<RigidBody>()->enabled());
  EXPECT_FALSE(torso.getComponent<Collider>()->enabled());
  EXPECT_FALSE(group.child(0).getComponent<Collider>()->enabled()) << "nor does the reach trigger wait in";

  street.rider->setPosition({0.0f, 0.0f, -110.0f + game::Finish::kInWorldAhead - 1.0f});
  street.run(2);
  EXPECT_TRUE(torso.getComponent<RigidBody>()->enabled() && torso.getComponent<Collider>()->enabled());
  // Coming back asleep is what keeps the torso in place: an awake body could sag or settle during
  // the next second and fail the exact comparison.
  EXPECT_TRUE(torso.getComponent<RigidBody>()->isSleeping());
  street.run(60);
  EXPECT_EQ(torso.position(), rest) << "resting as before";
  street.rideThrough(-2.0f, -110.0f);
  street.run(10);
  EXPECT_LT(torso.position().z, rest.z - 1.0f) << "knocked away all the same";
}

}  // namespace
