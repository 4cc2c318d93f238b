#include "game/progress/level_data.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/rider/reach.h"

using game::LevelData;
using game::loadLevelData;

namespace {

const std::filesystem::path kSource = SKATER_SOURCE_DIR;

engine::data::TemplateCatalogue shippedTemplates() {
  engine::data::TemplateCatalogue catalogue;
  for (const char* name : {"Diamonds1", "Diamonds2", "Diamonds3", "Wall6", "Wall10", "Wall13"}) {
    catalogue.add(name, engine::SceneObject::create(name));
  }
  return catalogue;
}

TEST(LevelRecordPath, IsThePrefixFollowedByTheDecimalNumber) {
  EXPECT_EQ(game::levelRecordPath(1), "NewLevels/Level 1");
  EXPECT_EQ(game::levelRecordPath(7), "NewLevels/Level 7");
  EXPECT_EQ(game::levelRecordPath(25), "NewLevels/Level 25");
}

TEST(ShippedLevels, LoadAndMeetTheInvariantsOfAUsableRecord) {
  const engine::data::Records records(kSource / "assets");
  const auto catalogue = shippedTemplates();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    engine::debug::Capture log;
    auto loaded = loadLevelData(records, catalogue, game::levelRecordPath(n));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_TRUE(log.lines().empty());
    const LevelData& level = *loaded.value;
    ASSERT_GE(level.Words.size(), 3u);
    ASSERT_LE(level.Words.size(), 5u);

    std::size_t letters = 0;
    for (auto& word : level.Words) letters += engine::splitCharacters(word).size();
    ASSERT_GE(level.wordPos.size(), letters);
    for (const engine::Vec3& p : level.wordPos) {
      EXPECT_GE(p.x, game::reach::kMinX);
      EXPECT_LE(p.x, game::reach::kMaxX);
      EXPECT_LE(p.z, 0.0f);
    }
    ASSERT_GE(level.diamond.size(), level.Words.size());
    for (auto& group : level.diamond) EXPECT_NE(group, nullptr);
    ASSERT_FALSE(level.Wall.empty());
    for (auto& segment : level.Wall) EXPECT_NE(segment, nullptr);
    ASSERT_GE(level.BigDoorPos.size(), level.Words.size() - 1);
    for (std::size_t i = 1; i < level.BigDoorPos.size(); ++i) {
      EXPECT_LT(level.BigDoorPos[i].z, level.BigDoorPos[i - 1].z) << "gates run down the corridor";
    }
  }
}

class FixtureRecords : public testing::Test {
 protected:
  engine::data::Records records_{kSource / "game" / "progress" / "tests" / "records"};
  engine::data::TemplateCatalogue catalogue_ = shippedTemplates();
};

TEST_F(FixtureRecords, FaultyRecordsAreErrorsThatSayWhereAndWhat) {
  struct Case {
    const char* path;
    const char* fragment;
  };
  for (const Case& c : {
           Case{"NewLevels/Broken", "Broken.json:3:"},
           Case{"NewLevels/WrongVector", "WrongVector.json: wordPos[1]: expected [x, y, z] numbers, found [1,0]"},
           Case{"NewLevels/WordsNotAList", "Words: expected an array, found string"},
           Case{"NewLevels/TemplateNotAName", "diamond[0]: expected a string, found number"},
           Case{"NewLevels/NotAnObject", "expected an object at the top, found array"},
           Case{"NewLevels/Level 404", "no such record \"NewLevels/Level 404\""},
           Case{"../records/NewLevels/Broken", "refused record path"},
       }) {
    engine::debug::Capture log;
    auto loaded = loadLevelData(records_, catalogue_, c.path);
    ASSERT_FALSE(loaded) << c.path;
    EXPECT_NE(loaded.error.find(c.fragment), std::string::npos) << loaded.error;
    EXPECT_TRUE(log.lines().empty()) << "the caller logs the failure";
  }
}

TEST_F(FixtureRecords, UnknownTemplateIsLoggedAndLeavesItsEntryEmpty) {
  engine::debug::Capture log;
  auto loaded = loadLevelData(records_, catalogue_, "NewLevels/MissingTemplate");
  ASSERT_TRUE(loaded) << loaded.error;
  const LevelData& level = *loaded.value;
  ASSERT_EQ(level.diamond.size(), 2u);
  EXPECT_EQ(level.diamond[0], catalogue_.find("Diamonds1"));
  EXPECT_EQ(level.diamond[1], nullptr);
  ASSERT_EQ(level.Wall.size(), 3u);
  EXPECT_EQ(level.Wall[0], catalogue_.find("Wall6"));
  EXPECT_EQ(level.Wall[1], nullptr);
  EXPECT_EQ(level.Wall[2], catalogue_.find("Wall10"));
  EXPECT_TRUE(log.contains("diamond[1] names the template \"Diamonds9\", which is not registered"));
  EXPECT_TRUE(log.contains("Wall[1] names the template \"Wall99\""));
}

TEST_F(FixtureRecords, OneWordRecordNeedsNoGateAndKeepsEveryField) {
  auto loaded = loadLevelData(records_, catalogue_, "NewLevels/One Word");
  ASSERT_TRUE(loaded) << loaded.error;
  const LevelData& level = *loaded.value;
  EXPECT_EQ(level.LevelName, "Tek");
  EXPECT_EQ(level.Words, (std::vector<std::string>{"KİTAP"}));
  ASSERT_EQ(level.wordPos.size(), 5u);
  EXPECT_EQ(level.wordPos[4], engine::Vec3(2.25f, 0.5f, -16.0f));
  EXPECT_TRUE(level.BigDoorPos.empty());
  EXPECT_EQ(level.diamond, (std::vector<engine::ObjectPtr>{catalogue_.find("Diamonds2")}));
  EXPECT_EQ(level.Wall, (std::vector<engine::ObjectPtr>{catalogue_.find("Wall13")}));
  EXPECT_EQ(level.letter, (std::vector<std::string>{"K", "İ", "T"}));
}

}  // namespace
