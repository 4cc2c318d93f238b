#pragma once
// The chest reward panel of the gameplay scene. NextLevel shows it instead of
// the next level while three keys or more are held. Each chosen chest spends
// a key and pays a prize drawn from RandomDiamondCount: the chest shows its
// opened picture, a label with the prize sits on it, and a burst of prize / 3
// diamonds springs from the label and flies to the panel's counter, which
// counts the prize in once, 1.3 s after the choice. When the keys are spent
// the next control shows 2 s later and, twice at most, the control that gives
// a fresh set of keys (one per slot of the key row).
//
// The key spent and the prize are stored together at the choice, so a
// process that dies while the diamonds fly loses neither; the counter still
// counts the prize in on arrival. A key beyond the slots of the key row (a
// save with more keys than slots) changes no slot picture; with more keys
// than slots the next control also shows 2 s after the panel opens, and the
// keys not spent stay stored.
//
// The chests are the first children of the panel's object, each a control
// bound to "RandomChestDiamon" with its own number; prize labels and flying
// diamonds are added after every other child. The key reward control runs
// "AgainKeyBuy"; the scene binds the next control to the HUD manager's
// "ChestPanelNext".
#include <vector>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/tween/ease.h"
#include "engine/ui/widgets.h"

namespace game {

class ChestPanel : public engine::Cloneable<ChestPanel, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<ChestPanel> instante;

  engine::Sprite SelectedChestImg;  // an opened chest
  engine::Sprite ActiveKey;         // a slot whose key is held
  engine::Sprite PassiveKey;        // a slot whose key is spent
  // The prizes; a chest draws one of the first nine.
  std::vector<int> RandomDiamondCount{20, 25, 35, 50, 25, 35, 50, 80, 40};
  engine::ObjectPtr ChestDiamond;                   // prize label template: its first child is a text label
  engine::ObjectPtr _SpawnDiamond;                  // a flying diamond
  engine::Ref<engine::SceneObject> KeyPanel;        // its children are the key slots, in order
  engine::Ref<engine::SceneObject> DiamondMovePos;  // the counter's icon: the diamonds' goal, and what pulses
  engine::Ref<engine::Text> DiamondCounttext;
  engine::Ref<engine::SceneObject> NextButton;
  engine::Ref<engine::SceneObject> KeyRewardButton;
  engine::Ref<engine::SceneObject> SelectAChest;           // the prompt to choose a chest
  engine::tween::Ease ease = engine::tween::kDefaultEase;  // curve of the burst
  int keycount = 0;                                        // keys left
  int KeyButtonCount = 0;                                  // fresh sets of keys taken

  ChestPanel();
  ChestPanel(const ChestPanel&) = default;

  void onCreated() override;
  void onDestroy() override;
  // Keys and counter from the store; the next control hidden.
  void onFirstFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // Opens chest `index` if a key is left (the name, "Diamond" cut short, is
  // what the chest controls are bound to).
  void RandomChestDiamon(int index);
  void NextLevelButtonActive();
  // A fresh set of keys, one per slot of the key row.
  void AgainKeyBuy();

  // Diamonds the chests of this visit paid (all of them stored).
  int paid() const { return paid_; }

 private:
  // One chest's prize on its way to the counter. `diamondwrite` is true from
  // the launch until the first diamond of the burst counts the prize in.
  struct Burst {
    int prize = 0;
    bool diamondwrite = true;
  };

  void SpawnDiamond(int diamondcount, engine::SceneObject& spawnpos);
  void WriteDiamondCount(Burst& burst);
  void showCounter();
  void setKeys(int keys);

  int paid_ = 0;
  // Prizes stored but not yet counted in on the counter.
  int uncounted_ = 0;
};

}  // namespace game
