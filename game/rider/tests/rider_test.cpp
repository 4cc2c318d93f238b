/*
 * Runs the rider's skateboard component, and the small components around him, through frames of a
 * real engine runtime and checks what they leave behind. Rig registers a scene, loads it and keeps
 * plain pointers to its objects, so a test can set input, advance time and then read positions,
 * flags, physics bodies and stored values. The usual order is build, one frame for start-up, then
 * clearing GameEnd by hand to begin the round, because the round's movement and GameOver do
 * nothing while that flag is set. The wheel and gate tests at the end use small scenes of their
 * own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_effect.h"
#include "engine/anim/rig_constraint.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/joystick.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/hud/ui_manager.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/followers.h"
#include "game/rider/skate_board.h"

using namespace engine;
using game::CameraFollow;
using game::DeleteObject;
using game::SkateBoard;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kModels = 6;

RuntimeSettings settings() {
  RuntimeSettings s;
  s.fixedDeltaTime = kDt;
  return s;
}

// A quaternion and its negation describe the same rotation, so the absolute value of the dot
// product is compared with 1. Both inputs are normalized first, which keeps drift in their length
// from counting as a difference.
bool sameRotation(const Quat& a, const Quat& b, float eps = 1e-4f) {
  return std::fabs(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) < eps;
}

std::shared_ptr<AnimatorController> riderController() {
  auto c = std::make_shared<AnimatorController>();
  c->name = "Rider";
  // Ride needs the Move flag, lasts one second and calls Anim1 by name at its half-way point. The
  // test of the cycle counter relies on both the length and the event position.
  c->states.push_back({"Ride", {AnimatorCondition::isTrue("Move")}, 1.0f, true, {{0.5f, "Anim1"}}, 0.0f});
  c->states.push_back({"Idle", {}, 1.0f, true, {}, 0.0f});
  return c;
}

// An empty optional leaves its key out of the store altogether, which is a different start from a
// stored 0. The default speed of 5 gives the distances the tests expect, such as 10 units in 120
// frames.
struct SceneOptions {
  std::optional<int> storedBoard;
  std::optional<int> storedBag;
  float startX = 0.0f;
  float speed = 5.0f;
};
SceneOptions stored(std::optional<int> board, std::optional<int> bag) {
  SceneOptions o;
  o.storedBoard = board;
  o.storedBag = bag;
  return o;
}
SceneOptions startingAt(float x) {
  SceneOptions o;
  o.startX = x;
  return o;
}
SceneOptions standingStill() {
  SceneOptions o;
  o.speed = 0.0f;
  return o;
}

// A gameplay scene cut down to what the rider touches: the store keys, the
// HUD's start panel, the joystick, the sound manager, the following camera,
// the cleaner volume with props around it, and the rider with his body parts,
// board and bag models.
struct Rig {
  // The store is provided and filled before the scene loads, so that start-up finds the saved
  // positions. Call this once per Rig, since populate appends to parts_ and props_ and a second
  // scene would mix its pointers with the old ones. A failed ASSERT_TRUE leaves only this
  // function, and the calling test carries on.
  void build(const SceneOptions& o = {}) {
    runtime_.provide<store::KeyValueStore>(store_);
    if (o.storedBoard) store_->setInt("SkateBoard", *o.storedBoard);
    if (o.storedBag) store_->setInt("BagIndex", *o.storedBag);
    input_ = &Input::install(runtime_);
    PhysicsWorld::of(runtime_).setGravity(Vec3(0, -9.81f, 0));
    // The options are captured by value because the argument may be a temporary, and the
    // registered callback must not depend on how long it lives.
    runtime_.registerScene("School", [this, o](Scene& s) { populate(s, o); });
    ASSERT_TRUE(runtime_.loadScene("School"));
  }

  void populate(Scene& s, const SceneOptions& o) {
    s.createObject("Prefs").addComponent<game::PlayerPrefsData>();
    SceneObject& hud = s.createObject("HUD");
    ui_ = &hud.addComponent<game::UIManager>();
    startPanel_ = &s.createObject("StartPanel", "Untagged", &hud);
    ui_->StartPanel = startPanel_;
    s.createObject("Joystick").addComponent<Joystick>();

    camera_ = &s.createObject("Main Camera", "MainCamera");
    camera_->setPosition(Vec3(0, 4, 6));
    camera_->addComponent<Camera>();
    camera_->addComponent<AudioSource>();
    camera_->addComponent<CameraFollow>();
    s.createObject("Confetti", "Untagged", camera_).addComponent<ParticleEffect>();

    SceneObject& sound = s.createObject("Sound");
    sound.addComponent<AudioSource>();
    audio_ = &sound.addComponent<game::Audio>();
    audio_->Sounds = game::makeSlotClips();
    SceneObject& canvas = s.createObject("Canvas");
    canvas.addComponent<Canvas>();
    // The loop walks over the addresses of the three button references, so each assignment fills
    // the field in the audio component itself and not a copy.
    for (Ref<Button>* button : {&audio_->Sound, &audio_->Musicc, &audio_->Vibrate}) {
      SceneObject& b = s.createObject("Switch", "Untagged", &canvas);
      b.addComponent<UiImage>();
      *button = &b.addComponent<Button>();
    }
    energy_ = &s.createObject("EnergyBar", "Untagged", &canvas).addComponent<Slider>();
    energy_->setMaxValue(33.0f);

    cleaner_ = &s.createObject("Cleaner");
    cleaner_->setPosition(Vec3(0, 0, 8));
    auto& volume = cleaner_->addComponent<BoxCollider>();
    // Centred at z 8 with a depth of 4, the volume first spans z 6 to 10. Its half width of 5
    // takes in the props at x 3.5, so whether a prop is touched depends on its z alone: 7 starts
    // inside, while -3 and -60 lie ahead.
    volume.setSize(Vec3(10, 10, 4));
    volume.setTrigger(true);
    cleaner_->addComponent<RigidBody>().setKinematic(true);
    cleaner_->addComponent<DeleteObject>();
    for (float z : {7.0f, -3.0f, -60.0f}) {
      SceneObject& prop = s.createObject("Prop " + std::to_string(static_cast<int>(z)));
      prop.setPosition(Vec3(3.5f, 0, z));
      prop.addComponent<BoxCollider>();
      props_.push_back(&prop);
    }
    s.createObject("Finish wall", "Finish").setPosition(Vec3(0, 0, -100));

    rider_ = &s.createObject("Rider", "Player");
    rider_->setPosition(Vec3(o.startX, 0, 0));
    rider_->setEulerAngles(Vec3(0, 180, 0));  // facing down the track, -z
    riderBody_ = &rider_->addComponent<RigidBody>();
    auto& capsule = rider_->addComponent<CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    capsule.setCenter(Vec3(0, 0.9f, 0));
    capsule.setTrigger(true);
    rider_->addComponent<Animator>(riderController());

    bodyTarget_ = &s.createObject("Bodytarget", "Untagged", rider_);
    bodyTarget_->setLocalPosition(Vec3(0, 1.2f, 0));
    rider_->addComponent<RigConstraint>().target = bodyTarget_;
    for (const char* name : {"Hips", "Head"}) {
      SceneObject& part = s.createObject(name, "Untagged", rider_);
      // The second letter tells the two names apart: Hips goes to height 1.0 and Head to 1.7. A
      // further name in the list would need its own height here.
      part.setLocalPosition(Vec3(0, name[1] == 'i' ? 1.0f : 1.7f, 0));
      part.addComponent<RigidBody>();
      part.addComponent<BoxCollider>().setSize(Vec3(0.3f));
      parts_.push_back(&part);
    }
    cube_ = &s.createObject("cube", "Untagged", rider_);
    cube_->addComponent<BoxCollider>().setSize(Vec3(0.5f, 0.2f, 1.0f));

    boards_ = &s.createObject("Skateboard", "Untagged", rider_);
    bags_ = &s.createObject("Bag", "Untagged", rider_);
    // Boards and bags are created in index order, so child(i) of each container is the model for
    // stored position i. They all start inactive, which means that an active model in a test was
    // switched on by start-up. The board's collider starts disabled and its gravity off, so a
    // later change in either is visible too.
    for (int i = 0; i < kModels; ++i) {
      SceneObject& board = s.createObject("Board " + std::to_string(i), "Untagged", boards_);
      auto& body = board.addComponent<RigidBody>();
      body.setUseGravity(false);
      auto& box = board.addComponent<BoxCollider>();
      box.setSize(Vec3(0.3f, 0.1f, 1.0f));
      box.setEnabled(false);
      // The deck is the board's first child, and it is what skyboardchild refers to. Tests reach
      // the worn board through the deck's parent, which still works after the board has left its
      // container.
      s.createObject("Deck " + std::to_string(i), "Untagged", &board);
      board.setActive(false);
      s.createObject("Bag " + std::to_string(i), "Untagged", bags_).setActive(false);
    }

    // The component under test is added last, when the objects it is given or looks up already
    // exist.
    skate_ = &rider_->addComponent<SkateBoard>();
    skate_->Speed = o.speed;
    skate_->Skateboard = boards_;
    skate_->Bag = bags_;
    skate_->Bodytarget = bodyTarget_;
    skate_->cube = cube_;
    skate_->EnergyBar = energy_;
  }

  void run(int frames, float dt = kDt) {
    for (int i = 0; i < frames; ++i) runtime_.frame(dt);
  }
  // A press in the upper half of the screen, out of the joystick's reach.
  void tap() {
    // Press and release get a frame each, so the game sees them as two separate events.
    input_->pointerDown(0, Vec2(360, 1100));
    run(1);
    input_->pointerUp(0, Vec2(360, 1100));
    run(1);
  }
  float x() const { return rider_->position().x; }
  RigidBody& board(int i) const { return *boards_->child(i).getComponent<RigidBody>(); }

  // The pointers below are null until populate fills them, and they own nothing: the objects
  // belong to the loaded scene. They must not be used after that scene or this runtime is gone.
  Runtime runtime_{settings()};
  std::shared_ptr<store::KeyValueStore> store_ = store::makeMemoryStore();
  Input* input_ = nullptr;
  game::UIManager* ui_ = nullptr;
  game::Audio* audio_ = nullptr;
  Slider* energy_ = nullptr;
  SkateBoard* skate_ = nullptr;
  RigidBody* riderBody_ = nullptr;
  SceneObject *rider_ = nullptr, *startPanel_ = nullptr, *camera_ = nullptr, *cleaner_ = nullptr;
  SceneObject *bodyTarget_ = nullptr, *cube_ = nullptr, *boards_ = nullptr, *bags_ = nullptr;
  std::vector<SceneObject*> parts_, props_;
};

// Inheriting from Rig lets a test use the scene members directly. Tests that need a fresh scene
// for each case create a local Rig and leave the fixture's own one unbuilt.
class RiderTest : public testing::Test, public Rig {};

TEST_F(RiderTest, StartUpWearsTheStoredModelsAndSetsUpTheRidingBody) {
  build(stored(2, 4));
  run(1);
  EXPECT_EQ(SkateBoard::instante, skate_);
  EXPECT_TRUE(boards_->child(2).activeSelf());
  EXPECT_EQ(skate_->skyboardchild.get(), &boards_->child(2).child(0));
  EXPECT_TRUE(bags_->child(4).activeSelf());
  // Together with the check of child 2 this covers all six boards except 4, the number stored for
  // the bag.
  for (int i : {0, 1, 3, 5}) EXPECT_FALSE(boards_->child(i).activeSelf()) << i;
  EXPECT_EQ(skate_->FinishWall.get(), runtime_.findWithTag("Finish"));
  EXPECT_NE(skate_->joystick.get(), nullptr);
  EXPECT_EQ(skate_->anim.get(), rider_->getComponent<Animator>());
  // The riding body: capsule and cube on, body parts off and weightless; the
  // board activated afterwards keeps its own settings.
  EXPECT_TRUE(rider_->getComponent<CapsuleCollider>()->enabled());
  EXPECT_TRUE(cube_->getComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(riderBody_->useGravity());
  for (SceneObject* part : parts_) {
    EXPECT_FALSE(part->getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(part->getComponent<RigidBody>()->useGravity());
  }
  EXPECT_FALSE(boards_->child(2).getComponent<BoxCollider>()->enabled());
}

// A stored position beyond the last model (or below 0) wears model 0 for
// this launch, says so, and leaves the stored value alone.
TEST_F(RiderTest, StoredPositionWithoutAModelFallsBackToTheDefaultForThisLaunch) {
  struct Case {
    std::optional<int> board, bag;
    int wornBoard, wornBag, warnings;
  };
  // With six models the valid positions are 0 to 5. A missing key gives model 0 silently, 6 is the
  // first position past the end, and the last row has both values out of range, so it expects one
  // warning for each.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, 0, 0},
      {kModels - 1, 3, kModels - 1, 3, 0},
      {kModels, 3, 0, 3, 1},
      {9, -1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.board.value_or(-99) << ", bag " << c.bag.value_or(-99));
    Rig t;
    // The capture must exist before build, so that messages logged during loading and the first
    // frame are recorded.
    debug::Capture log;
    t.build(stored(c.board, c.bag));
    t.run(1);
    int warnings = 0;
    for (const debug::Line& l : log.lines()) {
      if (l.text.find("names no model") != std::string::npos) {
        ++warnings;
        EXPECT_EQ(l.level, debug::Level::Warning);
      }
    }
    EXPECT_EQ(warnings, c.warnings);
    for (int i = 0; i < kModels; ++i) {
      EXPECT_EQ(t.boards_->child(i).activeSelf(), i == c.wornBoard) << "board " << i;
      EXPECT_EQ(t.bags_->child(i).activeSelf(), i == c.wornBag) << "bag " << i;
    }
    EXPECT_EQ(t.skate_->skyboardchild.get(), &t.boards_->child(c.wornBoard).child(0));
    EXPECT_NE(t.skate_->FinishWall.get(), nullptr);  // the start-up ran to its end
    // The optionals are compared whole, so a key that was missing must still be missing: falling
    // back to model 0 may not write a 0 into the store.
    EXPECT_EQ(t.store_->getInt("SkateBoard"), c.board);
    EXPECT_EQ(t.store_->getInt("BagIndex"), c.bag);

    // And the round can be lost like any other.
    t.skate_->GameEnd = false;
    t.run(5);
    t.skate_->GameOver();
    EXPECT_EQ(t.ui_->failedCount(), 1);
  }
}

TEST_F(RiderTest, BeforeTheRoundNothingMovesButAReleaseStillMovesTheAnchor) {
  build(startingAt(1.2f));
  // The axis is pushed fully over for 30 frames, so an unchanged position shows that steering is
  // ignored, not that there was no input.
  input_->setAxis(1.0f);
  run(30);
  EXPECT_EQ(rider_->position(), Vec3(1.2f, 0, 0));
  EXPECT_FALSE(skate_->anim->getBool("Move"));
  EXPECT_TRUE(startPanel_->activeSelf());
  EXPECT_EQ(bodyTarget_->localPosition(), Vec3(0, 1.2f, 0));
  EXPECT_EQ(skate_->LastXPos, 0.0f);
  tap();
  EXPECT_FLOAT_EQ(skate_->LastXPos, 1.2f);
}

TEST_F(RiderTest, SteeringSettlesOnTheTargetOrIsHeldAtTheOffCentreEdge) {
  struct Case {
    float h;
    float settle;
  };
  // Held left, the target 2.5 lies beyond the edge: each frame starts at 2.3
  // and steps a sixth of the remaining 0.2 past it.
  const Case cases[] = {{1.0f, -2.5f}, {-1.0f, 2.3f + 0.2f / 6.0f}, {0.4f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    Rig t;
    t.build();
    t.input_->setAxis(c.h);
    t.run(1);
    t.skate_->GameEnd = false;
    float highest = -10.0f;
    for (int i = 0; i < 120; ++i) {
      t.run(1);
      highest = std::max(highest, t.x());
    }
    EXPECT_NEAR(t.x(), c.settle, 1e-4f);
    EXPECT_LE(highest, 2.3f + 0.2f / 6.0f + 1e-5f);
    // Forward is the rider's own axis: he faces -z.
    EXPECT_NEAR(t.rider_->position().z, -5.0f * 120 * kDt, 1e-3f);
    EXPECT_EQ(t.rider_->position().y, 0.0f);
    EXPECT_TRUE(t.skate_->anim->getBool("Move"));
    EXPECT_FALSE(t.startPanel_->activeSelf());
  }
}

TEST_F(RiderTest, EachFrameClosesTenTimesItsLengthOfTheGap) {
  struct Case {
    float dt;
    float remaining;  // share of the gap left after one frame
  };
  // The share closed in a frame is 10 times dt, so 1/60 s leaves 5/6 of the gap and 0.05 s leaves
  // half. At 0.1 s the gap closes completely. At 0.25 s the factor would be 2.5 and throw him past
  // the target, so it has to be limited to 1.
  const Case cases[] = {{kDt, 5.0f / 6.0f}, {0.05f, 0.5f}, {0.1f, 0.0f}, {0.25f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    Rig t;
    t.build(standingStill());
    t.input_->setAxis(1.0f);
    t.run(1);
    t.skate_->GameEnd = false;
    for (int i = 0; i < 4; ++i) {
      const float before = -2.5f - t.x();
      t.run(1, c.dt);
      const float after = -2.5f - t.x();
      // Once the gap has closed, the next frame starts with before equal to 0, and the ratio would
      // be 0 divided by 0. These cases compare the position itself, which must be exact.
      if (c.remaining == 0.0f) {
        EXPECT_EQ(t.x(), -2.5f);
      } else {
        EXPECT_NEAR(after / before, c.remaining, 1e-4f);
      }
    }
  }
}

TEST_F(RiderTest, ReleaseAnchorsTheLaneAndTouchingAgainDoesNotSnapBack) {
  build();
  run(1);
  skate_->GameEnd = false;
  input_->pointerDown(0, Vec2(360, 200));
  // 120 pixels are a full push, so the 60 pixels used further down are half a push and move the
  // target by 1.25.
  input_->pointerMove(0, Vec2(480, 200));  // a full push right
  run(60);
  EXPECT_NEAR(x(), -2.5f, 1e-3f);
  input_->pointerUp(0, Vec2(480, 200));
  run(1);
  const float released = x();
  EXPECT_EQ(skate_->LastXPos, released);
  run(30);
  EXPECT_NEAR(x(), released, 1e-5f);
  // A new touch that has not moved yet gives no push, so he must stay in the lane where he was
  // released and not return to the middle.
  input_->pointerDown(0, Vec2(300, 200));
  run(30);
  EXPECT_NEAR(x(), released, 1e-5f);
  input_->pointerMove(0, Vec2(240, 200));  // half a push left, from the new lane
  run(90);
  EXPECT_NEAR(x(), released + 1.25f, 1e-3f);
}

TEST_F(RiderTest, ReleasingASteeringKeyKeepsTheLaneAsAFingerDoes) {
  build();
  run(1);
  skate_->GameEnd = false;
  float lane = 0.0f;
  // Right, then D, then Left with A held over it: each release leaves him
  // where he is, and the next key steers on from there.
  const struct Press {
    std::vector<Key> keys;
    float shift;  // toward the joystick's -x for a push right
  } presses[] = {{{Key::Right}, -2.5f}, {{Key::D}, -2.5f}, {{Key::Left, Key::A}, 2.5f}};
  for (const Press& p : presses) {
    for (Key k : p.keys) input_->keyDown(k);
    run(60);
    // At the edge of the range he passes it by one steering step a frame.
    EXPECT_NEAR(x(), std::clamp(lane + p.shift, -2.7f, 2.3f), 0.4f);
    for (Key k : p.keys) input_->keyUp(k);
    run(1);
    lane = x();
    EXPECT_EQ(skate_->LastXPos, lane);
    run(60);
    EXPECT_NEAR(x(), lane, 1e-5f) << "no snap back to the old anchor";
  }
}

TEST_F(RiderTest, LeanAndBoardRollFollowTheCycleCounter) {
  struct Case {
    int count;
    float dt;
    float leanX, leanY;  // Bodytarget's local position after one frame, from (0, 1.2, 0)
    float rollT;         // share of the way to the roll target
    float rollDegrees;
  };
  // From count 3 the body leans sideways toward 0.3, closing 7 times dt of the way, and the board
  // rolls toward 15 degrees at 20 times dt. At 0.05 s that is 0.35 of the lean and the whole roll.
  // Below 3 the body's height shrinks by 8 times dt, so 0.05 s leaves 0.6 of 1.2, and the roll
  // goes back to 0 at 15 times dt, limited to 1.
  const Case cases[] = {
      {3, 0.05f, 0.3f * 0.35f, 1.2f, 1.0f, 15.0f},
      {6, kDt, 0.3f * 7.0f * kDt, 1.2f, 20.0f * kDt, 15.0f},
      {2, 0.05f, 0.0f, 1.2f * 0.6f, 0.75f, 0.0f},
      {0, 0.1f, 0.0f, 1.2f * 0.2f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << ", dt " << c.dt);
    Rig t;
    t.build();
    t.input_->setAxis(1.0f);
    t.run(1);
    const Quat start = t.skate_->skyboardchild->rotation();
    t.skate_->GameEnd = false;
    t.skate_->animplaycount = c.count;
    t.run(1, c.dt);
    const Vec3 lean = t.bodyTarget_->localPosition();
    EXPECT_NEAR(lean.x, c.leanX, 1e-5f);
    EXPECT_NEAR(lean.y, c.leanY, 1e-5f);
    EXPECT_EQ(lean.z, 0.0f);
    // The roll is about the track's axis, on top of his heading (he faces
    // -z): the board never turns across the track.
    EXPECT_TRUE(sameRotation(start, t.rider_->rotation())) << "the board starts along his heading";
    // The roll stands to the left of the heading, so it turns about the world's z axis. In the
    // rows with a roll of 0 the start and the target are the same rotation, so rollT makes no
    // difference there.
    const Quat target = fromEulerDegrees(Vec3(0, 0, c.rollDegrees)) * t.rider_->rotation();
    EXPECT_TRUE(sameRotation(t.skate_->skyboardchild->rotation(), nlerp(start, target, c.rollT)));
    if (c.rollT == 1.0f) {
      EXPECT_TRUE(sameRotation(t.skate_->skyboardchild->rotation(), target));
    }
  }
}

TEST_F(RiderTest, Anim1CountsSevenCyclesAndIsCalledByTheRidingAnimation) {
  build();
  run(1);
  skate_->GameEnd = false;
  Animator& anim = *skate_->anim;
  // The seventh call wraps the counter to 0. SkyBoard comes on with the third call and is still on
  // after the wrap, so the flag does not simply mirror a count of 3 or more.
  const int counts[] = {1, 2, 3, 4, 5, 6, 0};
  const bool skyBoard[] = {false, false, true, true, true, true, true};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(skate_->call("Anim1"));
    EXPECT_EQ(skate_->animplaycount, counts[i]) << "call " << i + 1;
    EXPECT_EQ(anim.getBool("SkyBoard"), skyBoard[i]) << "call " << i + 1;
  }
  skate_->animplaycount = 4;
  anim.setBool("SkyBoard", true);
  // Outside the round a call leaves the counter alone but still clears SkyBoard, so the animation
  // flag cannot stay on after the end.
  skate_->GameEnd = true;
  skate_->Anim1();
  EXPECT_EQ(skate_->animplaycount, 4);
  EXPECT_FALSE(anim.getBool("SkyBoard"));

  // The riding cycle (1 s, event half-way) calls it by name.
  skate_->GameEnd = false;
  skate_->animplaycount = 0;
  // 40 frames are about 0.67 s, past the event at 0.5 s and short of the next one at 1.5 s, so
  // exactly one call is expected.
  run(40);
  EXPECT_EQ(skate_->animplaycount, 1);
}

TEST_F(RiderTest, GameOverActsOnceAndOnlyDuringTheRound) {
  build();
  run(1);
  skate_->GameOver();  // before the start: nothing at all
  EXPECT_TRUE(skate_->GameEnd);
  EXPECT_EQ(skate_->Speed, 5.0f);
  EXPECT_EQ(ui_->failedCount(), 0);
  EXPECT_TRUE(CameraFollow::instante->Follow);
  EXPECT_TRUE(DeleteObject::instante->Follow);
  EXPECT_EQ(boards_->parent(), rider_);
  EXPECT_TRUE(skate_->anim->enabled());
  EXPECT_TRUE(rider_->getComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(riderBody_->isKinematic());

  skate_->GameEnd = false;
  run(30);
  // The offsets are the positions that camera and cleaner were given in the scene with the rider
  // at the origin. Following keeps that starting distance.
  EXPECT_EQ(camera_->position(), rider_->position() + Vec3(0, 4, 6));
  EXPECT_EQ(cleaner_->position(), rider_->position() + Vec3(0, 0, 8));
  audio_->audioSource->setPitch(1.5f);  // after a run of rising pickups
  skate_->GameOver();
  // The second call must change nothing. A repeated crash would otherwise count another failure
  // and push the body parts again.
  skate_->GameOver();
  EXPECT_EQ(ui_->failedCount(), 1);
  EXPECT_TRUE(skate_->GameEnd);
  EXPECT_EQ(skate_->Speed, 0.0f);
  EXPECT_FALSE(CameraFollow::instante->Follow);
  EXPECT_FALSE(DeleteObject::instante->Follow);
  EXPECT_FALSE(skate_->anim->enabled());
  EXPECT_EQ(audio_->audioSource->clip(), audio_->Sounds[3]);
  EXPECT_TRUE(audio_->audioSource->isPlaying());
  EXPECT_EQ(audio_->audioSource->pitch(), 1.0f);
  // The ragdoll: body parts solid and falling, riding capsule and cube off.
  EXPECT_FALSE(rider_->getComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(cube_->getComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(riderBody_->isKinematic());
  for (SceneObject* part : parts_) {
    EXPECT_TRUE(part->getComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(part->getComponent<RigidBody>()->useGravity());
    // No frame has run since the crash, so the push must already show in the velocity, before
    // gravity or contacts have acted on it.
    EXPECT_NEAR(part->getComponent<RigidBody>()->velocity().z, -10.0f, 1e-3f);
  }
  // The container leaves the rider, then the worn board leaves the container
  // with both pushes: 10 with the body parts, 15 of its own.
  EXPECT_EQ(boards_->parent(), nullptr);
  SceneObject& worn = *skate_->skyboardchild->parent();
  EXPECT_EQ(worn.parent(), nullptr);
  EXPECT_TRUE(worn.getComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(worn.getComponent<RigidBody>()->useGravity());
  EXPECT_NEAR(worn.getComponent<RigidBody>()->velocity().z, -25.0f, 1e-3f);

  // Camera and cleaner stay where the crash left them.
  const Vec3 cameraAtCrash = camera_->position(), cleanerAtCrash = cleaner_->position();
  // The push on the axis shows that steering no longer has any effect on what camera and cleaner
  // follow.
  input_->setAxis(1.0f);
  run(60);
  EXPECT_EQ(camera_->position(), cameraAtCrash);
  EXPECT_EQ(cleaner_->position(), cleanerAtCrash);
  EXPECT_LT(parts_[0]->position().z, rider_->position().z - 5.0f);  // the ragdoll flew on
  EXPECT_EQ(ui_->failedCount(), 1);
}

TEST_F(RiderTest, ThreeSecondsAfterACrashTheAttachedBodyPartsAreFrozenButNotTheBoard) {
  build();
  run(1);
  skate_->GameEnd = false;
  run(10);
  skate_->GameOver();
  SceneObject& worn = *skate_->skyboardchild->parent();
  run(150);  // 2.5 s
  // Checking at 2.5 s as well as at 3.17 s brackets the delay of three seconds, so parts frozen
  // too early fail the test as surely as parts frozen too late.
  for (SceneObject* part : parts_) EXPECT_FALSE(part->getComponent<RigidBody>()->isKinematic());
  run(40);  // 3.17 s
  EXPECT_TRUE(riderBody_->isKinematic());
  for (SceneObject* part : parts_) {
    auto& body = *part->getComponent<RigidBody>();
    EXPECT_TRUE(body.isKinematic()) << part->name();
    // The freeze comes from the kinematic flag alone, and gravity stays switched on.
    EXPECT_TRUE(body.useGravity());
  }
  // The worn board has left the rider's hierarchy, so freezing the bodies still attached to him
  // does not reach it.
  EXPECT_FALSE(worn.getComponent<RigidBody>()->isKinematic());
  const Vec3 hips = parts_[0]->position(), boardAt = worn.position();
  run(30);
  EXPECT_EQ(parts_[0]->position(), hips);
  EXPECT_LT(worn.position().z, boardAt.z);  // still flying
}

TEST_F(RiderTest, CleanerVolumeSwitchesOffWhatItLeavesBehind) {
  build();
  run(1);
  skate_->GameEnd = false;
  run(120);                               // 10 units down the track: the volume now spans z -4..0
  EXPECT_FALSE(props_[0]->activeSelf());  // started inside, left behind
  EXPECT_TRUE(props_[1]->activeSelf());   // inside now
  EXPECT_TRUE(props_[2]->activeSelf());   // not reached
  // The volume follows 8 units behind him, so it never reaches the rider himself.
  EXPECT_TRUE(rider_->activeSelf());
}

}  // namespace

// Standalone scenes for the props.
TEST(WheelRotate, TurnsByItsSpeedEveryFrameWhateverTheFrameTime) {
  Runtime rt(settings());
  SceneObject* wheel = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    wheel = &s.createObject("Wheel");
    // Tilting the wheel by 90 degrees separates its own up axis from the world's, so a turn about
    // the wrong axis cannot pass.
    wheel->setEulerAngles(Vec3(90, 0, 0));
    wheel->addComponent<game::WheelRotate>().RotateSpeed = 3.0f;
  });
  ASSERT_TRUE(rt.loadScene("S"));
  const Quat start = wheel->rotation();
  // Multiplying on the right applies the turn in the wheel's own space.
  auto aboutOwnUp = [&](float degrees) { return start * glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); };
  for (int i = 0; i < 10; ++i) rt.frame(kDt);
  EXPECT_TRUE(sameRotation(wheel->rotation(), aboutOwnUp(30.0f)));
  // Frames six times as long must add the same 30 degrees: 10 frames at 3 degrees each, not scaled
  // by time.
  for (int i = 0; i < 10; ++i) rt.frame(0.1f);
  EXPECT_TRUE(sameRotation(wheel->rotation(), aboutOwnUp(60.0f)));
  EXPECT_EQ(game::WheelRotate::instante, wheel->getComponent<game::WheelRotate>());
}

TEST(Event, SwitchesOnTheConstantForceWhenTheRiderEnters) {
  Runtime rt(settings());
  PhysicsWorld::of(rt);
  SceneObject *door = nullptr, *cart = nullptr, *rider = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    door = &s.createObject("Door");
    // The door stands far from the gate and has no gravity, so the constant force is the one thing
    // here that can set it moving.
    door->setPosition(Vec3(50, 0, 0));
    door->addComponent<RigidBody>().setUseGravity(false);
    auto& push = door->addComponent<ConstantForce>();
    push.force = Vec3(0, 0, -5);
    push.setEnabled(false);

    SceneObject& gate = s.createObject("Gate");
    gate.setPosition(Vec3(0, 0, -5));
    auto& box = gate.addComponent<BoxCollider>();
    box.setSize(Vec3(4, 4, 2));
    box.setTrigger(true);
    gate.addComponent<game::Event>().Object = door;

    // Each tuple holds the address of an outer pointer, which the loop fills, and the tag doubles
    // as the object's name. Cart and rider differ only in tag and lane, and both lanes lie within
    // the gate's width, so the tag decides the outcome.
    for (auto [who, tag, x] : {std::tuple{&cart, "Untagged", -1.0f}, std::tuple{&rider, "Player", 1.0f}}) {
      *who = &s.createObject(tag, tag);
      (*who)->setPosition(Vec3(x, 0, 0));
      (*who)->addComponent<RigidBody>().setKinematic(true);
      (*who)->addComponent<BoxCollider>().setSize(Vec3(0.5f));
    }
  });
  ASSERT_TRUE(rt.loadScene("S"));
  auto& force = *door->getComponent<ConstantForce>();
  auto pass = [&](SceneObject& who) {
    // 60 steps of 0.2 carry the object 12 units, from z 0 to -12, right through the gate at z -4
    // to -6. A step is much shorter than the gate's depth of 2, so several frames find the object
    // inside and the trigger cannot be skipped.
    for (int i = 0; i < 60; ++i) {
      who.setPosition(who.position() + Vec3(0, 0, -0.2f));
      rt.frame(kDt);
    }
  };
  // The cart goes first, while the force is still off. After the rider's pass the force is on, and
  // the cart could no longer show that it leaves the switch alone.
  pass(*cart);
  EXPECT_FALSE(force.enabled());
  EXPECT_EQ(door->position(), Vec3(50, 0, 0));
  pass(*rider);
  EXPECT_TRUE(force.enabled());
  EXPECT_LT(door->getComponent<RigidBody>()->velocity().z, 0.0f);
}
