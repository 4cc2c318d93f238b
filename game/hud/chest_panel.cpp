/*
 * Turns stored keys into random diamond prizes, one key per chest opened. The spent key and the
 * prize are stored together at once, while the counter on screen waits for the diamonds flying to
 * it. Between the two, uncounted_ holds what is stored but not yet shown, and the first diamond to
 * finish its flight takes the whole prize off it. When the keys run out, the control for going on
 * appears after a delay, and a fresh set of keys may be offered.
 */
#include "game/hud/chest_panel.h"

#include <memory>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/store/store.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "game/hud/ui_manager.h"
#include "game/progress/player_prefs_data.h"

namespace game {

namespace {

constexpr int kPrizeDraws = 9;  // a prize is one of the first nine, whatever the list's length
// One diamond flies per 3 of the prize, rounded down: a prize of 20 sends 6, a prize of 2 sends
// none.
constexpr int kPrizePerDiamond = 3;
constexpr int kBurstReach = 180;  // the burst's offsets run from -180 to 179
constexpr float kBurstSeconds = 0.4f;
constexpr float kFlightSeconds = 0.7f;
constexpr float kPulseSeconds = 0.2f;
constexpr float kNextDelay = 2.0f;
// Fresh sets of keys are offered while fewer than this many were taken.
constexpr int kKeySets = 2;

const PlayerPrefsData& prefs() { return engine::require(PlayerPrefsData::instante, "PlayerPrefsData.instante"); }

void show(const engine::Ref<engine::SceneObject>& object, bool shown, const char* what) {
  engine::require(object.get(), std::string("ChestPanel.") + what).setActive(shown);
}

}  // namespace

// The delayed invoke calls use these strings too, so a renamed binding has to be renamed there as
// well.
ChestPanel::ChestPanel() {
  bind("RandomChestDiamon", &ChestPanel::RandomChestDiamon);
  bind("NextLevelButtonActive", &ChestPanel::NextLevelButtonActive);
  bind("AgainKeyBuy", &ChestPanel::AgainKeyBuy);
}

void ChestPanel::onCreated() { instante.claim(*this); }

void ChestPanel::onDestroy() { instante.release(*this); }

void ChestPanel::remapRefs(const engine::RefRemap& remap) {
  remap(KeyPanel);
  remap(DiamondMovePos);
  remap(DiamondCounttext);
  remap(NextButton);
  remap(KeyRewardButton);
  remap(SelectAChest);
}

void ChestPanel::onFirstFrame() {
  keycount = PlayerPrefsData::readInt(prefs()._KeyCount, 0);
  showCounter();
  show(NextButton, false, "NextButton");
  // Spending keys beyond the row (a save from before the panel spent them
  // holds dozens, a damaged one billions) must not be the only way on.
  const int slots = KeyPanel ? static_cast<int>(KeyPanel->childCount()) : 0;
  // Without a key row slots is 0, so a single key is enough to bring the control.
  if (keycount > slots) {
    engine::debug::log("ChestPanel: " + std::to_string(keycount) + " keys, more than the " + std::to_string(slots) +
                       " slots of the key row; the next control comes at once, the keys left stay stored");
    invoke("NextLevelButtonActive", kNextDelay);
  }
}

// Shows the stored total less the prizes still in flight: with 120 stored and 20 uncounted the
// text reads 100.
void ChestPanel::showCounter() {
  const int stored = PlayerPrefsData::readInt(prefs()._TotalDiamond, 0);
  engine::require(DiamondCounttext.get(), "ChestPanel.DiamondCounttext").text =
      std::to_string(engine::saturatingAdd(stored, -uncounted_));
}

// Updates the panel's count and the HUD only; callers write the store themselves beforehand.
void ChestPanel::setKeys(int keys) {
  keycount = keys;
  if (UIManager* ui = UIManager::instante) {
    ui->setKeyCount(keys);
  } else {
    engine::debug::warning("ChestPanel: no HUD manager to tell the keys left");
  }
}

void ChestPanel::RandomChestDiamon(int index) {
  if (keycount < 1) return;
  const int prize =
      engine::at(RandomDiamondCount, runtime().random().range(0, kPrizeDraws), "ChestPanel.RandomDiamondCount");
  engine::SceneObject& chest = object().child(index);
  engine::imageOf(chest).sprite = SelectedChestImg;
  // The label gets the same parent as the chest, which is why the chest's anchored position can be
  // copied to it.
  engine::SceneObject& label =
      runtime().instantiate(engine::require(ChestDiamond.get(), "ChestPanel.ChestDiamond (template)"), &object());
  engine::rectOf(label).setAnchoredPosition(engine::rectOf(chest).anchoredPosition());
  engine::require(label.child(0).getComponent<engine::Text>(), "text label of the prize").text = std::to_string(prize);

  // More keys than slots (a save from before the panel spent them) light no
  // slot for the keys beyond the row.
  if (KeyPanel && static_cast<std::size_t>(keycount - 1) < KeyPanel->childCount()) {
    // keycount is still the number before this spend, so with 3 keys the slot at index 2 goes
    // passive and the row empties from its end.
    engine::imageOf(KeyPanel->child(keycount - 1)).sprite = PassiveKey;
  }
  const PlayerPrefsData& keys = prefs();
  const int left = engine::saturatingAdd(PlayerPrefsData::readInt(keys._KeyCount, 0), -1);
  const int total = engine::saturatingAdd(PlayerPrefsData::readInt(keys._TotalDiamond, 0), prize);
  // One batch carries both values, so the prize and the key that paid for it are handed over in a
  // single write.
  PlayerPrefsData::write(engine::store::Batch().setInt(keys._TotalDiamond, total).setInt(keys._KeyCount, left));
  paid_ = engine::saturatingAdd(paid_, prize);
  // Has to be raised before SpawnDiamond, which for a small prize settles it again at once.
  uncounted_ = engine::saturatingAdd(uncounted_, prize);
  setKeys(left);

  if (keycount <= 0) {
    show(SelectAChest, false, "SelectAChest");
    // KeyButtonCount goes up with each set taken, so the offer appears at 0 and 1 and stays away
    // from 2 on.
    if (KeyButtonCount < kKeySets) show(KeyRewardButton, true, "KeyRewardButton");
    // The delay of 2 s outlasts the 1.3 s (0.4 + 0.7 + 0.2) a burst needs to reach the counter.
    invoke("NextLevelButtonActive", kNextDelay);
  }
  SpawnDiamond(prize, label);
}

// Sends the diamonds out from the label in three chained tweens: scatter, flight to the counter,
// pulse of the counter. The callbacks share one Burst, which lives as long as any of them still
// holds it.
void ChestPanel::SpawnDiamond(int diamondcount, engine::SceneObject& spawnpos) {
  auto burst = std::make_shared<Burst>(Burst{diamondcount});
  const int diamonds = diamondcount / kPrizePerDiamond;
  // A prize too small for a diamond has nothing to wait for.
  if (diamonds <= 0) {
    WriteDiamondCount(*burst);
    return;
  }
  const engine::SceneObject& diamondTemplate =
      engine::require(_SpawnDiamond.get(), "ChestPanel._SpawnDiamond (template)");
  // Checked before any copy is made; the callbacks test it again because it may be gone by the
  // time they run.
  engine::require(DiamondMovePos.get(), "ChestPanel.DiamondMovePos");
  const engine::Vec3 from = spawnpos.position();
  engine::Random& random = runtime().random();
  for (int i = 0; i < diamonds; ++i) {
    const float dx = static_cast<float>(random.range(-kBurstReach, kBurstReach));
    const float dy = static_cast<float>(random.range(-kBurstReach, kBurstReach));
    engine::SceneObject& copy = runtime().instantiate(diamondTemplate, &object(), from, engine::identityRotation());
    // A Ref rather than a plain reference goes into the callbacks, so they can tell whether the
    // diamond still exists.
    const engine::Ref<engine::SceneObject> flying(copy);
    engine::tween::move(copy, from + engine::Vec3(dx, dy, 0.0f), kBurstSeconds)
        .setEase(ease)
        .onComplete(*this, [this, flying, burst] {
          if (!flying || !DiamondMovePos) return;
          engine::tween::move(*flying, DiamondMovePos->position(), kFlightSeconds)
              .setEase(engine::tween::Ease::OutQuad)
              .onComplete(*this, [this, flying, burst] {
                if (flying) flying->setActive(false);
                if (!DiamondMovePos) return;
                engine::tween::scale(*DiamondMovePos, 1.4f, kPulseSeconds).onComplete(*this, [this, burst] {
                  // Every diamond that arrives gets here, but only the first changes the counter:
                  // of 6 diamonds for a prize of 20, the first adds all 20.
                  WriteDiamondCount(*burst);
                  if (DiamondMovePos) engine::tween::scale(*DiamondMovePos, 1.0f, kPulseSeconds);
                });
              });
        });
  }
}

// Settles a burst once; clearing the flag keeps later diamonds from subtracting the same prize
// again.
void ChestPanel::WriteDiamondCount(Burst& burst) {
  if (!burst.diamondwrite) return;
  burst.diamondwrite = false;
  uncounted_ = engine::saturatingAdd(uncounted_, -burst.prize);
  showCounter();
}

void ChestPanel::NextLevelButtonActive() { show(NextButton, true, "NextButton"); }

// Grants as many keys as the row has slots, on top of those stored: 3 slots and 0 keys give 3.
// Counting the set first is what limits later offers.
void ChestPanel::AgainKeyBuy() {
  engine::saturatingIncrement(KeyButtonCount);
  engine::SceneObject& row = engine::require(KeyPanel.get(), "ChestPanel.KeyPanel");
  const int slots = static_cast<int>(row.childCount());
  for (int i = 0; i < slots; ++i) engine::imageOf(row.child(i)).sprite = ActiveKey;
  const PlayerPrefsData& keys = prefs();
  const int held = engine::saturatingAdd(PlayerPrefsData::readInt(keys._KeyCount, 0), slots);
  PlayerPrefsData::writeInt(keys._KeyCount, held);
  setKeys(held);
  show(KeyRewardButton, false, "KeyRewardButton");
}

}  // namespace game
