#include "game/scenes/school.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store.h"
#include "game/content/models.h"
#include "game/content/track.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_data.h"
#include "game/progress/level_generate.h"
#include "game/rider/finish_roll.h"
#include "game/rider/followers.h"
#include "game/rider/reach.h"
#include "game/rider/skate_board.h"

using namespace engine;

namespace {

const std::filesystem::path kAssets = std::filesystem::path(SKATER_SOURCE_DIR) / "assets";

std::vector<std::string> errorsIn(const debug::Capture& log) {
  std::vector<std::string> out;
  for (const debug::Line& line : log.lines()) {
    if (line.level == debug::Level::Error) out.push_back(line.text);
  }
  return out;
}

// The School scene as the game opens it, on the shipped records.
struct School {
  std::shared_ptr<store::KeyValueStore> prefs = store::makeMemoryStore();
  std::shared_ptr<data::TemplateCatalogue> catalogue = std::make_shared<data::TemplateCatalogue>();
  Runtime rt;
  Input* input = nullptr;

  explicit School(int levelCount = 1) {
    prefs->setInt("LevelCount", levelCount);
    rt.provide<store::KeyValueStore>(prefs);
    rt.provide(std::make_shared<data::Records>(kAssets));
    rt.provide(catalogue);
    input = &Input::install(rt);
    rt.registerScene("School", game::buildSchool);
    rt.loadScene("School");
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) rt.frame(1.0f / 60.0f);
  }
  SceneObject& level() { return *game::LevelGenerate::instante->Level; }
};

TEST(SchoolScene, BuildsAndRuns120FramesWithEveryPartInPlace) {
  debug::Capture log;
  School school;
  school.run(120);
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});

  // The track builder laid the level and handed over to the HUD once.
  ASSERT_NE(game::UIManager::instante, nullptr);
  EXPECT_EQ(game::UIManager::instante->setUpCount(), 1);
  ASSERT_NE(game::LevelGenerate::instante, nullptr);
  EXPECT_NE(school.level().findChild("PEN"), nullptr);

  // The rider: one board and one bag worn (position 0), the rest inactive;
  // every board model has its deck first and a body and box of its own.
  ASSERT_NE(game::SkateBoard::instante, nullptr);
  game::SkateBoard& rider = *game::SkateBoard::instante;
  EXPECT_EQ(rider.object().tag(), "Player");
  for (SceneObject* holder : {rider.Skateboard.get(), rider.Bag.get()}) {
    ASSERT_NE(holder, nullptr);
    ASSERT_GE(holder->childCount(), 6u);
    for (std::size_t i = 0; i < holder->childCount(); ++i) {
      EXPECT_EQ(holder->child(static_cast<long long>(i)).activeSelf(), i == 0) << holder->name() << " " << i;
    }
  }
  for (const auto& model : rider.Skateboard->children()) {
    EXPECT_NE(model->getComponent<RigidBody>(), nullptr);
    EXPECT_NE(model->getComponent<BoxCollider>(), nullptr);
    ASSERT_GE(model->childCount(), 1u);
    EXPECT_NE(model->child(0).getComponent<MeshRenderer>(), nullptr);
  }
  EXPECT_EQ(rider.skyboardchild.get(), &rider.Skateboard->child(0).child(0));
  ASSERT_NE(rider.FinishWall.get(), nullptr);
  EXPECT_EQ(rider.FinishWall->name(), std::to_string(game::content::kMultiplierBlocks + 1));

  // Camera with its music source and confetti, cleaner volume, sound manager.
  Camera* camera = Camera::main(school.rt);
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(game::CameraFollow::instante, nullptr);
  EXPECT_NE(game::CameraFollow::instante->Confetti.get(), nullptr);
  EXPECT_EQ(&game::CameraFollow::instante->object(), &camera->object());
  ASSERT_NE(game::DeleteObject::instante, nullptr);
  EXPECT_LT(camera->object().forward().z, -0.9f) << "the camera looks down the corridor";
}

TEST(SchoolScene, LoadsAgainForTheNextLevelWithTheSameTemplates) {
  School school;
  school.run(2);
  const ObjectPtr wall = school.catalogue->find("Wall10");
  debug::Capture log;
  school.prefs->setInt("LevelCount", 2);
  school.rt.loadScene("School");
  school.run(2);
  EXPECT_TRUE(std::none_of(log.lines().begin(), log.lines().end(), [](const debug::Line& l) {
    return l.level != debug::Level::Info;
  })) << "no warnings or errors on the second load";
  EXPECT_EQ(school.catalogue->find("Wall10"), wall);
  EXPECT_NE(school.level().findChild("BOOK"), nullptr);
}

TEST(SchoolScene, TheRiderRidesTheWholeOfLevelOneToTheFinishLine) {
  debug::Capture log;
  School school;
  school.run(2);
  game::SkateBoard& rider = *game::SkateBoard::instante;
  rider.GameEnd = false;  // what the round start does
  const float finishZ = school.rt.findWithTag("FinishLine")->position().z;
  const Vec3 camera = Camera::main(school.rt)->object().position() - rider.object().position();
  int frames = 0;
  int trickFrames = 0;
  while (rider.object().position().z > finishZ + 2.0f && frames < 60 * 60) {
    school.run(1);
    ++frames;
    trickFrames += rider.anim->stateName() == "SkyBoard";
  }
  // The riding cycle counts itself through "Anim1": five of every seven
  // cycles are tricks.
  EXPECT_GT(trickFrames, frames / 3);
  EXPECT_LT(trickFrames, frames * 6 / 7);
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
  EXPECT_FALSE(log.contains("KAYKAY")) << "nothing in the centre lane crashes the rider";
  EXPECT_LE(rider.object().position().z, finishZ + 2.0f) << "the rider reached the finish line";
  EXPECT_NEAR(rider.object().position().z, -frames / 60.0f * game::kRiderSpeed + 5.0f, 1.0f);
  const Vec3 nowCamera = Camera::main(school.rt)->object().position() - rider.object().position();
  EXPECT_NEAR(glm::length(nowCamera - camera), 0.0f, 1e-3f) << "the camera keeps its offset";
  // The cleaner switched off the first word behind the rider.
  EXPECT_FALSE(school.level().findChild("PEN")->child(0).activeSelf());
}

TEST(SchoolScene, TheCleanerSwitchesOffWhatStandsAtTheFarWallWhereverTheRiderSteers) {
  // The rider keeps to one edge of his reach; a box stands against the wall
  // across the corridor from him, ahead.
  for (const float riderX : {game::reach::kMinX, game::reach::kMaxX}) {
    SCOPED_TRACE("rider at x = " + std::to_string(riderX));
    School school;
    school.run(2);
    game::SkateBoard& rider = *game::SkateBoard::instante;
    Vec3 start = rider.object().position();
    start.x = riderX;
    rider.object().setPosition(start);
    rider.LastXPos = riderX;
    SceneObject& box = school.rt.activeScene()->createObject("Against the far wall");
    const float side = riderX < 0.0f ? 1.0f : -1.0f;
    box.setPosition({side * (game::content::kWallInnerX - 0.3f), 0.5f, start.z - 10.0f});
    box.addComponent<BoxCollider>().setSize(Vec3(0.5f));
    rider.GameEnd = false;
    for (int i = 0; i < 60 * 10 && rider.object().position().z > box.position().z - 50.0f; ++i) school.run(1);
    ASSERT_LT(rider.object().position().z, box.position().z - 50.0f);
    EXPECT_NEAR(rider.object().position().x, riderX, 0.01f);
    EXPECT_FALSE(box.activeSelf()) << "left behind without being switched off";
  }
}

TEST(SchoolScene, ACrashThrowsTheRagdollOntoTheFloorAndTheBoardAhead) {
  debug::Capture log;
  School school;
  school.run(2);
  game::SkateBoard& rider = *game::SkateBoard::instante;
  rider.GameEnd = false;
  school.run(30);
  SceneObject& board = rider.Skateboard->child(0);
  const float crashZ = rider.object().position().z;
  rider.GameOver();
  school.run(240);
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
  // Every body part lies on the floor inside the corridor, ahead of the crash.
  // The parts are frozen three seconds after the crash, which may catch one
  // still pressed a few centimetres into the floor by its last bounce; one
  // that fell through would lie under the solid floor, a unit below.
  constexpr float kThroughTheFloor = -0.15f;
  int parts = 0;
  for (const auto& child : rider.object().children()) {
    if (!child->getComponent<RigidBody>()) continue;
    ++parts;
    const Vec3 p = child->position();
    EXPECT_GT(p.y, kThroughTheFloor) << child->name() << " fell through the floor";
    EXPECT_LT(p.y, 1.0f) << child->name() << " did not come down";
    EXPECT_LT(std::abs(p.x), game::content::kWallInnerX) << child->name();
    EXPECT_LT(p.z, crashZ + 0.5f) << child->name();
  }
  EXPECT_GE(parts, 6);
  // The board flew off ahead of the rider and came down on the floor too.
  EXPECT_LT(board.position().z, crashZ - 2.0f);
  EXPECT_GT(board.position().y, -0.05f);
}

TEST(SchoolScene, AnObstacleInTheRidersLaneCrashesHimOnce) {
  debug::Capture log;
  School school;
  school.run(2);
  game::SkateBoard& rider = *game::SkateBoard::instante;
  // A solid obstacle on the floor in the centre lane, 6 units ahead.
  SceneObject& bin = school.rt.activeScene()->createObject("Bin", "Engel");
  bin.setPosition(rider.object().position() + Vec3(0.0f, 0.5f, -6.0f));
  bin.addComponent<BoxCollider>().setSize({0.8f, 1.0f, 0.8f});
  rider.GameEnd = false;
  school.run(90);
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
  EXPECT_TRUE(rider.GameEnd);
  EXPECT_EQ(rider.Speed, 0.0f);
  EXPECT_EQ(game::UIManager::instante->failedCount(), 1);
  EXPECT_TRUE(log.contains("KAYKAY ÇARPTI")) << "the board watcher on the cube saw the hit";
  EXPECT_GT(rider.object().position().z, bin.position().z) << "stopped at the obstacle";
}

// Steers with the joystick's axis toward the next letter cube ahead, as a
// player would, until the rider crosses the finish line.
TEST(ShippedLevels, ARiderWhoTakesEveryLetterFillsTheBarAndRollsIntoTheFinishWall) {
  // Level 1, which has nothing in the way of a rider who steers straight for
  // each letter (the level check's bots ride the others).
  for (int n : {1}) {
    SCOPED_TRACE("level " + std::to_string(n));
    debug::Capture log;
    School school(n);
    school.run(2);
    game::SkateBoard& rider = *game::SkateBoard::instante;
    std::vector<SceneObject*> cubes;
    for (const std::string& word : game::LevelGenerate::instante->levelData.Words) {
      for (const auto& cube : school.level().findChild(word)->children()) cubes.push_back(cube.get());
    }
    rider.GameEnd = false;
    float energyAtLine = -1.0f;
    for (int frame = 0; frame < 60 * 90 && !log.contains("scoreX  "); ++frame) {
      const Vec3 at = rider.object().position();
      float axis = 0.0f;
      for (SceneObject* cube : cubes) {
        if (cube->activeSelf() && cube->position().z < at.z) {
          axis = std::clamp((rider.LastXPos - cube->position().x) / 2.5f, -1.0f, 1.0f);
          break;
        }
      }
      school.input->setAxis(axis);
      const bool riding = !rider.GameEnd;
      school.run(1);
      if (riding && rider.GameEnd && energyAtLine < 0.0f) energyAtLine = rider.EnergyBarValue;
    }
    EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
    for (SceneObject* cube : cubes) EXPECT_FALSE(cube->activeSelf()) << "missed the cube " << cube->path();
    // A full bar, less the roll's first step, made in the frame of the line.
    EXPECT_NEAR(energyAtLine + 0.32f, 33.0f, 0.01f);
    EXPECT_EQ(log.count("scoreX  " + std::to_string(game::content::kMultiplierBlocks + 1)), 1);
    EXPECT_EQ(log.count("durdu"), 0) << "the full bar outlasts the row of blocks";
  }
}

TEST(SchoolScene, EachMissingLetterLandsTheRiderOneMultiplierLower) {
  // The row is laid out for the level's letters: a full bar reaches the wall
  // (10), each letter missing costs one block, from 9 missing on block 1.
  // The levels with the fewest and the most letters, at several frame rates.
  struct Case {
    int level;
    float dt;
  };
  for (const Case& c : {Case{1, 1.0f / 60.0f}, Case{1, 1.0f / 45.0f}, Case{25, 1.0f / 60.0f}, Case{25, 1.0f / 45.0f},
                        Case{25, 1.0f / 30.0f}}) {
    School probe(c.level);
    probe.run(1);
    int letters = 0;
    for (const std::string& word : game::LevelGenerate::instante->levelData.Words) {
      letters += static_cast<int>(splitCharacters(word).size());
    }
    ASSERT_LE(letters, game::content::kMostLettersForTheRow);
    for (int missing : {0, 1, 2, 3, 5, 8, 9, letters}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + " at " + std::to_string(1.0f / c.dt) + " fps, " +
                   std::to_string(missing) + " of " + std::to_string(letters) + " letters missing");
      debug::Capture log;
      School school(c.level);
      for (int i = 0; i < 2; ++i) school.rt.frame(c.dt);
      game::SkateBoard& rider = *game::SkateBoard::instante;
      const float lineZ = school.rt.findWithTag("FinishLine")->position().z;
      rider.object().setPosition({0.0f, 0.0f, lineZ + 8.0f});
      rider.GameEnd = false;
      school.rt.frame(c.dt);
      rider.EnergyBar->setValue(game::finish::energyAfter(letters, letters - missing));
      for (int frame = 0; frame < 600 && !log.contains("scoreX  "); ++frame) school.rt.frame(c.dt);
      EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
      const int expected = missing == 0 ? 10 : std::max(1, 10 - missing);
      std::vector<std::string> multipliers;
      for (const debug::Line& line : log.lines()) {
        if (line.text.rfind("scoreX  ", 0) == 0) multipliers.push_back(line.text);
      }
      EXPECT_EQ(multipliers, std::vector<std::string>{"scoreX  " + std::to_string(expected)});
    }
  }
}

// Whatever the energy at the line and the frame rate, the round completes
// once: the stored total grows by the level's diamonds times the multiplier
// the rider stopped on, and the panel says the same. (The last step of the
// roll can stop him over block 9 and carry him into the wall at once; and the
// board that leaves from under his feet must not catch him off the blocks.)
TEST(SchoolScene, TheFinishCompletesTheRoundOnceForEveryEnergyAndFrameTime) {
  constexpr int kStored = 100;
  constexpr int kDiamonds = 20;
  int failures = 0;
  // Steady frames (headless runs, the window's own loop at the game's 45) and
  // the frames of 45 a second paced on a 60 Hz and a 120 Hz display.
  const std::vector<std::vector<float>> frameTimes = {{1.0f / 60.0f},
                                                      {1.0f / 45.0f},
                                                      {1.0f / 120.0f},
                                                      {1.0f / 30.0f},
                                                      {2.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f},
                                                      {3.0f / 120.0f, 3.0f / 120.0f, 2.0f / 120.0f}};
  for (const std::vector<float>& times : frameTimes) {
    float period = 0.0f;
    std::string named = "frames of";
    for (float t : times) {
      period += t;
      named += " " + std::to_string(t * 1000.0f) + " ms";
    }
    const float dt = period / static_cast<float>(times.size());
    for (int step = 0; step <= 110 && failures < 5; ++step) {
      const float energy = 0.3f * static_cast<float>(step);
      SCOPED_TRACE(named + ", energy " + std::to_string(energy));
      debug::Capture log;
      School school(1);
      std::size_t frameCount = 0;
      const auto frame = [&] { school.rt.frame(times[frameCount++ % times.size()]); };
      school.prefs->setInt("TotalDiamon", kStored);
      frame();
      frame();
      game::SkateBoard& rider = *game::SkateBoard::instante;
      game::UIManager& ui = *game::UIManager::instante;
      rider.object().setPosition({0.0f, 0.0f, school.rt.findWithTag("FinishLine")->position().z + 2.0f});
      ui.levelDiamondCount = kDiamonds;
      rider.GameEnd = false;
      rider.EnergyBar->setValue(energy);
      // The longest roll is 104 frames, the turn 1 s; a second completion
      // would come within the same second.
      const int limit = static_cast<int>(8.0f / dt);
      int after = static_cast<int>(1.5f / dt);
      for (int i = 0; i < limit && after > 0; ++i) {
        frame();
        if (ui.round().result == game::RoundResult::Complete) --after;
      }
      const int multiplier = ui.round().multiplier;
      const int stored = school.prefs->getInt("TotalDiamon", 0);
      const auto decisions = std::count_if(log.lines().begin(), log.lines().end(),
                                           [](const debug::Line& l) { return l.text.rfind("scoreX  ", 0) == 0; });
      const bool once = decisions == 1 && multiplier >= 1 && stored == kStored + kDiamonds * multiplier &&
                        ui.CompletePanelDiamondText->text == "+" + std::to_string(kDiamonds * multiplier);
      if (!once) {
        ++failures;
        ADD_FAILURE() << decisions << " multipliers decided, " << multiplier << " counted, " << stored
                      << " stored, the panel says " << ui.CompletePanelDiamondText->text;
      }
    }
  }
}

// Where the letter cubes of a built level are, word by word.
struct BuiltLevel {
  game::LevelData record;
  std::vector<std::vector<Vec3>> letters;  // world positions, per word
  std::vector<float> gates;                // world z, per gap
  float finishZ = 0.0f;
  float lastWallScaleZ = 0.0f;
};

BuiltLevel build(int n) {
  School school(n);
  school.run(1);
  BuiltLevel out;
  out.record = game::LevelGenerate::instante->levelData;
  SceneObject& root = school.level();
  for (const std::string& word : out.record.Words) {
    SceneObject* holder = root.findChild(word);
    out.letters.emplace_back();
    if (!holder) continue;
    for (const auto& cube : holder->children()) {
      EXPECT_EQ(cube->tag(), "Box");
      out.letters.back().push_back(cube->position());
    }
  }
  for (const auto& child : root.children()) {
    if (child->compareTag("ChangeWord")) out.gates.push_back(child->position().z);
  }
  out.finishZ = school.rt.findWithTag("FinishLine")->position().z;
  out.lastWallScaleZ = game::LevelGenerate::instante->LastWall->localScale().z;
  return out;
}

TEST(ShippedLevels, BuildCorridorsTheRiderCanPlay) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    debug::Capture log;
    BuiltLevel level = build(n);
    EXPECT_EQ(errorsIn(log), std::vector<std::string>{}) << "every template name resolves";
    for (const auto& group : level.record.diamond) EXPECT_NE(group, nullptr);
    for (const auto& segment : level.record.Wall) EXPECT_NE(segment, nullptr);

    EXPECT_GT(level.lastWallScaleZ, 0.0f) << "the last wall reaches back from the end to the wall run";

    const std::size_t words = level.record.Words.size();
    ASSERT_GE(words, 3u);
    ASSERT_LE(words, 5u);
    ASSERT_EQ(level.gates.size(), words - 1);
    const Vec3* previous = nullptr;
    for (std::size_t w = 0; w < words; ++w) {
      const auto& cubes = level.letters[w];
      ASSERT_EQ(cubes.size(), splitCharacters(level.record.Words[w]).size());
      for (const Vec3& p : cubes) {
        EXPECT_GE(p.x, game::reach::kMinX);
        EXPECT_LE(p.x, game::reach::kMaxX);
        EXPECT_GT(p.z, level.finishZ);
        if (previous) {
          // At the rider's speed a cube comes at most every 0.7 s, and never
          // asks for more than 3.5 units of steering.
          EXPECT_GE(previous->z - p.z, 0.7f * game::kRiderSpeed);
          EXPECT_LE(std::abs(previous->x - p.x), 3.5f);
        }
        previous = &p;
      }
      if (w + 1 < words) {
        // The gate between two words stands after the last letter of the
        // first and before the first letter of the next.
        EXPECT_LT(level.gates[w], cubes.back().z - 1.0f);
        EXPECT_GT(level.gates[w], level.letters[w + 1].front().z + 1.0f);
      }
    }
  }
}

TEST(Content, LetterShapesAreNamedByTheirLetterWrittenTwice) {
  auto meshes = game::content::makeLetterMeshes();
  std::vector<std::string> names;
  for (auto& mesh : meshes) names.push_back(mesh->name);
  for (const char* expected : {"AA", "ZZ", "ÇÇ", "ĞĞ", "İİ", "ÖÖ", "ŞŞ", "ÜÜ"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  // Every letter the shipped records spell has its shape.
  const data::Records records(kAssets);
  data::TemplateCatalogue catalogue;
  game::content::registerTemplates(catalogue);
  for (int n = 1; n <= 3; ++n) {
    auto loaded = game::loadLevelData(records, catalogue, game::levelRecordPath(n));
    ASSERT_TRUE(loaded) << loaded.error;
    for (const std::string& word : loaded.value->Words) {
      for (const std::string& letter : splitCharacters(word)) {
        EXPECT_NE(std::find(names.begin(), names.end(), letter + letter), names.end()) << letter;
      }
    }
  }
}

TEST(Content, TemplatesCarryTheirDepthsTagsAndTriggers) {
  data::TemplateCatalogue catalogue;
  game::content::registerTemplates(catalogue);
  for (const auto& kind : game::content::kWallKinds) {
    ObjectPtr t = catalogue.find(kind.name);
    ASSERT_NE(t, nullptr) << kind.name;
    EXPECT_FLOAT_EQ(game::LevelGenerate::depthOf(*t), kind.depth);
    EXPECT_TRUE(t->getComponent<BoxCollider>()->isTrigger());
  }
  for (const auto& kind : game::content::kDiamondKinds) {
    ObjectPtr t = catalogue.find(kind.name);
    ASSERT_NE(t, nullptr) << kind.name;
    EXPECT_FLOAT_EQ(game::LevelGenerate::depthOf(*t), kind.depth);
    int diamonds = 0;
    for (const auto& child : t->children()) {
      if (!child->compareTag("Diamond") && !child->compareTag("Key")) continue;
      diamonds += child->compareTag("Diamond");
      auto* collider = child->getComponent<Collider>();
      ASSERT_NE(collider, nullptr);
      EXPECT_TRUE(collider->isTrigger());
      EXPECT_GE(child->position().x, game::reach::kMinX);
      EXPECT_LE(child->position().x, game::reach::kMaxX);
      EXPECT_LE(child->position().z, 0.0f);
      EXPECT_GE(child->position().z, -kind.depth);
    }
    EXPECT_GT(diamonds, 0);
  }
  // A second registration keeps the first templates, without a warning.
  ObjectPtr first = catalogue.find("Wall6");
  debug::Capture log;
  game::content::registerTemplates(catalogue);
  EXPECT_EQ(catalogue.find("Wall6"), first);
  EXPECT_TRUE(log.lines().empty());

  ObjectPtr cube = game::content::makeLetterCubeTemplate();
  EXPECT_EQ(cube->tag(), "Box");
  EXPECT_TRUE(cube->getComponent<BoxCollider>()->isTrigger());
  EXPECT_NE(cube->getComponent<MeshRenderer>(), nullptr);
  ObjectPtr gate = game::content::makeWordGate();
  EXPECT_EQ(gate->tag(), "ChangeWord");
  EXPECT_TRUE(gate->getComponent<BoxCollider>()->isTrigger());
  EXPECT_FLOAT_EQ(game::LevelGenerate::depthOf(*gate), 1.0f);
}

TEST(Content, TheMultiplierRowRunsFromTheLowestBlockToTheFinishWall) {
  game::content::FinishArea finish = game::content::makeFinishArea();
  EXPECT_EQ(finish.finishLine->tag(), "FinishLine");
  EXPECT_TRUE(finish.finishLine->getComponent<BoxCollider>()->isTrigger());
  float lastZ = 1e9f;
  int expected = 1;
  for (const auto& child : finish.row->children()) {
    const int multiplier = std::stoi(child->name());
    EXPECT_EQ(multiplier, expected++);
    EXPECT_LT(child->position().z, lastZ) << "beyond the line, further for each higher multiplier";
    lastZ = child->position().z;
    if (child->compareTag("ScoreX")) {
      auto* block = child->getComponent<BoxCollider>();
      ASSERT_NE(block, nullptr);
      EXPECT_FALSE(block->isTrigger());
      // Its top is level with the floor, beneath the rolling rider.
      EXPECT_NEAR(child->position().y + block->size().y * 0.5f, 0.01f, 1e-4f);
      // The builder moves the row 13.8 to the side; the blocks sit back on the track.
      EXPECT_NEAR(child->position().x, 0.0f, 1e-4f);
    } else {
      EXPECT_EQ(child->tag(), "Finish");
      EXPECT_EQ(child.get(), finish.row->children().back().get());
    }
  }
  EXPECT_EQ(expected, game::content::kMultiplierBlocks + 2);
}

}  // namespace
