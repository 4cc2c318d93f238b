// The status the page reads, taken after every frame of the real "School"
// scene while the autoplay plays two levels: it follows the round through
// its steps and agrees with the bot's reports and the store.
#include "app/game_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/scenes/scenes.h"

namespace {

namespace fs = std::filesystem;

TEST(GameStatus, FollowsTheRoundAndAgreesWithTheReportsAndTheStore) {
  engine::debug::setEcho(false);
  const fs::path dir = fs::temp_directory_path() / ("skater-game-status-test-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    engine::Runtime runtime;
    app::provideServices(runtime, dir, fs::path(SKATER_SOURCE_DIR) / "assets");
    game::registerScenes(runtime);
    EXPECT_EQ(app::readStatus(runtime).result, "loading");
    ASSERT_TRUE(runtime.loadScene(std::string(game::kFirstScene)));

    game::AutoplaySettings settings;
    settings.levels = 2;
    std::vector<game::LevelReport> reports;
    std::vector<app::GameStatus> atComplete;
    auto bot = game::Autoplay::attach(runtime, settings, [&](const game::LevelReport& r) { reports.push_back(r); });
    ASSERT_TRUE(bot);

    // The results in the order they first appear, per level.
    std::vector<std::vector<std::string>> steps(3);
    std::vector<int> matchedWhilePlaying;
    for (int i = 0; i < 240 * 60 && !bot->finished(); ++i) {
      runtime.frame(1.0f / 60.0f);
      const app::GameStatus s = app::readStatus(runtime);
      EXPECT_EQ(s.frames, runtime.frameCount());
      if (s.level < 1 || s.level > 2) continue;
      std::vector<std::string>& seen = steps[static_cast<std::size_t>(s.level)];
      if (seen.empty() || seen.back() != s.result) seen.push_back(s.result);
      EXPECT_LE(s.lettersMatched, s.lettersTotal);
      if (s.result == "ready") {
        EXPECT_FALSE(s.pastFinishLine);
      }
      if (s.result == "playing" && s.level == 1) {
        // Letters are never uncounted while a level is ridden.
        if (!matchedWhilePlaying.empty()) {
          EXPECT_GE(s.lettersMatched, matchedWhilePlaying.back());
        }
        matchedWhilePlaying.push_back(s.lettersMatched);
      }
      // The status as the level completes; the bot reports the level once it leads on.
      if (s.result == "complete" && static_cast<int>(atComplete.size()) < s.level) atComplete.push_back(s);
    }
    bot->detach();
    ASSERT_TRUE(bot->finished());
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(atComplete.size(), 2u);

    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE("level " + std::to_string(i + 1));
      EXPECT_EQ(steps[i + 1], (std::vector<std::string>{"ready", "playing", "complete"}));
      const app::GameStatus& s = atComplete[i];
      EXPECT_EQ(s.level, reports[i].level);
      EXPECT_EQ(s.record, reports[i].record);
      // Counted over every word of the level, as the bot counts them.
      EXPECT_EQ(s.lettersMatched, reports[i].lettersMatched);
      EXPECT_EQ(s.lettersTotal, reports[i].lettersTotal);
      // What a chest panel pays comes after the level completes.
      EXPECT_EQ(s.storedDiamonds, reports[i].totalDiamonds - reports[i].chestDiamonds);
      EXPECT_TRUE(s.pastFinishLine);
    }
    EXPECT_EQ(atComplete[0].storedLevels, 0);  // nothing stored before the first next control
    EXPECT_EQ(atComplete[1].storedLevels, 2);
    EXPECT_GT(matchedWhilePlaying.back(), matchedWhilePlaying.front());
    // The last next control stored the third level.
    const app::GameStatus last = app::readStatus(runtime);
    EXPECT_EQ(last.storedLevels, 3);

    const auto json = nlohmann::json::parse(app::statusJson(atComplete[1]));
    EXPECT_EQ(json["level"], 2);
    EXPECT_EQ(json["result"], "complete");
    EXPECT_EQ(json["lettersMatched"], atComplete[1].lettersMatched);
    EXPECT_EQ(json["storedLevels"], 2);
    EXPECT_EQ(json["frames"], atComplete[1].frames);
    EXPECT_EQ(json["pastFinishLine"], true);
  }
  fs::remove_all(dir);
  engine::debug::setEcho(true);
}

}  // namespace
