// The level records shipped in assets/NewLevels: each one loads with its
// templates, can be ridden (letters the rider reaches and can steer between),
// and builds in the real "School" scene with its finish on the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/content/track.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_data.h"
#include "game/progress/level_generate.h"
#include "game/rider/reach.h"
#include "game/scenes/level_check.h"
#include "game/scenes/school.h"

using namespace engine;

namespace {

// Built from the source directory, so the test finds the records whatever directory it is run
// from.
const std::filesystem::path kAssets = std::filesystem::path(SKATER_SOURCE_DIR) / "assets";
constexpr int kShippedLevels = game::kShippedLevelRecords;
using game::levels::kMaxSideways;
using game::levels::kMinLetterGap;

// Gives the texts rather than a count, so that comparing with an empty list prints the offending
// lines when a test fails.
std::vector<std::string> linesAtLeast(const debug::Capture& log, debug::Level level) {
  std::vector<std::string> out;
  for (const debug::Line& line : log.lines()) {
    if (line.level >= level) out.push_back(line.text);
  }
  return out;
}

// Letters are compared as strings because one letter, such as Ş, can take several bytes.
bool hasShape(const std::string& letter) {
  const auto& alphabet = game::content::letterAlphabet();
  return std::find(alphabet.begin(), alphabet.end(), letter) != alphabet.end();
}

TEST(ShippedLevels, EveryRecordLoadsWithItsTemplatesAndCanBeRidden) {
  const data::Records records(kAssets);
  data::TemplateCatalogue catalogue;
  // Has to come before the records are loaded, since the template names in them are resolved
  // against this catalogue.
  game::content::registerTemplates(catalogue);

  for (int n = 1; n <= kShippedLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    debug::Capture log;
    const game::LevelDataResult loaded = game::loadLevelData(records, catalogue, game::levelRecordPath(n));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(linesAtLeast(log, debug::Level::Warning), std::vector<std::string>{}) << "every template resolved";
    const game::LevelData& level = *loaded.value;
    EXPECT_EQ(game::levels::entryFaults(level), std::vector<std::string>{});

    const std::size_t words = level.Words.size();
    EXPECT_GE(words, 3u);
    EXPECT_LE(words, 6u);
    EXPECT_GE(level.diamond.size(), words);
    // Gates stand only between words, so four words need three entries. Adding 1 on the left
    // avoids an unsigned words - 1, which would wrap round for an empty list.
    EXPECT_GE(level.BigDoorPos.size() + 1, words);
    EXPECT_FALSE(level.Wall.empty());
    for (const auto* list : {&level.diamond, &level.Wall}) {
      for (const ObjectPtr& entry : *list) {
        EXPECT_TRUE(entry && entry->getComponent<BoxCollider>()) << "a template without a box collider";
      }
    }

    // wordPos is one flat list for the whole level, so k runs on from word to word: after a first
    // word of four letters, the second word starts at entry 4.
    std::size_t k = 0;
    for (const std::string& word : level.Words) {
      SCOPED_TRACE(word);
      const std::vector<std::string> letters = splitCharacters(word);
      EXPECT_GE(letters.size(), 3u);
      EXPECT_LE(letters.size(), 7u);
      for (std::size_t i = 0; i < letters.size(); ++i, ++k) {
        EXPECT_TRUE(hasShape(letters[i])) << "no shape for \"" << letters[i] << "\"";
        ASSERT_LT(k, level.wordPos.size()) << "no wordPos entry for letter " << i;
        const Vec3& at = level.wordPos[k];
        EXPECT_GE(at.x, game::reach::kMinX) << "letter " << i;
        EXPECT_LE(at.x, game::reach::kMaxX) << "letter " << i;
        // The first letter of a word has no neighbour to steer from within that word; the spacing
        // between words is checked on the built scene in the next test.
        if (i == 0) continue;
        const Vec3& before = level.wordPos[k - 1];
        // The corridor runs towards negative z, so earlier minus later is the distance ridden:
        // from -10 to -14 gives 4. Letters in the wrong order give a negative gap and fail too.
        EXPECT_GE(before.z - at.z, kMinLetterGap) << "letters " << i - 1 << " and " << i << " along the corridor";
        EXPECT_LE(std::fabs(at.x - before.x), kMaxSideways) << "letters " << i - 1 << " and " << i << " sideways";
      }
    }
  }
}

// "School" as the game opens it at a stored level count.
struct School {
  std::shared_ptr<store::KeyValueStore> prefs = store::makeMemoryStore();
  Runtime rt;

  explicit School(int levelCount) {
    // Stored before the scene is loaded because the count picks the record to build: with 2 the
    // builder uses levelRecordPath(2).
    prefs->setInt("LevelCount", levelCount);
    rt.provide<store::KeyValueStore>(prefs);
    rt.provide(std::make_shared<data::Records>(kAssets));
    rt.provide(std::make_shared<data::TemplateCatalogue>());
    Input::install(rt);
    rt.registerScene("School", game::buildSchool);
    rt.loadScene("School");
  }
};

// The far end of the corridor's solid floor.
float floorEnd(const Scene& scene) {
  // The far edge of a piece is its centre minus half its depth, so a piece at z -50 with depth 20
  // ends at -60, and the smallest such value wins. The result stays 0 when no piece is found.
  float end = 0.0f;
  scene.forEachObject([&](SceneObject& object) {
    if (object.name() != "FloorPiece") return;
    if (auto* box = object.getComponent<BoxCollider>()) end = std::min(end, object.position().z - box->size().z * 0.5f);
  });
  return end;
}

TEST(ShippedLevels, EveryRecordBuildsInTheSchoolInCorridorOrderWithItsFinishOnTheFloor) {
  for (int n = 1; n <= kShippedLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    debug::Capture log;
    School school(n);
    school.rt.frame(1.0f / 60.0f);
    EXPECT_EQ(linesAtLeast(log, debug::Level::Error), std::vector<std::string>{});
    ASSERT_NE(game::UIManager::instante, nullptr);
    EXPECT_EQ(game::UIManager::instante->setUpCount(), 1) << "the build reached the HUD";
    game::LevelGenerate& builder = *game::LevelGenerate::instante;
    EXPECT_EQ(builder.recordPath, game::levelRecordPath(n));
    SceneObject& root = *builder.Level;
    const std::vector<std::string>& words = builder.levelData.Words;

    std::vector<float> gates;
    for (const ObjectPtr& child : root.children()) {
      // Gates are kept in child order and not sorted, so the checks below also require the builder
      // to create them in corridor order.
      if (child->compareTag("ChangeWord")) gates.push_back(child->position().z);
    }
    // Fatal, because the loop below indexes gates by word and would otherwise read past the end.
    ASSERT_EQ(gates.size() + 1, words.size());
    SceneObject& diamonds = *root.findChild("Diamonds");
    ASSERT_EQ(diamonds.childCount(), words.size());

    // Each word's cubes, then its diamond group, then the gate to the next
    // word: a gate laid over a word's letters would change the word before
    // the rider could reach them.
    float behind = 0.0f;
    float lastCube = 0.0f;
    for (std::size_t w = 0; w < words.size(); ++w) {
      SCOPED_TRACE(words[w]);
      SceneObject* holder = root.findChild(words[w]);
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->childCount(), splitCharacters(words[w]).size());
      SceneObject& group = diamonds.child(static_cast<long long>(w));
      for (const ObjectPtr& cube : holder->children()) {
        // A margin of 0.5 is kept on both sides of the cube's centre: a cube at z -10 needs the
        // gate behind it above -9.5 and the diamond group ahead below -10.5.
        EXPECT_LT(cube->position().z + 0.5f, behind) << cube->name();
        EXPECT_GT(cube->position().z - 0.5f, group.position().z) << cube->name();
        lastCube = std::min(lastCube, cube->position().z);
      }
      // The group's position is taken as its near end, so its whole depth is subtracted, not half
      // as for the floor: at -40 with depth 6 it ends at -46, and the gate may stand no nearer
      // than that.
      const float groupEnd = group.position().z - group.getComponent<BoxCollider>()->size().z;
      if (w + 1 < words.size()) {
        EXPECT_LE(gates[w], groupEnd);
        // The next word's cubes must all lie beyond this gate. The last word has no gate after it.
        behind = gates[w];
      }
    }

    const float finish = school.rt.findWithTag("FinishLine")->position().z;
    EXPECT_LT(finish, lastCube);
    SceneObject* endWall = builder.ScoreXpos->findChild("EndWall");
    ASSERT_NE(endWall, nullptr);
    const float end = floorEnd(*school.rt.findWithTag("FinishLine")->scene());
    // floorEnd returns 0 if it matched nothing, so this tells a floor that was not found apart
    // from a finish placed too far out.
    EXPECT_LT(end, -1000.0f) << "the corridor's floor was found";
    // Measured at the far face of the end wall, half a thickness beyond its centre, so the wall's
    // full depth must rest on the floor.
    EXPECT_GE(endWall->position().z - 0.5f * game::content::kWallThickness, end) << "the finish area is on the floor";
  }
}

}  // namespace
