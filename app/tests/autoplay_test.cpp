// The autoplay in the real "School" scene with the shipped level records: it
// plays through the pointer input only, and what it reports agrees with the
// store.
#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/progress/store_keys.h"
#include "game/scenes/school.h"

namespace {

namespace fs = std::filesystem;
// The one frame time of these tests. expectConsistent derives game seconds from frame counts with
// it, so every loop here that runs frames has to pass the same value.
constexpr float kDt = 1.0f / 60.0f;

// A snapshot of the stored progress. The zeros match the defaults stored() reads for missing keys,
// so an untouched Stored also stands for an empty store.
struct Stored {
  int total = 0;
  int levelCount = 0;
  int levelIndex = 0;
  int keys = 0;
};

// What holds for every report line, whatever the bot did.
void expectConsistent(const game::LevelReport& r) {
  EXPECT_GE(r.level, 1);
  EXPECT_GE(r.lettersMatched, 0);
  EXPECT_LE(r.lettersMatched, r.lettersTotal);
  EXPECT_GE(r.diamonds, 0);
  // Zero is kept for a failed level: a completed one needs a multiplier of at least 1, or the sum
  // of diamonds paid out would lose the level's pickups.
  EXPECT_EQ(r.multiplier == 0, !r.complete);
  EXPECT_GT(r.frames, 0u);
  // Game time has to be the sum of the fixed steps: 2400 frames are 40 seconds, give or take a
  // millisecond for float rounding.
  EXPECT_NEAR(r.gameSeconds, static_cast<double>(r.frames) * kDt, 1e-3);
  const std::string line = app::reportLine(r);
  EXPECT_NE(line.find(r.complete ? "\"result\":\"complete\"" : "\"result\":\"failed\""), std::string::npos);
}

// Gives each test its own data folder and a runtime on the shipped assets. A test registers the
// scene first, may then put progress in the store, and calls play() last, since play() loads the
// scene.
class AutoplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::debug::setEcho(false);
    // Named after the running test, so tests of this fixture do not see each other's progress.
    // Clearing it first matters after an aborted run, whose stored level count would start the bot
    // on a later level.
    dir_ = fs::temp_directory_path() /
           ("skater-autoplay-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    app::provideServices(runtime_, dir_, fs::path(SKATER_SOURCE_DIR) / "assets");
  }
  void TearDown() override {
    engine::debug::setEcho(true);
    fs::remove_all(dir_);
  }

  engine::store::KeyValueStore& store() { return runtime_.get<engine::store::KeyValueStore>(); }
  // Reads the store at the moment of the call. To know what a level left behind, call it from the
  // report callback; after the run it shows only the final state.
  Stored stored() {
    namespace keys = game::keys;
    return {store().getInt(keys::TotalDiamond, 0), store().getInt(keys::LevelCount, 0),
            store().getInt(keys::LevelIndex, 0), store().getInt(keys::KeyCount, 0)};
  }

  // "School" as shipped, or with `extra` run on every load of it.
  void registerSchool(std::function<void(engine::Scene&)> extra = {}) {
    // The scene builder outlives this call, so it holds `extra` by copy. `extra` runs after
    // buildSchool and adds to a finished scene.
    runtime_.registerScene("School", [extra](engine::Scene& scene) {
      game::buildSchool(scene);
      if (extra) extra(scene);
    });
  }

  // Plays until the bot is done; `onLevel` sees each report as it is made.
  const std::vector<game::LevelReport>& play(game::AutoplaySettings settings,
                                             std::function<void(const game::LevelReport&)> onLevel = {}) {
    // EXPECT rather than ASSERT throughout this method: the fatal checks of GoogleTest return
    // without a value and do not compile in a function that returns one.
    EXPECT_TRUE(runtime_.loadScene("School"));
    bot_ = game::Autoplay::attach(runtime_, settings, [onLevel](const game::LevelReport& r) {
      expectConsistent(r);
      if (onLevel) onLevel(r);
    });
    // A bound of 120 game seconds per level, so a stuck bot fails the test instead of hanging it.
    // Twelve levels get about 86,400 frames.
    const auto cap = static_cast<std::uint64_t>(settings.levels * 120.0 / kDt);
    for (std::uint64_t i = 0; i < cap && !bot_->finished(); ++i) runtime_.frame(kDt);
    EXPECT_TRUE(bot_->finished()) << "the bot did not finish within " << cap << " frames";
    EXPECT_EQ(bot_->failure(), "");
    bot_->detach();
    // The reports belong to the bot, which bot_ keeps alive until the fixture goes. A second
    // play() in the same test would replace the bot and leave the earlier reference dangling.
    return bot_->reports();
  }

  fs::path dir_;
  engine::Runtime runtime_;
  // Declared after runtime_ and therefore destroyed before it.
  std::shared_ptr<game::Autoplay> bot_;
};

TEST_F(AutoplayTest, LettersBotCompletesTheShippedLevelsAndReportsWhatIsStored) {
  registerSchool();
  Stored before;
  std::vector<Stored> atReport;
  game::AutoplaySettings settings;
  settings.levels = 12;
  // One snapshot per report, in the same order, so atReport[i] belongs to reports[i].
  const auto& reports = play(settings, [&](const game::LevelReport&) { atReport.push_back(stored()); });

  ASSERT_EQ(reports.size(), 12u);
  int chests = 0;
  for (int i = 0; i < 12; ++i) {
    const game::LevelReport& r = reports[static_cast<std::size_t>(i)];
    const Stored& left = atReport[static_cast<std::size_t>(i)];
    SCOPED_TRACE("level " + std::to_string(i + 1));
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.level, i + 1);
    EXPECT_EQ(r.record, "NewLevels/Level " + std::to_string(i + 1));
    // A level is reported once it is left: its next control has stored the
    // count of the level after it.
    EXPECT_EQ(left.levelCount, r.level + 1);
    EXPECT_EQ(r.lettersMatched, r.lettersTotal);
    EXPECT_GT(r.lettersTotal, 0);
    EXPECT_GE(r.multiplier, 1);
    EXPECT_EQ(r.totalDiamonds, left.total);
    // Three keys open the chest panel, whose chests spend them all.
    EXPECT_LT(left.keys, 3);
    // Counts the levels that paid out chests, not the chests opened.
    chests += r.chestDiamonds > 0 ? 1 : 0;
    const int previous = i == 0 ? before.total : reports[static_cast<std::size_t>(i - 1)].totalDiamonds;
    // The books must balance from level to level: 50 diamonds before, 12 picked up at multiplier 3
    // and 35 from chests leave 50 + 36 + 35 = 121.
    EXPECT_EQ(r.totalDiamonds, previous + r.diamonds * r.multiplier + r.chestDiamonds);
  }
  EXPECT_GT(reports[1].chestDiamonds, 0) << "level 1 has two keys and level 2 one: the second makes three";
  EXPECT_GE(chests, 3);
  EXPECT_GT(reports[0].diamonds, 0);
  // The last next control stored the progress of the last level.
  const Stored after = stored();
  EXPECT_EQ(after.levelCount, 13);
  // The index runs one behind the count: twelve levels done give count 13 and index 12.
  EXPECT_EQ(after.levelIndex, 12);
  EXPECT_EQ(after.total, reports.back().totalDiamonds);
}

TEST_F(AutoplayTest, TheBotOpensEveryChestTakesBothFreshSetsOfKeysAndLeadsOn) {
  registerSchool();
  // Two keys held: the key of level 1 makes three, so its next control opens the chest panel.
  store().setInt(game::keys::KeyCount, 2);
  // A starting total other than zero shows that the payout is added to what was stored and does
  // not overwrite it.
  store().setInt(game::keys::TotalDiamond, 100);
  game::AutoplaySettings settings;
  settings.levels = 2;
  std::vector<Stored> atReport;
  const auto& reports = play(settings, [&](const game::LevelReport&) { atReport.push_back(stored()); });
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].level, 1);
  EXPECT_EQ(reports[1].level, 2);
  EXPECT_TRUE(reports[1].complete);
  // Three keys and two fresh sets of three: nine chests of 20 to 80 diamonds,
  // every one of them stored, and no key left over.
  EXPECT_GE(reports[0].chestDiamonds, 9 * 20);
  EXPECT_LE(reports[0].chestDiamonds, 9 * 80);
  EXPECT_EQ(reports[0].totalDiamonds, 100 + reports[0].diamonds * reports[0].multiplier + reports[0].chestDiamonds);
  EXPECT_EQ(atReport[0].keys, 0);
  EXPECT_EQ(atReport[0].total, reports[0].totalDiamonds);
  // Level 1 left no keys, and level 2 alone does not bring three, so no chest may pay here.
  EXPECT_EQ(reports[1].chestDiamonds, 0);
  EXPECT_EQ(reports[1].totalDiamonds, reports[0].totalDiamonds + reports[1].diamonds * reports[1].multiplier);
}

// An obstacle right in front of the start, in the middle of the corridor.
void obstacleAhead(engine::Scene& scene) {
  engine::SceneObject& block = scene.createObject("Bench", "Engel");
  // Half the box's height of 1.0 is 0.5, so a box centred on this point stands on height 0.
  block.setPosition({0.0f, 0.5f, -10.0f});
  auto& box = block.addComponent<engine::BoxCollider>();
  box.setSize({1.4f, 1.0f, 1.0f});
  box.setTrigger(true);
}

TEST_F(AutoplayTest, StraightBotCrashesIntoAnObstacleAndRestartsTheSameLevel) {
  registerSchool(obstacleAhead);
  game::AutoplaySettings settings;
  settings.bot = game::BotKind::Straight;
  settings.levels = 2;
  const auto& reports = play(settings);
  ASSERT_EQ(reports.size(), 2u);
  for (const game::LevelReport& r : reports) {
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.multiplier, 0);
    EXPECT_EQ(r.totalDiamonds, 0);
    EXPECT_EQ(r.lettersMatched, 0);
    // The letter count of the shipped level 1; it has to change along with that record's words.
    EXPECT_EQ(r.lettersTotal, 9);
  }
  // Nothing is stored on failure; the restart does not advance the level.
  EXPECT_EQ(stored().levelCount, 0);
  EXPECT_NE(app::reportLine(reports[0]).find("\"result\":\"failed\",\"letters_matched\":0"), std::string::npos);
}

TEST_F(AutoplayTest, LettersBotSteersAroundAnObstacle) {
  registerSchool(obstacleAhead);
  game::AutoplaySettings settings;
  const auto& reports = play(settings);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].complete);
}

// Runs its own loop because play() expects an empty failure text, and here the failure is the
// result wanted.
TEST_F(AutoplayTest, LevelThatNeverEndsIsGivenUp) {
  registerSchool();
  ASSERT_TRUE(runtime_.loadScene("School"));
  game::AutoplaySettings settings;
  settings.levelSeconds = 2.0;
  auto bot = game::Autoplay::attach(runtime_, settings);
  int frames = 0;
  while (!bot->finished() && frames < 1000) {
    runtime_.frame(kDt);
    ++frames;
  }
  bot->detach();
  EXPECT_TRUE(bot->finished());
  // Two seconds at 60 frames each are 120 frames; the tolerance allows three either way.
  EXPECT_NEAR(frames, 2.0 / kDt, 3.0);
  EXPECT_NE(bot->failure().find("level 1 (NewLevels/Level 1) neither completed nor failed within 2"), std::string::npos)
      << bot->failure();
  // A level given up is told through failure() alone and makes no report.
  EXPECT_TRUE(bot->reports().empty());
}

TEST(AutoplayNoRecord, LevelThatCannotBeBuiltIsGivenUpSoon) {
  engine::debug::setEcho(false);
  const fs::path dir = fs::temp_directory_path() / ("skater-autoplay-test-no-record-" + std::to_string(getpid()));
  fs::remove_all(dir);
  // The assets folder is left empty, so there is no record to build level 1 from. The fixture
  // always uses the shipped assets, which is why this test stands outside it.
  fs::create_directories(dir / "assets");
  {
    // The inner block ends the runtime's life before the folder under its store is removed.
    engine::Runtime runtime;
    app::provideServices(runtime, dir, dir / "assets");
    runtime.registerScene("School", game::buildSchool);
    ASSERT_TRUE(runtime.loadScene("School"));
    auto bot = game::Autoplay::attach(runtime, game::AutoplaySettings{});
    int frames = 0;
    for (; !bot->finished() && frames < 2000; ++frames) runtime.frame(kDt);
    bot->detach();
    // The loop's 2000 frames only stop a hang; the actual claim is giving up within 1000, under 17
    // seconds of game time.
    EXPECT_LT(frames, 1000);
    EXPECT_NE(bot->failure().find("level 1 (NewLevels/Level 1) neither completed nor failed: it was never set up"),
              std::string::npos)
        << bot->failure();
  }
  engine::debug::setEcho(true);
  fs::remove_all(dir);
}

// The numbers all differ, so two swapped fields would show. They need not balance (12 * 3 + 35 is
// already more than 50), as the line prints a report without checking it.
TEST(AutoplayReport, LineHasTheKeysInOrder) {
  game::LevelReport r;
  r.level = 2;
  r.record = "NewLevels/Level 2";
  r.complete = true;
  r.lettersMatched = 13;
  r.lettersTotal = 14;
  r.diamonds = 12;
  r.multiplier = 3;
  r.chestDiamonds = 35;
  r.totalDiamonds = 50;
  // More decimals than the line carries: it must come out as 41.133.
  r.gameSeconds = 41.13333333;
  r.frames = 2468;
  EXPECT_EQ(app::reportLine(r),
            "{\"level\":2,\"record\":\"NewLevels/Level 2\",\"result\":\"complete\",\"letters_matched\":13,"
            "\"letters_total\":14,\"diamonds\":12,\"multiplier\":3,\"chest_diamonds\":35,\"total_diamonds\":50,"
            "\"game_seconds\":41.133,"
            "\"frames\":2468}");
}

}  // namespace
