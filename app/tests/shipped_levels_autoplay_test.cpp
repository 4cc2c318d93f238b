// The letters bot rides shipped level records from their start, as a player
// arriving at them would, and completes each with every letter: the first
// record after the three tuned ones, and the last (closest letters, widest
// lanes, longest corridor).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/autoplay.h"
#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/text.h"
#include "engine/store/store.h"
#include "game/progress/store_keys.h"
#include "game/scenes/school.h"

namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;

TEST(ShippedLevelsAutoplay, LettersBotCompletesTheFirstNewAndTheHardestRecord) {
  engine::debug::setEcho(false);
  const fs::path dir = fs::temp_directory_path() / ("skater-shipped-levels-autoplay-" + std::to_string(getpid()));
  for (int n : {4, 25}) {
    SCOPED_TRACE("level " + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Runtime runtime;
    app::provideServices(runtime, dir, fs::path(SKATER_SOURCE_DIR) / "assets");
    runtime.get<engine::store::KeyValueStore>().setInt(game::keys::LevelCount, n);
    runtime.registerScene("School", game::buildSchool);
    ASSERT_TRUE(runtime.loadScene("School"));
    auto bot = game::Autoplay::attach(runtime, game::AutoplaySettings{});
    ASSERT_NE(bot, nullptr);
    // A level of the longest corridor takes about 95 s of game time.
    for (int frame = 0; frame < 150 * 60 && !bot->finished(); ++frame) runtime.frame(kDt);
    bot->detach();
    EXPECT_TRUE(bot->finished());
    EXPECT_EQ(bot->failure(), "");
    ASSERT_EQ(bot->reports().size(), 1u);
    const game::LevelReport& report = bot->reports().front();
    EXPECT_EQ(report.record, "NewLevels/Level " + std::to_string(n));
    EXPECT_TRUE(report.complete);
    EXPECT_GT(report.lettersTotal, 0);
    EXPECT_EQ(report.lettersMatched, report.lettersTotal);
    EXPECT_GE(report.multiplier, 1);
  }
  fs::remove_all(dir);
  engine::debug::setEcho(true);
}

}  // namespace
