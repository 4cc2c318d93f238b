// The chest panel as the School HUD builds it, opened by the next control of
// a completed level.
#include "game/hud/chest_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/hud/round_view.h"
#include "game/hud/tests/round_fixture.h"

using namespace engine;
using hudtest::Round;

namespace {

// A completed level whose next control opens the chest panel, with `keys`
// and `diamonds` stored; the panel has had its first frame.
struct Chests : Round {
  explicit Chests(int keys, int diamonds = 100) : Round({"AB"}) {
    prefs->setInt("Key", keys);
    prefs->setInt("TotalDiamon", diamonds);
    start();
    ui->LevelComplete("2");
    frames(121);
    press(hud.next);
    frames(1);
  }
  game::ChestPanel& panel() const { return *hud.chestPanel; }
  const Sprite& slot(int i) const { return panel().KeyPanel->child(i).getComponent<UiImage>()->sprite; }
  std::string counter() const { return panel().DiamondCounttext->text; }
  bool shown(const Ref<SceneObject>& o) const { return o && o->activeInHierarchy(); }
  // The labels the chosen chests got, in order of choice.
  std::vector<int> prizes() const {
    std::vector<int> out;
    for (const ObjectPtr& child : panel().object().children()) {
      if (child->name() == "ChestDiamond") out.push_back(std::stoi(child->child(0).getComponent<Text>()->text));
    }
    return out;
  }
  int flyingDiamonds() const {
    int n = 0;
    for (const ObjectPtr& child : panel().object().children()) n += child->name() == "Diamond" ? 1 : 0;
    return n;
  }
};

TEST(ChestPanel, ThreeKeysAreSpentFromTheLastSlotToTheFirst) {
  Chests c(3);
  ASSERT_TRUE(c.hud.chestPanel->object().activeInHierarchy());
  EXPECT_EQ(c.panel().keycount, 3);
  EXPECT_EQ(c.counter(), "100");
  EXPECT_FALSE(c.shown(c.panel().NextButton));
  EXPECT_FALSE(c.shown(c.panel().KeyRewardButton));
  for (int choice = 0; choice < 3; ++choice) {
    SCOPED_TRACE(choice);
    c.press(c.hud.chests[static_cast<std::size_t>(choice * 4)]);
    EXPECT_EQ(c.stored("Key"), 2 - choice);
    EXPECT_EQ(c.ui->KeyCount, 2 - choice);
    EXPECT_EQ(c.ui->round().keys, 2 - choice);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.slot(i) == c.panel().PassiveKey, i >= 2 - choice) << "slot " << i;
    EXPECT_EQ(c.hud.chests[static_cast<std::size_t>(choice * 4)]->object().getComponent<UiImage>()->sprite,
              c.panel().SelectedChestImg);
    EXPECT_EQ(c.shown(c.panel().SelectAChest), choice < 2);
    EXPECT_EQ(c.shown(c.panel().KeyRewardButton), choice == 2) << "shown at once when the keys are spent";
    if (choice < 2) c.frames(30);
  }
  // No key left: a chest does nothing; the next control shows 2 s after the
  // last choice and leads on to the next level.
  c.press(c.hud.chests[1]);
  EXPECT_EQ(c.prizes().size(), 3u);
  c.frames(118);
  EXPECT_FALSE(c.shown(c.panel().NextButton));
  c.frames(1);
  EXPECT_TRUE(c.shown(c.panel().NextButton));
  EXPECT_EQ(c.schoolLoads, 1);
  c.press(c.hud.chestNext);
  EXPECT_EQ(c.schoolLoads, 2);
}

TEST(ChestPanel, APrizeFliesAsAThirdOfItsDiamondsAndIsCountedInOnce) {
  struct Case {
    int prize;
    int diamonds;      // launched
    int countedAfter;  // frames after the choice
  };
  // A prize too small for a diamond is counted in at once.
  for (const Case k : {Case{35, 11, 78}, Case{80, 26, 78}, Case{2, 0, 0}}) {
    SCOPED_TRACE(k.prize);
    Chests c(3);
    c.panel().RandomDiamondCount.assign(9, k.prize);
    c.journal->saves.clear();
    c.press(c.hud.chests[4]);
    EXPECT_EQ(c.journal->savedKeys(), (std::vector<std::vector<std::string>>{{"Key", "TotalDiamon"}}));
    EXPECT_EQ(c.flyingDiamonds(), k.diamonds);
    EXPECT_EQ(c.prizes(), std::vector<int>{k.prize});
    // Stored with the key it cost, at the choice.
    EXPECT_EQ(c.stored("TotalDiamon"), 100 + k.prize);
    EXPECT_EQ(c.stored("Key"), 2);
    if (k.countedAfter > 0) {
      c.frames(k.countedAfter - 1);
      EXPECT_EQ(c.counter(), "100");
      c.frames(1);
    }
    EXPECT_EQ(c.counter(), std::to_string(100 + k.prize));
    c.frames(120);  // the rest of the burst lands: it only pulses the icon
    EXPECT_EQ(c.counter(), std::to_string(100 + k.prize));
    EXPECT_EQ(c.stored("TotalDiamon"), 100 + k.prize);
    EXPECT_NEAR(c.panel().DiamondMovePos->localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(game::currentRound(c.rt).chestDiamonds, k.prize);
  }
}

TEST(ChestPanel, TwoChestsHalfASecondApartCountTheirOwnPrizes) {
  Chests c(3);
  c.press(c.hud.chests[0]);
  c.frames(29);
  c.press(c.hud.chests[2]);
  const std::vector<int> prizes = c.prizes();
  ASSERT_EQ(prizes.size(), 2u);
  EXPECT_EQ(c.stored("TotalDiamon"), 100 + prizes[0] + prizes[1]);
  c.frames(47);
  EXPECT_EQ(c.counter(), "100");
  c.frames(1);  // 1.3 s after the first choice
  EXPECT_EQ(c.counter(), std::to_string(100 + prizes[0]));
  c.frames(30);  // and after the second
  EXPECT_EQ(c.counter(), std::to_string(100 + prizes[0] + prizes[1]));
  c.frames(60);
  EXPECT_EQ(c.counter(), std::to_string(100 + prizes[0] + prizes[1]));
  EXPECT_EQ(c.panel().paid(), prizes[0] + prizes[1]);
}

TEST(ChestPanel, FreshKeysAreGivenTwiceAtMost) {
  Chests c(3);
  for (int set = 0; set < 3; ++set) {
    SCOPED_TRACE(set);
    for (int k = 0; k < 3; ++k) c.press(c.hud.chests[static_cast<std::size_t>(k)]);
    EXPECT_EQ(c.stored("Key"), 0);
    EXPECT_EQ(c.shown(c.panel().KeyRewardButton), set < 2);
    if (set == 2) break;
    c.press(c.hud.moreKeys);
    EXPECT_EQ(c.stored("Key"), 3);
    EXPECT_EQ(c.panel().keycount, 3);
    EXPECT_EQ(c.ui->KeyCount, 3);
    EXPECT_FALSE(c.shown(c.panel().KeyRewardButton));
    EXPECT_FALSE(c.shown(c.panel().SelectAChest)) << "the prompt stays hidden";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.slot(i), c.panel().ActiveKey);
  }
  EXPECT_EQ(c.panel().KeyButtonCount, 2);
  EXPECT_EQ(c.prizes().size(), 9u);
  c.frames(120);
  EXPECT_TRUE(c.shown(c.panel().NextButton));
}

// A save from the stand-in panel holds far more keys than the row has slots:
// each chest still spends a key and pays, and the panel can be left.
TEST(ChestPanel, KeysBeyondTheSlotsAreSpentAndPaidWithoutAPicture) {
  debug::Capture log;
  Chests c(40);
  EXPECT_FALSE(c.shown(c.panel().NextButton));
  for (int k = 0; k < 40; ++k) c.press(c.hud.chests[static_cast<std::size_t>(k % 9)]);
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
  EXPECT_EQ(c.stored("Key"), 0);
  int paid = 0;
  for (int prize : c.prizes()) paid += prize;
  EXPECT_EQ(c.prizes().size(), 40u);
  EXPECT_EQ(c.stored("TotalDiamon"), 100 + paid);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.slot(i), c.panel().PassiveKey) << "the last three keys dimmed their slots";
  c.frames(120);
  EXPECT_TRUE(c.shown(c.panel().NextButton));
}

// With more keys than slots the next control comes 2 s after the panel
// opens, so that a damaged save is not a wall of chests: the keys not spent
// stay stored for the next visit.
TEST(ChestPanel, WithMoreKeysThanSlotsTheNextControlComesAtOnce) {
  for (const int keys : {4, 2147483647}) {
    SCOPED_TRACE(keys);
    Chests c(keys);
    c.frames(119);  // 2 s after the panel's first frame
    EXPECT_FALSE(c.shown(c.panel().NextButton));
    c.frames(1);
    ASSERT_TRUE(c.shown(c.panel().NextButton));
    c.press(c.hud.chests[0]);
    EXPECT_EQ(c.stored("Key"), keys - 1);
    EXPECT_TRUE(c.shown(c.panel().SelectAChest)) << "keys are left to open chests with";
    c.press(c.hud.chestNext);
    EXPECT_EQ(c.schoolLoads, 2);
    EXPECT_EQ(c.stored("Key"), keys - 1);
  }
}

// A process that ends while a burst flies (killed, or the scene gone) has
// already stored both the spent key and the prize.
TEST(ChestPanel, APanelEndedMidBurstKeepsTheKeySpentAndThePrize) {
  std::shared_ptr<store::KeyValueStore> store;
  int prize = 0;
  {
    Chests c(3);
    store = c.prefs;
    c.press(c.hud.chests[3]);
    prize = c.prizes().at(0);
    c.frames(30);
    EXPECT_EQ(c.counter(), "100");
  }
  EXPECT_EQ(store->getInt("TotalDiamon", 0), 100 + prize);
  EXPECT_EQ(store->getInt("Key", 0), 2);
}

}  // namespace
