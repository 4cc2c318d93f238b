// The shop in its scene, played through the pointer input.
#include "game/shop/shop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/tests/recording_store.h"
#include "game/scenes/shop.h"

using namespace engine;
using game::Shop;
using Saves = std::vector<std::vector<std::string>>;

namespace {

// One frame of a sixtieth of a second lets the tests count time in frames: a step of 0.1 s is 6
// frames, and the 45 frames used to sit out a pick are 0.75 s, just past its end at 0.7 s.
constexpr float kDt = 1.0f / 60.0f;

// The scene "Shop" over a store that a test fills first; "First" counts its
// loads. `before` may change the scene once it is built.
struct Visit {
  // Shared with the runtime, so a test can fill it before open() and read it afterwards. The
  // constructor has already handed it over, so a test that swaps in another store must also
  // provide that one to rt.
  std::shared_ptr<game::testing::RecordingStore> journal = std::make_shared<game::testing::RecordingStore>();
  // The stage and the scene builders registered here capture this, so a Visit has to stay at the
  // address where it was constructed.
  std::unique_ptr<Runtime> rt;
  // Assigned by the builder of the scene "Shop", so its controls can be used only after open().
  game::ShopScreen screen;
  int firstLoads = 0;

  // Registers the scenes but loads none, which leaves the test room to fill the store before
  // open(). The seed goes to the runtime's settings, so a test can repeat its checks over
  // different draws.
  explicit Visit(std::function<void(game::ShopScreen&)> before = {}, std::uint32_t seed = 1) {
    RuntimeSettings settings;
    settings.seed = seed;
    rt = std::make_unique<Runtime>(settings);
    rt->provide<store::KeyValueStore>(journal);
    UiSystem::install(*rt);
    // A tap waits in pressAt_ until the Input stage of the next frame, so the shop receives it
    // where real input would arrive. Resetting it afterwards makes one press() deliver one tap.
    rt->addStage(Stage::Input, [this](float) {
      if (!pressAt_) return;
      pressed_ = rt->get<UiSystem>().pressAt(*pressAt_);
      pressAt_.reset();
    });
    // The builder runs after the constructor has returned, so it keeps its own copy of `before`.
    // The screen is assigned first because `before` receives it.
    rt->registerScene("Shop", [this, before](Scene& s) {
      screen = game::buildShopScreen(s);
      if (before) before(screen);
    });
    rt->registerScene("First", [this](Scene&) { ++firstLoads; });
  }
  // Runs the first frame, in which the shop reads the store, then empties the list of saves.
  // Checks on saves therefore see only what happens after the shop is up; the stored values
  // themselves stay.
  void open() {
    rt->loadScene("Shop");
    frames(1);
    journal->saves.clear();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame(kDt);
  }
  // A tap on the control's centre, as a finger's arrives: false when the
  // control did not take it (hidden or not interactable).
  bool press(Button* button) {
    // EXPECT_NE records a failure but does not leave the function, so the return below is what
    // keeps a null button from being dereferenced.
    EXPECT_NE(button, nullptr);
    if (!button) return false;
    pressAt_ = rectOf(button->object()).screenRect().centre();
    pressed_ = false;
    // Each press costs one frame, which counts towards the times the tests wait for.
    frames(1);
    return pressed_;
  }

  Shop& shop() const { return *screen.shop; }
  // A key that was not stored reads as -1, which keeps "nothing written" apart from a stored 0,
  // the default item.
  int stored(const char* key) const { return journal->getInt(key, -1); }
  // A missing key reads as an empty list, while text that cannot be decoded gives {-1}, a list
  // that no owned positions 1 to 5 could produce.
  std::vector<int> storedList(const char* key) const {
    return game::PlayerPrefsData::decodeList(journal->getString(key, "{\"list\":[]}")).value_or(std::vector<int>{-1});
  }
  // Panel 0 holds the skateboards and panel 1 the bags; position 0 is the default item and 1 to 5
  // are for sale.
  const Sprite& picture(int panel, int position) const {
    return screen.cells[panel][static_cast<std::size_t>(position)]->object().getComponent<UiImage>()->sprite;
  }
  // The item's picture is the cell's first child. activeSelf reads the child's own flag, so the
  // bag cells can be checked while their panel is hidden.
  bool itemShown(int panel, int position) const {
    return screen.cells[panel][static_cast<std::size_t>(position)]->object().child(0).activeSelf();
  }
  // Collects the positions of all active children, so comparing with a single position also proves
  // that the other models are off. It works on a hidden holder too.
  std::vector<int> modelsShown(const Ref<SceneObject>& holder) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < holder->childCount(); ++i) {
      if (holder->child(static_cast<long long>(i)).activeSelf()) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  // Reads the text on screen, not the count behind it or the stored value, because these differ
  // while a pick or payout runs.
  std::string counter() const { return shop().TotalDiamondCount->text; }

 private:
  std::optional<Vec2> pressAt_;
  bool pressed_ = false;
};

// Picks out the log lines that start with "random: " and parses the number after those 8
// characters. Order and repeats are kept, so back() is the last draw and the size counts repeated
// draws as well.
std::vector<int> drawsIn(const debug::Capture& log) {
  std::vector<int> out;
  for (const debug::Line& line : log.lines()) {
    if (line.text.rfind("random: ", 0) == 0) out.push_back(std::stoi(line.text.substr(8)));
  }
  return out;
}

TEST(Shop, AFreshInstallWearsTheDefaultItemsAndShowsThePrice) {
  Visit v;
  v.open();
  for (int panel : {0, 1}) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(v.picture(panel, 0), v.shop().SelectedSprite);
    EXPECT_TRUE(v.itemShown(panel, 0));
    for (int p = 1; p <= 5; ++p) {
      EXPECT_EQ(v.picture(panel, p), v.shop().PassiveSprite) << p;
      EXPECT_FALSE(v.itemShown(panel, p)) << p;
    }
  }
  // The default is worn without being listed: the lists hold bought positions only.
  EXPECT_TRUE(v.shop().SkateBoardIndex.empty());
  EXPECT_TRUE(v.shop().BagIndex.empty());
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{0});
  EXPECT_EQ(v.modelsShown(v.shop().BagModel), std::vector<int>{0});
  EXPECT_TRUE(v.shop().SkateboardModel->activeSelf());
  // Only the shown panel's holder is active, though the bag holder already has its default model
  // switched on inside.
  EXPECT_FALSE(v.shop().BagModel->activeSelf());
  EXPECT_EQ(v.counter(), "0");
  EXPECT_EQ(v.shop().SkateboardBuyButtonDiamondCountText->text, "1000");
  EXPECT_EQ(v.shop().BagBuyButtonDiamondCountText->text, "1000");
  EXPECT_TRUE(v.journal->saves.empty());
}

TEST(Shop, TappingACellNotOwnedOrTheDefaultWithNothingOwnedChangesAndWritesNothing) {
  Visit v;
  v.open();
  // The press returns true because the cell is interactable and takes the tap; it is the shop that
  // then does nothing with it.
  for (int p : {2, 0}) EXPECT_TRUE(v.press(v.screen.cells[0][static_cast<std::size_t>(p)]));
  EXPECT_EQ(v.picture(0, 0), v.shop().SelectedSprite);
  EXPECT_EQ(v.picture(0, 2), v.shop().PassiveSprite);
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{0});
  EXPECT_TRUE(v.journal->saves.empty());
}

TEST(Shop, TheDefaultCellWithThreeAndOneOwnedWearsTheDefaultAndLeavesTheBagsAlone) {
  Visit v;
  v.journal->setString("ShopSkateBoard", "{\"list\":[3,1]}");
  v.journal->setInt("SkateBoard", 3);
  v.journal->setString("ShopBagIndex", "{\"list\":[2]}");
  v.journal->setInt("BagIndex", 2);
  v.open();
  EXPECT_EQ(v.picture(0, 3), v.shop().SelectedSprite);
  // Green marks an item that is owned but not worn. The default turns green as well once something
  // else is worn.
  EXPECT_EQ(v.picture(0, 1), v.shop().GreenSelectedSprite);
  EXPECT_EQ(v.picture(0, 0), v.shop().GreenSelectedSprite);
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{3});
  EXPECT_TRUE(v.press(v.screen.cells[0][0]));
  EXPECT_EQ(v.picture(0, 0), v.shop().SelectedSprite);
  EXPECT_EQ(v.picture(0, 3), v.shop().GreenSelectedSprite);
  EXPECT_EQ(v.picture(0, 1), v.shop().GreenSelectedSprite);
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{0});
  EXPECT_EQ(v.stored("SkateBoard"), 0);
  // The field keeps the position read at the start and does not follow the tap, so the store, now
  // 0, is the place to read what is worn.
  EXPECT_EQ(v.shop().SkateboardIndexValue, 3) << "as read on the first frame";
  // The bag side is untouched, and wearing a bag leaves the boards alone.
  EXPECT_EQ(v.stored("BagIndex"), 2);
  EXPECT_EQ(v.modelsShown(v.shop().BagModel), std::vector<int>{2});
  EXPECT_TRUE(v.press(v.screen.right));
  EXPECT_TRUE(v.press(v.screen.cells[1][0]));
  EXPECT_EQ(v.stored("BagIndex"), 0);
  EXPECT_EQ(v.stored("SkateBoard"), 0);
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{0});
  // With two boards owned the one tap saves its key twice; with one bag owned the tap saves once.
  // No save mixes the two sides.
  EXPECT_EQ(v.journal->savedKeys(), (Saves{{"SkateBoard"}, {"SkateBoard"}, {"BagIndex"}}));
}

TEST(Shop, TheArrowsShowEachPanelOnceAndNeverWrap) {
  Visit v;
  v.open();
  SceneObject& holder = v.shop().object();
  EXPECT_TRUE(v.press(v.screen.left));  // on the skateboards already: nothing
  EXPECT_EQ(v.shop().panelIndex, 0);
  EXPECT_TRUE(holder.child(0).activeSelf());
  // The second tap comes on the last panel already and must leave the index at 1, not lead back to
  // 0.
  for (int i = 0; i < 2; ++i) v.press(v.screen.right);
  EXPECT_EQ(v.shop().panelIndex, 1);
  EXPECT_FALSE(holder.child(0).activeSelf());
  EXPECT_TRUE(holder.child(1).activeSelf());
  EXPECT_TRUE(v.shop().BagModel->activeSelf());
  EXPECT_FALSE(v.shop().SkateboardModel->activeSelf());
  v.press(v.screen.left);
  EXPECT_EQ(v.shop().panelIndex, 0);
  EXPECT_TRUE(holder.child(0).activeSelf());
  EXPECT_FALSE(v.shop().BagModel->activeSelf());
}

TEST(Shop, WithTooFewDiamondsTheBuyControlDiesAndNothingChanges) {
  debug::Capture log;
  Visit v;
  // One diamond short of the price of 1000.
  v.journal->setInt("TotalDiamon", 999);
  v.open();
  EXPECT_TRUE(v.press(v.screen.buy[0]));
  // Two seconds outlast a pick's 0.7 s, so a control revived by the end of a pick would show up
  // here.
  v.frames(120);
  EXPECT_FALSE(v.screen.buy[0]->interactable) << "until the shop is loaded again";
  EXPECT_FALSE(v.press(v.screen.buy[0]));
  EXPECT_EQ(v.shop().TotalDiamondCountt, 999);
  EXPECT_EQ(v.counter(), "999");
  EXPECT_TRUE(drawsIn(log).empty());
  EXPECT_TRUE(v.journal->saves.empty());
  EXPECT_TRUE(v.screen.buy[1]->interactable);
}

TEST(Shop, AThousandDiamondsBuyOneOfTheFiveWithTheChargeStoredAtOnce) {
  debug::Capture log;
  Visit v;
  v.journal->setInt("TotalDiamon", 1000);
  v.open();
  EXPECT_TRUE(v.press(v.screen.buy[0]));
  // Charge and item together, before the highlight shows anything.
  EXPECT_EQ(v.journal->savedKeys(), (Saves{{"ShopSkateBoard", "TotalDiamon"}}));
  EXPECT_EQ(v.stored("TotalDiamon"), 0);
  const std::vector<int> list = v.storedList("ShopSkateBoard");
  // ASSERT ends the test on a wrong size, so list[0] below is not read from an empty list.
  ASSERT_EQ(list.size(), 1u);
  const int bought = list[0];
  EXPECT_GE(bought, 1);
  EXPECT_LE(bought, 5);
  EXPECT_EQ(v.counter(), "1000") << "the counter keeps the old number until the pick ends";
  EXPECT_FALSE(v.screen.buy[0]->interactable);
  // During the pick the store is ahead of the shop's own list, which gains the item only when the
  // highlight ends.
  EXPECT_TRUE(v.shop().SkateBoardIndex.empty());
  // Seven steps of 0.1 s: the item is bought at 0.7 s.
  v.frames(45);
  EXPECT_EQ(v.shop().SkateBoardIndex, std::vector<int>{bought});
  EXPECT_EQ(v.picture(0, bought), v.shop().GreenSelectedSprite);
  EXPECT_TRUE(v.itemShown(0, bought));
  for (int p = 1; p <= 5; ++p) {
    if (p == bought) continue;
    EXPECT_EQ(v.picture(0, p), v.shop().PassiveSprite) << p;
  }
  EXPECT_TRUE(v.screen.buy[0]->interactable);
  EXPECT_EQ(v.counter(), "0");
  EXPECT_EQ(v.shop().audioSource->clip(), v.shop().sounds[0]);
  EXPECT_EQ(drawsIn(log).size(), 7u) << "nothing owned: no draw again";
  // The highlight has to stop on the item that was already stored at the tap.
  EXPECT_EQ(drawsIn(log).back(), bought);
  // The end of the pick updates the screen and the list in memory but saves nothing more.
  EXPECT_EQ(v.journal->saves.size(), 1u);
  // Bought, not worn.
  EXPECT_EQ(v.stored("SkateBoard"), -1);
}

TEST(Shop, WithFourOwnedThePickAlwaysBuysTheFifthAndLogsEveryDraw) {
  // With one position free the result must not depend on the seed. The log is created inside the
  // loop, so each seed counts its own draws.
  for (std::uint32_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    debug::Capture log;
    Visit v({}, seed);
    v.journal->setInt("TotalDiamon", 2500);
    v.journal->setString("ShopSkateBoard", "{\"list\":[4,1,5,2]}");
    v.open();
    EXPECT_TRUE(v.press(v.screen.buy[0]));
    // The new position goes to the end and the order of the earlier purchases is kept.
    EXPECT_EQ(v.storedList("ShopSkateBoard"), (std::vector<int>{4, 1, 5, 2, 3}));
    v.frames(45);
    EXPECT_EQ(v.shop().SkateBoardIndex, (std::vector<int>{4, 1, 5, 2, 3}));
    const std::vector<int> draws = drawsIn(log);
    // Seven steps, each ending on 3 (the only position left); every draw of
    // an owned position was drawn again.
    EXPECT_EQ(std::count(draws.begin(), draws.end(), 3), 7);
    EXPECT_GT(draws.size(), 7u);
    EXPECT_EQ(v.counter(), "1500");
  }
}

TEST(Shop, WithFiveOwnedTheBuyControlDiesAndTheBagPanelStillBuys) {
  Visit v;
  v.journal->setInt("TotalDiamon", 1000);
  v.journal->setString("ShopSkateBoard", "{\"list\":[1,2,3,4,5]}");
  v.open();
  EXPECT_TRUE(v.press(v.screen.buy[0]));
  EXPECT_FALSE(v.screen.buy[0]->interactable);
  // Refused before any charge, so the same 1000 diamonds can still pay for the bag below.
  EXPECT_TRUE(v.journal->saves.empty());
  v.press(v.screen.right);
  EXPECT_TRUE(v.press(v.screen.buy[1]));
  v.frames(45);
  EXPECT_EQ(v.shop().BagIndex.size(), 1u);
  EXPECT_EQ(v.stored("TotalDiamon"), 0);
}

// A grid with fewer than five items for sale, all of them owned: the draw
// would never find a free one. The pick refuses to start, as a full panel does.
TEST(Shop, APickWithNoPositionLeftToDrawRefusesToStart) {
  debug::Capture log;
  Visit v([](game::ShopScreen& screen) {
    // Two cells for sale fewer: positions 1 to 3 are the items.
    SceneObject& grid = *screen.shop->Skateboard;
    // The children close up as soon as one is destroyed, so index 4 is used twice: first it names
    // position 4, then the former position 5.
    grid.child(4).destroyImmediate();
    grid.child(4).destroyImmediate();
  });
  v.journal->setInt("TotalDiamon", 5000);
  v.journal->setString("ShopSkateBoard", "{\"list\":[1,2,3]}");
  v.open();
  EXPECT_TRUE(v.press(v.screen.buy[0]));
  v.frames(60);
  EXPECT_FALSE(v.screen.buy[0]->interactable);
  EXPECT_TRUE(drawsIn(log).empty());
  EXPECT_EQ(v.stored("TotalDiamon"), 5000);
  EXPECT_TRUE(v.journal->saves.empty());
}

TEST(Shop, AWornPositionWithoutAModelShowsTheDefaultForTheVisitAndTheSetUpGoesOn) {
  debug::Capture log;
  Visit v;
  v.journal->setInt("TotalDiamon", 321);
  // One value lies past the last model and the other below zero, so both ends of the range are
  // tried.
  v.journal->setInt("SkateBoard", 9);
  v.journal->setInt("BagIndex", -2);
  v.open();
  EXPECT_TRUE(log.contains("stored skateboard position 9 names no model"));
  EXPECT_TRUE(log.contains("stored bag position -2 names no model"));
  EXPECT_EQ(v.modelsShown(v.shop().SkateboardModel), std::vector<int>{0});
  EXPECT_EQ(v.modelsShown(v.shop().BagModel), std::vector<int>{0});
  EXPECT_EQ(v.picture(0, 0), v.shop().SelectedSprite);
  EXPECT_EQ(v.counter(), "321");
  EXPECT_EQ(v.shop().SkateboardBuyButtonDiamondCountText->text, "1000");
  EXPECT_EQ(v.stored("SkateBoard"), 9) << "the stored value is left alone";
}

// The gift of 500 comes once for every five levels completed.
TEST(Shop, TheRewardPaysFiveHundredOncePerFiveLevelsAndSaysWhenTheNextComes) {
  struct Case {
    int levelIndex;
    // Number of five-level milestones already paid, stored as "ShopGift"; nullopt leaves the key
    // out of the store.
    std::optional<int> taken;
    // True when levelIndex / 5 is above the number taken: 17 / 5 = 3 against 1 is due, 9 / 5 = 1
    // against 1 is not.
    bool due;
    const char* caption;
  };
  const Case cases[] = {
      {0, std::nullopt, false, "GIFT AFTER LEVEL 5"},  // a fresh install
      {5, std::nullopt, true, "FREE 500"},
      {9, 1, false, "GIFT AFTER LEVEL 10"},
      {17, 1, true, "FREE 500"},  // one gift for the milestones not taken
      {30, 6, false, "GIFT AFTER LEVEL 35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelIndex);
    Visit v;
    v.journal->setInt("LevelIndex", c.levelIndex);
    if (c.taken) v.journal->setInt("ShopGift", *c.taken);
    v.open();
    EXPECT_EQ(v.shop().rewardAvailable(), c.due);
    EXPECT_EQ(v.screen.reward->interactable, c.due);
    EXPECT_EQ(v.shop().RewardText->text, c.caption);
    EXPECT_EQ(v.press(v.screen.reward), c.due);
    if (!c.due) {
      EXPECT_TRUE(v.journal->saves.empty());
      continue;
    }
    EXPECT_EQ(v.stored("TotalDiamon"), 500);
    // Stores the milestone reached, not the old number plus one: at level 17 with 1 taken it
    // becomes 3, so the skipped milestone brings no second gift.
    EXPECT_EQ(v.stored("ShopGift"), c.levelIndex / 5);
    EXPECT_FALSE(v.screen.reward->interactable) << "taken: nothing to farm";
    // The next milestone after the one just taken: for level 17, (3 + 1) * 5 = 20.
    EXPECT_EQ(v.shop().RewardText->text, "GIFT AFTER LEVEL " + std::to_string((c.levelIndex / 5 + 1) * 5));
    EXPECT_FALSE(v.press(v.screen.reward));
    v.frames(120);
    EXPECT_EQ(v.stored("TotalDiamon"), 500);
  }
}

TEST(Shop, APayoutFromTwoHundredClimbsToSevenHundredStoredWhenGranted) {
  Visit v;
  v.journal->setInt("TotalDiamon", 200);
  v.journal->setInt("LevelIndex", 5);
  v.open();
  EXPECT_TRUE(v.press(v.screen.reward));
  EXPECT_EQ(v.journal->savedKeys(), (Saves{{"ShopGift", "TotalDiamon"}}));
  EXPECT_EQ(v.stored("TotalDiamon"), 700);
  EXPECT_EQ(v.counter(), "200");
  // The copies leave from 0.5 s every 0.1 s and each is counted 0.5 s later.
  std::vector<std::string> seen{v.counter()};
  // 150 frames are 2.5 s, while the last of the ten copies is counted at about 1.9 s. Looking
  // after each frame catches every step of 50.
  for (int frame = 0; frame < 150; ++frame) {
    v.frames(1);
    if (v.counter() != seen.back()) seen.push_back(v.counter());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"200", "250", "300", "350", "400", "450", "500", "550", "600", "650", "700"}));
  EXPECT_EQ(v.shop().TotalDiamondCountt, 700);
  EXPECT_EQ(v.shop().audioSource->clip(), v.shop().sounds[1]);
  // The full 500 was saved at the tap; the landing copies move only the counter.
  EXPECT_EQ(v.journal->saves.size(), 1u);
}

TEST(Shop, ThePickAndTheRewardShareTheCountWhileTheyRun) {
  Visit v;
  v.journal->setInt("TotalDiamon", 1200);
  v.journal->setInt("LevelIndex", 5);
  v.open();
  EXPECT_TRUE(v.press(v.screen.reward));
  v.frames(78);  // four reward diamonds landed
  EXPECT_EQ(v.counter(), "1400");
  EXPECT_TRUE(v.press(v.screen.buy[0]));
  // The grant had already stored 1200 + 500 = 1700, and the price comes off that, not off the 1400
  // on screen.
  EXPECT_EQ(v.stored("TotalDiamon"), 700);
  v.frames(120);
  // From 1400 the six copies still to land add 300 and the pick takes 1000, so the counter meets
  // the stored 700.
  EXPECT_EQ(v.counter(), "700");
  EXPECT_EQ(v.shop().SkateBoardIndex.size(), 1u);
}

// The shop left (or the process killed) in the middle of a pick or a payout
// keeps what was paid for: the next visit shows the item and the diamonds.
TEST(Shop, AVisitEndedMidPickOrMidPayoutKeepsTheChargeTheItemAndThePayout) {
  // One store outlives the three visits below, each of which has a runtime of its own, as after a
  // restart.
  auto journal = std::make_shared<game::testing::RecordingStore>();
  int bought = 0;
  {
    Visit v;
    v.journal = journal;
    v.rt->provide<store::KeyValueStore>(journal);
    journal->setInt("TotalDiamon", 1000);
    journal->setInt("LevelIndex", 5);
    v.open();
    v.press(v.screen.buy[0]);
    v.frames(10);  // the highlight runs
    v.press(v.screen.reward);
    v.frames(45);  // the pick has bought; three reward diamonds landed
    // at() throws if the pick has not finished and the list is still empty.
    bought = v.shop().SkateBoardIndex.at(0);
    v.press(v.screen.exit);
    EXPECT_EQ(v.firstLoads, 1);
  }
  // 1000 less the price of 1000 plus the gift of 500, however many copies had landed by the exit.
  EXPECT_EQ(journal->getInt("TotalDiamon", -1), 500);
  {
    Visit v;
    v.journal = journal;
    v.rt->provide<store::KeyValueStore>(journal);
    v.open();
    EXPECT_EQ(v.counter(), "500");
    EXPECT_EQ(v.shop().SkateBoardIndex, std::vector<int>{bought});
    EXPECT_TRUE(v.itemShown(0, bought));
    EXPECT_FALSE(v.shop().rewardAvailable());
  }
  // And cut short while the highlight still runs.
  {
    Visit v;
    v.journal = journal;
    v.rt->provide<store::KeyValueStore>(journal);
    journal->setInt("TotalDiamon", 1000);
    v.open();
    v.press(v.screen.buy[0]);
    // With the press that is 6 frames, about 0.1 s, so the visit ends well before the pick would.
    v.frames(5);
  }
  EXPECT_EQ(journal->getInt("TotalDiamon", -1), 0);
  // The item from the first visit and the one whose highlight was cut short are both in the stored
  // list.
  EXPECT_EQ(
      game::PlayerPrefsData::decodeList(journal->getString("ShopSkateBoard", "")).value_or(std::vector<int>{}).size(),
      2u);
}

TEST(Shop, TheModelsTurnByOneAndAHalfDegreesAFrame) {
  Visit v;
  v.open();
  // Taken after open(), when the models have already turned a little. The inverse of this start
  // times the later rotation leaves only the turn in between: 60 frames of 1.5 degrees are 90.
  const Quat boards = v.shop().SkateboardModel->localRotation();
  const Quat bags = v.shop().BagModel->localRotation();
  v.frames(60);
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(boards) * v.shop().SkateboardModel->localRotation())), 90.0f, 0.01f);
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(bags) * v.shop().BagModel->localRotation())), 90.0f, 0.01f)
      << "hidden, it turns too";
}

TEST(Shop, TheExitLoadsFirst) {
  Visit v;
  v.open();
  EXPECT_TRUE(v.press(v.screen.exit));
  // The single frame run by the press is enough for the load to have happened.
  EXPECT_EQ(v.firstLoads, 1);
}

}  // namespace
