// The shop script of --shop: the bot plays the real "Shop" scene through the
// pointer input, and the store ends as a person's taps would leave it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/autoplay/shop_bot.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/store_keys.h"
#include "game/scenes/scenes.h"
#include "game/shop/shop.h"

namespace {

namespace fs = std::filesystem;

class ShopScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::debug::setEcho(false);
    dir_ = fs::temp_directory_path() /
           ("skater-shop-script-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    engine::debug::setEcho(true);
    fs::remove_all(dir_);
  }

  // Values in the progress file of the data folder, as a previous run left them.
  void seed(std::initializer_list<std::pair<const char*, int>> values) {
    auto store = engine::store::openSqliteStore(app::progressFile(dir_));
    for (const auto& [key, value] : values) store->setInt(key, value);
  }
  std::shared_ptr<engine::store::KeyValueStore> stored() {
    return engine::store::openSqliteStore(app::progressFile(dir_));
  }

  // skater --headless --shop SCRIPT --data DIR [more]
  int run(const std::string& script, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--headless", "--shop", script, "--data", dir_.string()};
    args.insert(args.end(), more.begin(), more.end());
    const app::ParsedOptions parsed = app::parseOptions(args);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    out_.str("");
    err_.str("");
    return app::run(parsed.options, {}, out_, err_);
  }

  // Plays `script` in a child process over the data folder, as the game
  // would, and kills it (SIGKILL: no destructor runs, nothing is flushed) at
  // the first frame after which `when` holds for the shop.
  void killWhen(const std::string& script, const std::function<bool(const game::Shop&)>& when) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      engine::Runtime runtime;
      app::provideServices(runtime, dir_, fs::path(SKATER_SOURCE_DIR) / "assets");
      game::registerScenes(runtime);
      runtime.loadScene("Shop");
      auto bot = game::ShopBot::attach(runtime, app::parseOptions({"--shop", script}).options.shop);
      for (int frame = 0; frame < 3600 && bot && !bot->finished(); ++frame) {
        runtime.frame(1.0f / 60.0f);
        if (const game::Shop* shop = game::Shop::instante; shop && when(*shop)) raise(SIGKILL);
      }
      _exit(3);  // the moment never came
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed midway";
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(ShopScriptTest, AThousandDiamondsBuyASkateboardThatIsWornAndShownOnTheLoadingScreen) {
  seed({{game::keys::TotalDiamond, 1000}});
  ASSERT_EQ(run("buy-skateboard,wear-skateboard:1,exit"), 0) << err_.str();
  auto store = stored();
  EXPECT_EQ(store->getInt(game::keys::TotalDiamond, -1), 0);
  const auto owned = game::PlayerPrefsData::decodeList(store->getString(game::keys::ShopSkateBoard, ""));
  ASSERT_TRUE(owned && owned->size() == 1u);
  const int board = owned->front();
  EXPECT_GE(board, 1);
  EXPECT_LE(board, 5);
  EXPECT_EQ(store->getInt(game::keys::SkateboardIndex, -1), board);
  const std::string out = out_.str();
  EXPECT_NE(out.find("skater: scene \"Shop\", shop script"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"action\":\"buy-skateboard\",\"result\":\"bought\",\"position\":" + std::to_string(board) +
                     ",\"total_diamonds\":0,\"skateboards\":[" + std::to_string(board) + "]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("{\"action\":\"exit\",\"result\":\"left\""), std::string::npos) << out;

  // The loading screen the exit led to shows that board.
  store.reset();
  ASSERT_EQ(
      app::run(app::parseOptions({"--headless", "--frames", "2", "--dump-scene", "--data", dir_.string()}).options, {},
               out_, err_),
      0);
  EXPECT_NE(out_.str().find("{\"path\":\"Skateboards/Skateboard" + std::to_string(board) +
                            "\",\"tag\":\"Untagged\",\"active\":true"),
            std::string::npos);
}

// A process killed while the highlight runs keeps the charge and the item,
// and one killed while the gift's diamonds fly keeps the gift: the next
// launch wears the item, shows the diamonds and offers no second gift.
TEST_F(ShopScriptTest, AProcessKilledMidPickAndMidPayoutKeepsTheChargeTheItemAndTheGift) {
  seed({{game::keys::TotalDiamond, 1000}, {game::keys::LevelIndex, 5}});
  killWhen("buy-skateboard", [](const game::Shop& shop) { return shop.picking(0); });
  auto store = stored();
  EXPECT_EQ(store->getInt(game::keys::TotalDiamond, -1), 0);
  const auto owned = game::PlayerPrefsData::decodeList(store->getString(game::keys::ShopSkateBoard, ""));
  ASSERT_TRUE(owned && owned->size() == 1u);
  const int board = owned->front();
  store.reset();

  killWhen("reward", [](const game::Shop& shop) { return shop.paying() && shop.TotalDiamondCountt >= 150; });
  store = stored();
  EXPECT_EQ(store->getInt(game::keys::TotalDiamond, -1), 500);
  EXPECT_EQ(store->getInt(game::keys::ShopGift, -1), 1);
  store.reset();

  ASSERT_EQ(run("wear-skateboard:1,reward,exit"), 0) << err_.str();
  const std::string out = out_.str();
  EXPECT_NE(out.find("{\"action\":\"wear-skateboard:1\",\"result\":\"worn\",\"position\":" + std::to_string(board) +
                     ",\"total_diamonds\":500"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("{\"action\":\"reward\",\"result\":\"unavailable\",\"total_diamonds\":500"), std::string::npos)
      << out;
}

TEST_F(ShopScriptTest, EachActionSaysWhatItCameTo) {
  seed({{game::keys::TotalDiamond, 1500}, {game::keys::LevelIndex, 5}});
  ASSERT_EQ(run("buy-bag,wear-bag,buy-bag,reward,reward,buy-skateboard,wear-skateboard:0"), 0) << err_.str();
  const std::string out = out_.str();
  for (const char* line :
       {"{\"action\":\"buy-bag\",\"result\":\"bought\"", "{\"action\":\"wear-bag\",\"result\":\"worn\"",
        "{\"action\":\"buy-bag\",\"result\":\"refused\",\"total_diamonds\":500",
        "{\"action\":\"reward\",\"result\":\"paid\",\"total_diamonds\":1000",
        "{\"action\":\"reward\",\"result\":\"unavailable\"", "{\"action\":\"buy-skateboard\",\"result\":\"bought\"",
        "{\"action\":\"wear-skateboard:0\",\"result\":\"worn\",\"position\":0,\"total_diamonds\":0"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_NE(out.find("shop script played 7 actions"), std::string::npos) << out;
}

TEST_F(ShopScriptTest, WearingAnItemNotOwnedIsAClearFailure) {
  EXPECT_EQ(run("wear-bag:2"), 1);
  EXPECT_NE(err_.str().find("wear-bag:2: 0 bags owned"), std::string::npos) << err_.str();
}

}  // namespace
