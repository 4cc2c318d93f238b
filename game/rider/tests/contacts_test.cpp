// The rider's contacts and the finish run, in a short course: start, a few
// pickups and word gates, the finish line, a row of multiplier blocks and the
// finish wall, with the real HUD manager.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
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
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/followers.h"
#include "game/rider/skate.h"
#include "game/rider/skate_board.h"

using namespace engine;
using game::SkateBoard;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kBlockDepth = 3.8f;
constexpr float kLineZ = -12.0f;
constexpr float kRowStart = kLineZ + 1.0f;  // the first block starts just before the line

RuntimeSettings settings() {
  RuntimeSettings s;
  s.fixedDeltaTime = kDt;
  return s;
}

int count(const debug::Capture& log, const std::string& text) {
  int n = 0;
  for (const debug::Line& l : log.lines()) n += l.text == text ? 1 : 0;
  return n;
}

struct Course {
  int blocks = 12;
  float energy = 33.0f;
  std::vector<std::string> words{"ANNA", "KEDI", "OKUL"};
  // Track objects: tag, name, z, solid.
  struct Thing {
    std::string tag, name;
    float z;
    bool solid;
  };
  std::vector<Thing> things;
};

// The gameplay scene cut down to what the contacts reach: the store, the
// track builder's word list, the HUD with its letter panel, energy bar and
// complete panel, the sound manager, the camera with its confetti, the
// cleaner, the rider (capsule trigger, solid cube carrying the board watcher,
// board and bag models) and the course.
struct Track {
  void build(const Course& c) {
    course_ = c;
    runtime_.provide<store::KeyValueStore>(store_);
    Input::install(runtime_);
    PhysicsWorld::of(runtime_).setGravity(Vec3(0, -9.81f, 0));
    runtime_.registerScene("School", [this](Scene& s) { populate(s); });
    ASSERT_TRUE(runtime_.loadScene("School"));
    run(1);
    ui_->LetterBox();  // the track builder's hand-over
    energy_->setValue(course_.energy);
  }

  static ObjectPtr label(const std::string& name) {
    ObjectPtr o = SceneObject::create(name);
    o->addComponent<Text>();
    return o;
  }

  void populate(Scene& s) {
    s.createObject("Prefs").addComponent<game::PlayerPrefsData>();
    SceneObject& builder = s.createObject("LevelGenerate");
    auto& generate = builder.addComponent<game::LevelGenerate>();
    generate.setEnabled(false);  // the course below stands in for its build
    generate.levelData.Words = course_.words;

    SceneObject& canvas = s.createObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& hud = s.createObject("HUD");
    ui_ = &hud.addComponent<game::UIManager>();
    ui_->Canvas = &canvas;
    ui_->StartPanel = &s.createObject("StartPanel", "Untagged", &canvas);
    panel_ = &s.createObject("LetterPanel", "Untagged", &canvas);
    ui_->LetterPanel = panel_;
    ui_->LetterButton = SceneObject::create("LetterButton");
    ui_->LetterButton->addComponent<UiImage>();
    label("Label")->setParent(ui_->LetterButton.get(), false);
    ui_->Letter = label("Letter");
    energy_ = &s.createObject("EnergyBar", "Untagged", &canvas).addComponent<Slider>();
    ui_->EnerjiBar = energy_;
    ui_->WordAndEnergyPanel = &s.createObject("WordAndEnergyPanel", "Untagged", &canvas);
    completePanel_ = &s.createObject("LevelCompletePanel", "Untagged", &canvas);
    completePanel_->setActive(false);
    ui_->LevelCompletePanel = completePanel_;
    ui_->LevelFailedPanel = &s.createObject("LevelFailedPanel", "Untagged", &canvas);
    ui_->LevelFailedPanel->setActive(false);
    multiplierText_ = &s.createObject("DiamondX", "Untagged", &canvas).addComponent<Text>();
    ui_->DiamondXText = multiplierText_;
    ui_->DiamondParent = &s.createObject("DiamondParent", "Untagged", &canvas);
    ui_->DiamondMovePos = &s.createObject("DiamondMovePos", "Untagged", &canvas);
    ui_->TotalDiamondImg = &s.createObject("TotalDiamondImg", "Untagged", &canvas);
    ui_->DiamondImg = SceneObject::create("DiamondImg");
    ui_->DiamondImg->addComponent<UiImage>();
    keys_ = &s.createObject("KeyMovePos", "Untagged", &canvas);
    for (int i = 0; i < 3; ++i) s.createObject("Slot", "Untagged", keys_).addComponent<UiImage>();
    ui_->KeyMovePos = keys_;
    s.createObject("Joystick").addComponent<Joystick>();

    SceneObject& sound = s.createObject("Sound");
    sound.addComponent<AudioSource>();
    audio_ = &sound.addComponent<game::Audio>();
    audio_->Sounds = game::makeSlotClips();
    for (Ref<Button>* button : {&audio_->Sound, &audio_->Musicc, &audio_->Vibrate}) {
      SceneObject& b = s.createObject("Switch", "Untagged", &canvas);
      b.addComponent<UiImage>();
      *button = &b.addComponent<Button>();
    }

    camera_ = &s.createObject("Main Camera", "MainCamera");
    camera_->setPosition(Vec3(0, 4, 6));
    camera_->setEulerAngles(Vec3(16, 180, 0));
    camera_->addComponent<Camera>();
    camera_->addComponent<AudioSource>();
    camera_->addComponent<game::CameraFollow>();
    confetti_ = &s.createObject("Confetti", "Untagged", camera_).addComponent<ParticleEffect>();
    s.createObject("Cleaner").addComponent<game::DeleteObject>();

    // Floor up to the row, whose block tops are level with it.
    SceneObject& floor = s.createObject("Floor");
    floor.setPosition(Vec3(0, -0.1f, (10.0f + kRowStart) * 0.5f));
    floor.addComponent<BoxCollider>().setSize(Vec3(8, 0.2f, 10.0f - kRowStart));
    auto trigger = [&](const std::string& name, const std::string& tag, float z, Vec3 size) -> SceneObject& {
      SceneObject& o = s.createObject(name, tag);
      o.setPosition(Vec3(0, 0, z));
      auto& box = o.addComponent<BoxCollider>();
      box.setSize(size);
      box.setCenter(Vec3(0, size.y * 0.5f, 0));
      box.setTrigger(true);
      return o;
    };
    trigger("FinishLine", "FinishLine", kLineZ, Vec3(7, 3, 0.6f));
    for (int i = 1; i <= course_.blocks; ++i) {
      SceneObject& block = s.createObject(std::to_string(i), "ScoreX");
      block.setPosition(Vec3(0, -0.1f, kRowStart - kBlockDepth * (static_cast<float>(i) - 0.5f)));
      block.addComponent<BoxCollider>().setSize(Vec3(7, 0.2f, kBlockDepth));
      blocks_.push_back(&block);
    }
    wall_ = &trigger(std::to_string(course_.blocks + 1), "Finish",
                     kRowStart - kBlockDepth * static_cast<float>(course_.blocks) - 0.5f, Vec3(7, 4, 1));
    for (const Course::Thing& t : course_.things) {
      SceneObject& o = t.solid ? s.createObject(t.name, t.tag) : trigger(t.name, t.tag, t.z, Vec3(7, 3, 0.6f));
      if (t.solid) {
        o.setPosition(Vec3(0, 0.5f, t.z));
        o.addComponent<BoxCollider>().setSize(Vec3(1.0f));
      }
      things_.push_back(&o);
    }

    rider_ = &s.createObject("Rider", "Player");
    rider_->setPosition(Vec3(0, 0, 0));
    rider_->setEulerAngles(Vec3(0, 180, 0));
    body_ = &rider_->addComponent<RigidBody>();
    body_->setUseGravity(false);
    capsule_ = &rider_->addComponent<CapsuleCollider>();
    capsule_->setRadius(0.35f);
    capsule_->setHeight(1.9f);
    capsule_->setCenter(Vec3(0, 1.0f, 0));  // clear of the floor while he rides
    capsule_->setTrigger(true);
    rider_->addComponent<Animator>();
    bodyTarget_ = &s.createObject("Bodytarget", "Untagged", rider_);
    bodyTarget_->setLocalPosition(Vec3(0.2f, 0, 0));
    rider_->addComponent<RigConstraint>().target = bodyTarget_;
    SceneObject& hips = s.createObject("Hips", "Untagged", rider_);
    hips.setLocalPosition(Vec3(0, 1.0f, 0));
    hips.addComponent<RigidBody>();
    hips.addComponent<BoxCollider>().setSize(Vec3(0.3f));
    cube_ = &s.createObject("cube", "Untagged", rider_);
    cube_->setLocalPosition(Vec3(0, 0.9f, 0));
    cube_->addComponent<BoxCollider>().setSize(Vec3(0.6f, 1.0f, 1.2f));
    watcher_ = &cube_->addComponent<game::Skate>();
    SceneObject& boards = s.createObject("Skateboard", "Untagged", rider_);
    SceneObject& bags = s.createObject("Bag", "Untagged", rider_);
    board_ = &s.createObject("Board 0", "Untagged", &boards);
    board_->addComponent<RigidBody>().setUseGravity(false);
    auto& deck = board_->addComponent<BoxCollider>();
    deck.setSize(Vec3(0.3f, 0.1f, 1.0f));
    deck.setEnabled(false);
    s.createObject("Deck", "Untagged", board_).setLocalRotation(fromEulerDegrees(Vec3(0, 0, 12)));
    board_->setActive(false);
    s.createObject("Bag 0", "Untagged", &bags).setActive(false);

    skate_ = &rider_->addComponent<SkateBoard>();
    skate_->Speed = 6.0f;
    skate_->Skateboard = &boards;
    skate_->Bag = &bags;
    skate_->Bodytarget = bodyTarget_;
    skate_->cube = cube_;
    skate_->EnergyBar = energy_;
  }

  void run(int frames) {
    for (int i = 0; i < frames; ++i) runtime_.frame(kDt);
  }
  // Rides until `done` holds; false after 10 s without.
  bool rideUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return true;
      run(1);
    }
    return done();
  }
  float z() const { return rider_->position().z; }
  std::vector<std::string> shownWord() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < panel_->childCount(); ++i)
      out.push_back(panel_->child(static_cast<long long>(i)).name());
    return out;
  }

  Course course_;
  Runtime runtime_{settings()};
  std::shared_ptr<store::KeyValueStore> store_ = store::makeMemoryStore();
  game::UIManager* ui_ = nullptr;
  game::Audio* audio_ = nullptr;
  game::Skate* watcher_ = nullptr;
  SkateBoard* skate_ = nullptr;
  Slider* energy_ = nullptr;
  Text* multiplierText_ = nullptr;
  ParticleEffect* confetti_ = nullptr;
  RigidBody* body_ = nullptr;
  CapsuleCollider* capsule_ = nullptr;
  SceneObject *rider_ = nullptr, *camera_ = nullptr, *panel_ = nullptr, *keys_ = nullptr, *completePanel_ = nullptr;
  SceneObject *bodyTarget_ = nullptr, *cube_ = nullptr, *board_ = nullptr, *wall_ = nullptr;
  std::vector<SceneObject*> blocks_, things_;
};

}  // namespace

// The roll is counted in frames: ceil(E / 0.32) steps of 0.34 units, the first
// in the frame of the line. An empty bar stops him at once, over the first
// block. Either way he drops onto the block beneath him, which decides the
// multiplier when he has turned round a second later.
TEST(FinishRun, RollsOneStepPerFrameThenDropsOntoTheBlockBeneath) {
  struct Case {
    float energy;
    int steps;
    float units;
  };
  const Case cases[] = {{33.0f, 104, 35.36f}, {0.32f, 1, 0.34f}, {0.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.energy);
    Track t;
    Course course;
    course.energy = c.energy;
    t.build(course);
    debug::Capture log;
    t.skate_->GameEnd = false;
    float zBefore = t.z();
    ASSERT_TRUE(t.rideUntil([&] {
      if (t.skate_->GameEnd) return true;
      zBefore = t.z();
      return false;
    }));
    // The frame of the line.
    EXPECT_TRUE(t.skate_->anim->getBool("Finish"));
    EXPECT_FALSE(t.camera_->getComponent<AudioSource>()->enabled());
    EXPECT_EQ(t.bodyTarget_->localPosition(), Vec3(0.0f));
    EXPECT_NEAR(std::fabs(glm::dot(t.skate_->skyboardchild->rotation(), identityRotation())), 1.0f, 1e-5f);
    EXPECT_EQ(t.audio_->audioSource->clip(), t.audio_->Sounds[4]);
    EXPECT_EQ(t.audio_->audioSource->pitch(), 1.0f);

    int steps = c.energy > 0.0f ? 1 : 0;
    float zStop = t.z();
    float bar = t.energy_->value();
    for (int i = 0; i < 200 && bar > 0.0f; ++i) {
      t.run(1);
      if (t.energy_->value() < bar) ++steps;
      bar = t.energy_->value();
      zStop = t.z();
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_NEAR(zBefore - zStop, c.units, 2e-3f);
    EXPECT_EQ(count(log, "durdu"), 1);
    // Stopped: solid, falling, board launched, not moving on.
    EXPECT_EQ(t.skate_->Speed, 0.0f);
    EXPECT_EQ(t.board_->parent(), nullptr);
    EXPECT_TRUE(t.board_->getComponent<RigidBody>()->useGravity());

    const int beneath = static_cast<int>(std::floor((kRowStart - zStop) / kBlockDepth)) + 1;
    if (c.energy <= 0.32f) {
      EXPECT_EQ(beneath, 1);
    }
    t.run(20);  // the fall of 0.05
    EXPECT_EQ(count(log, "scoreX  " + std::to_string(beneath)), 1);
    EXPECT_FALSE(t.skate_->GameEnd);
    EXPECT_TRUE(t.body_->isKinematic());
    EXPECT_FALSE(t.capsule_->enabled());
    EXPECT_FALSE(t.wall_->activeSelf());
    EXPECT_TRUE(t.skate_->anim->getBool("Win"));
    EXPECT_FALSE(t.rider_->getComponent<RigConstraint>()->enabled());
    EXPECT_FALSE(game::DeleteObject::instante->Follow);
    EXPECT_NEAR(t.z(), zStop, 0.1f);  // only the board's launch nudges him
    EXPECT_FALSE(t.completePanel_->activeSelf());

    t.run(60);  // a second after the landing
    EXPECT_TRUE(t.completePanel_->activeSelf());
    EXPECT_EQ(t.multiplierText_->text, std::to_string(beneath) + "X");
    // Turning round swings his cube out of the line and back in: the line
    // does not act again, so he stops and lands once.
    EXPECT_EQ(count(log, "durdu"), 1);
    EXPECT_EQ(count(log, "scoreX  " + std::to_string(beneath)), 1);
    EXPECT_NEAR(std::fabs(glm::dot(t.rider_->rotation(), identityRotation())), 1.0f, 1e-5f);
  }
}

// With energy left at the wall the bar empties at once, the roll ends at its
// next step without stopping (no "durdu": he stays a trigger, weightless) and
// the wall's own name is the multiplier.
TEST(FinishRun, TheWallWithEnergyLeftEndsTheRollAndCountsItsOwnName) {
  Track t;
  Course course;
  course.blocks = 2;
  t.build(course);
  debug::Capture log;
  t.skate_->GameEnd = false;
  ASSERT_TRUE(t.rideUntil([&] { return !t.wall_->activeSelf(); }));
  EXPECT_EQ(count(log, "scoreX  3"), 1);
  EXPECT_EQ(t.energy_->value(), 0.0f);
  EXPECT_TRUE(t.skate_->GameEnd);
  EXPECT_EQ(t.skate_->Speed, 0.0f);
  EXPECT_TRUE(t.skate_->anim->getBool("Win"));
  EXPECT_EQ(t.board_->parent(), nullptr);
  const float zAtWall = t.z();
  // He turns from facing down the track to facing back along it over 1 s,
  // easing out: three quarters of the half turn after half the time.
  t.run(30);
  EXPECT_NEAR(std::fabs(glm::dot(t.rider_->rotation(), identityRotation())), std::cos(glm::radians(22.5f)), 1e-4f);
  t.run(29);
  EXPECT_FALSE(t.completePanel_->activeSelf());
  t.run(2);
  EXPECT_NEAR(std::fabs(glm::dot(t.rider_->rotation(), identityRotation())), 1.0f, 1e-6f);
  EXPECT_EQ(count(log, "durdu"), 0);
  EXPECT_TRUE(t.capsule_->isTrigger());
  EXPECT_FALSE(t.body_->useGravity());
  EXPECT_EQ(t.z(), zAtWall);
  EXPECT_TRUE(t.completePanel_->activeSelf());
  EXPECT_EQ(t.multiplierText_->text, "3X");
  EXPECT_EQ(count(log, "scoreX  1") + count(log, "scoreX  2"), 0);
}

// After the landing the multiplier is decided: a second block touched changes
// nothing, and the level completes once.
TEST(FinishRun, ASecondBlockIsIgnored) {
  Track t;
  Course course;
  course.energy = 0.32f;
  t.build(course);
  t.ui_->levelDiamondCount = 4;
  debug::Capture log;
  t.skate_->GameEnd = false;
  ASSERT_TRUE(t.rideUntil([&] { return t.body_->isKinematic(); }));
  Collision second;
  second.collider = t.blocks_[1]->getComponent<Collider>();
  second.object = t.blocks_[1];
  t.skate_->onCollisionEnter(second);
  t.run(70);
  t.skate_->onCollisionEnter(second);
  t.run(70);
  EXPECT_EQ(count(log, "scoreX  1"), 1);
  EXPECT_EQ(count(log, "scoreX  2"), 0);
  EXPECT_EQ(t.multiplierText_->text, "1X");
  EXPECT_EQ(t.store_->getInt("TotalDiamon"), 4);  // not 8: completed once
}

// Obstacles before the start, during the roll and after a crash do nothing,
// whether the rider's capsule or the watched board meets them.
TEST(Contacts, ObstaclesAreHarmlessWhileGameEndIsSet) {
  {
    SCOPED_TRACE("before the start");
    Track t;
    Course course;
    course.things = {{"Engel", "Bench", 0.0f, true}, {"Engel", "Door", 0.0f, false}};
    t.build(course);
    t.run(30);
    EXPECT_EQ(t.ui_->failedCount(), 0);
    EXPECT_TRUE(t.capsule_->enabled());
    EXPECT_TRUE(t.skate_->anim->enabled());
  }
  {
    SCOPED_TRACE("during the roll");
    Track t;
    Course course;
    course.energy = 6.0f;  // 19 steps, 6.46 units: through the door, onto block 2
    course.things = {{"Engel", "Door", kLineZ - 3.0f, false}};
    t.build(course);
    t.skate_->GameEnd = false;
    ASSERT_TRUE(t.rideUntil([&] { return t.skate_->GameEnd; }));
    Collision hit;
    hit.collider = t.things_[0]->getComponent<Collider>();
    hit.object = t.things_[0];
    t.watcher_->onCollisionEnter(hit);
    ASSERT_TRUE(t.rideUntil([&] { return t.completePanel_->activeSelf(); }));
    EXPECT_EQ(t.ui_->failedCount(), 0);
    EXPECT_EQ(t.multiplierText_->text, "2X");
  }
  {
    SCOPED_TRACE("after a crash");
    Track t;
    Course course;
    course.things = {{"Engel", "Door", -2.0f, false}, {"Engel", "Bench", -4.0f, true}};
    t.build(course);
    t.skate_->GameEnd = false;
    ASSERT_TRUE(t.rideUntil([&] { return t.ui_->failedCount() > 0; }));
    t.run(120);
    // The ragdoll no longer has the riding colliders; meet the bench anyway.
    t.skate_->onTriggerEnter(*t.things_[1]->getComponent<Collider>());
    Collision hit;
    hit.collider = t.things_[1]->getComponent<Collider>();
    hit.object = t.things_[1];
    t.watcher_->onCollisionEnter(hit);
    EXPECT_EQ(t.ui_->failedCount(), 1);
  }
}

// The capsule (a trigger) and the watched board (solid) both meet a solid
// obstacle: one crash, one failed level.
TEST(Contacts, AnObstacleMeetingCapsuleAndBoardCrashesOnce) {
  Track t;
  Course course;
  course.things = {{"Engel", "Bench", -3.0f, true}};
  t.build(course);
  debug::Capture log;
  t.skate_->GameEnd = false;
  ASSERT_TRUE(t.rideUntil([&] { return t.ui_->failedCount() > 0; }));
  t.run(30);
  EXPECT_EQ(t.ui_->failedCount(), 1);
  EXPECT_EQ(count(log, "KAYKAY ÇARPTI"), 1);
  EXPECT_TRUE(t.ui_->LevelFailedPanel->activeSelf());
  EXPECT_EQ(t.skate_->Speed, 0.0f);
}

// Each gate moves the panel on by one word, although both of the rider's
// colliders (capsule and cube) pass through it; a gate entered while
// disarmed does nothing, and leaving it re-arms. A gate also sets the pitch
// of the effects back to 1, without a sound.
TEST(Contacts, WordGatesMoveThePanelOnByOneWordEach) {
  struct Case {
    bool armed;
    std::vector<std::string> afterFirst, afterSecond;
  };
  const Case cases[] = {{true, {"K", "E", "D", "I"}, {"O", "K", "U", "L"}},
                        {false, {"A", "N", "N", "A"}, {"K", "E", "D", "I"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.armed ? "armed" : "disarmed");
    Track t;
    Course course;
    course.things = {{"ChangeWord", "Gate 1", -2.0f, false}, {"ChangeWord", "Gate 2", -5.0f, false}};
    course.blocks = 1;
    t.build(course);
    ASSERT_EQ(t.shownWord(), (std::vector<std::string>{"A", "N", "N", "A"}));
    t.skate_->LetterCollider = c.armed;
    t.audio_->audioSource->setPitch(1.5f);
    t.skate_->GameEnd = false;

    ASSERT_TRUE(t.rideUntil([&] { return t.z() < -2.0f; }));  // inside gate 1
    EXPECT_EQ(t.shownWord(), c.afterFirst);
    EXPECT_EQ(t.ui_->lettercount, c.armed ? 2 : 1);
    EXPECT_EQ(t.audio_->audioSource->pitch(), c.armed ? 1.0f : 1.5f);
    EXPECT_FALSE(t.audio_->audioSource->isPlaying());
    EXPECT_EQ(t.skate_->LetterCollider, c.armed);

    ASSERT_TRUE(t.rideUntil([&] { return t.z() < -3.4f; }));  // out of it
    EXPECT_TRUE(t.skate_->LetterCollider);
    EXPECT_EQ(t.shownWord(), c.afterFirst);

    ASSERT_TRUE(t.rideUntil([&] { return t.z() < -5.5f; }));
    EXPECT_EQ(t.shownWord(), c.afterSecond);
    EXPECT_FALSE(t.audio_->audioSource->isPlaying());
  }
}

// Rows 1 to 4: each pickup is handed to the HUD from the rider's own object,
// plays its slot and disappears; letters and diamonds climb in pitch, the
// "Boy" and the key set it back.
TEST(Contacts, PickupsGoToTheHudWithTheirSounds) {
  Track t;
  Course course;
  course.things = {{"Box", "N", -1.0f, false},
                   {"Diamond", "Diamond", -3.0f, false},
                   {"Box", "Z", -5.0f, false},
                   {"Boy", "Boy", -7.0f, false},
                   {"Key", "Key", -9.0f, false}};
  t.build(course);
  t.skate_->GameEnd = false;
  struct Stop {
    float z;
    int slot;
    float pitch;
  };
  const Stop stops[] = {{-0.5f, 1, 1.05f}, {-2.5f, 0, 1.1f}, {-4.5f, 1, 1.15f}, {-6.5f, 7, 1.0f}, {-8.5f, 2, 1.0f}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.z);
    ASSERT_TRUE(t.rideUntil([&] { return t.z() < s.z; }));
    EXPECT_EQ(t.audio_->audioSource->clip(), t.audio_->Sounds[static_cast<std::size_t>(s.slot)]);
    EXPECT_NEAR(t.audio_->audioSource->pitch(), s.pitch, 1e-5f);
  }
  for (int i : {0, 1, 2, 4}) EXPECT_FALSE(t.things_[static_cast<std::size_t>(i)]->activeSelf()) << i;
  EXPECT_TRUE(t.things_[3]->activeSelf());
  // The awaited N took the first waiting N; Z was not awaited.
  EXPECT_EQ(t.panel_->child(1).tag(), "Untagged");
  EXPECT_EQ(t.panel_->child(2).tag(), "Selected");
  EXPECT_EQ(t.ui_->RightLetterCount, 1);
  EXPECT_EQ(t.ui_->KeyCount, 1);
  t.run(45);  // the diamond's flight of 0.7 s
  EXPECT_EQ(t.ui_->levelDiamondCount, 1);
}
