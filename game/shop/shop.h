#pragma once
// The shop of the scene "Shop": skateboards and bags for diamonds.
//
// The shop's object carries an audio source and has the two panels as its
// first children: child 0 the skateboards, child 1 the bags. Each panel's
// grid holds eight cells, by position: 0 the default item (owned from the
// start, never stored), 1 to 5 the items for sale, and two that are no
// items. A cell's picture says whether its item is worn, owned or not, and
// its first child shows once the item is owned. Beside each grid a model
// holder shows the worn item's model, turning 1.5 degrees a frame.
//
// An item is only bought through the random pick: the buy control charges
// DiamondBuyValue, a highlight runs over the items not owned for 0.1 s a step
// (seven steps with eight cells) and the item it stops on is bought. Tapping
// an owned cell wears its item. The reward control pays GiftDiamonds in ten
// flying diamonds of a tenth each, once for every GiftLevels levels
// completed; a gift not taken before the next milestone is not kept.
//
// Nothing is lost when the shop is left or the process dies at any moment:
// a pick stores the lower diamond total and the bought item together when it
// starts (the highlight only shows what was drawn), and the reward stores its
// diamonds and the gift's milestone together when the control is pressed
// (the counter climbs as the diamonds land).
//
// The controls run the operations bound by name in the constructor: the
// cells "SelectSkateboard" and "SelectBag" with their position, "Right",
// "left", "RandomSelect", "RandomBagSelect", "SpawnDiamondImg", "ExitShop";
// "SoundPlay" plays one of the shop's own clips.
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

namespace game {

class Shop : public engine::Cloneable<Shop, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<Shop> instante;

  engine::Sprite SelectedSprite;                     // the worn item's cell
  engine::Sprite GreenSelectedSprite;                // an owned item's cell; also the pick's highlight
  engine::Sprite PassiveSprite;                      // an item not owned
  engine::Ref<engine::SceneObject> Skateboard;       // the skateboard grid: its children are the cells, by position
  engine::Ref<engine::SceneObject> Bag;              // the bag grid
  engine::Ref<engine::SceneObject> SkateboardModel;  // one model per position
  engine::Ref<engine::SceneObject> BagModel;
  engine::Ref<engine::Text> TotalDiamondCount;
  engine::Ref<engine::Text> SkateboardBuyButtonDiamondCountText;
  engine::Ref<engine::Text> BagBuyButtonDiamondCountText;
  engine::Ref<engine::SceneObject> diamondMovePos;   // the counter's icon, where reward diamonds fly
  engine::ObjectPtr SpawnDiamond;                    // a reward diamond
  engine::Ref<engine::SceneObject> SpawnDiamondPos;  // where reward diamonds appear
  std::vector<int> SkateBoardIndex;                  // owned skateboards, in order of purchase
  std::vector<int> BagIndex;                         // owned bags
  int SkateboardIndexValue = 0;                      // the worn skateboard as read on the first frame
  int BagIndexValue = 0;
  int panelIndex = 0;          // 0: the skateboard panel is shown; 1: the bag panel
  int TotalDiamondCountt = 0;  // the shop's working count of diamonds ("Count", its t doubled)
  engine::Ref<engine::AudioSource> audioSource;
  std::vector<engine::ClipPtr> sounds;                  // 0: an item bought; 1: a reward diamond lands
  std::vector<engine::Ref<engine::Button>> BuyButtons;  // 0: skateboards, 1: bags
  int DiamondBuyValue = 1000;                           // the price of one pick, both panels
  // The reward control and the caption that says when its gift comes.
  engine::Ref<engine::Button> RewardButton;
  engine::Ref<engine::Text> RewardText;
  int GiftLevels = 5;
  int GiftDiamonds = 500;

  Shop();
  Shop(const Shop&) = default;

  void onCreated() override;
  void onDestroy() override;
  // Owned and worn items of both panels, the shop's audio source, the counter
  // and prices. A worn position without a model shows the default item for
  // this visit (logged), and the set-up goes on.
  void onFirstFrame() override;
  // Both model holders turn 1.5 degrees about their own vertical axis.
  void onFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // The working count from the store; the counter and both price labels.
  void totaldiamond();
  void Right();
  void left();
  void ExitShop();
  // Wears the item at `index` if it is owned (or the default item, while
  // anything is owned); writes the choice.
  void SelectSkateboard(int index);
  void SelectBag(int index);
  // The buy controls: the control turns off and the pick starts.
  void RandomSelect();
  void RandomBagSelect();
  engine::Routine randomSkateboardSelect();
  engine::Routine randomBagSelect();
  // The reward control, while a gift is due.
  void SpawnDiamondImg();
  engine::Routine RewardDiamondSpawn();
  void SoundPlay(int SoundIndex);

  // Whether the reward control has a gift to give now (from the store).
  bool rewardAvailable() const;
  // Whether the pick of a panel (0 skateboards, 1 bags) is running, and
  // whether reward diamonds are still on their way to the counter.
  bool picking(int panel) const { return picking_[panel == 0 ? 0 : 1]; }
  bool paying() const { return pendingReward_ > 0; }

 private:
  struct Side {
    engine::Ref<engine::SceneObject>& grid;
    engine::Ref<engine::SceneObject>& models;
    std::vector<int>& owned;
    int& worn;
    const std::string& ownedKey;
    const std::string& wornKey;
    const char* what;
  };
  Side side(int panel);
  void setUp(int panel);
  void select(int panel, int index);
  void startPick(int panel);
  engine::Routine pick(int panel);
  void setBuyButton(int panel, bool enabled);
  void showReward();
  void landRewardDiamond(const engine::Ref<engine::SceneObject>& diamond, int share);

  bool picking_[2] = {false, false};
  // Reward diamonds stored but not yet landed on the counter.
  int pendingReward_ = 0;
};

}  // namespace game
