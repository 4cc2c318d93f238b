/*
 * Runs the shop: it reads owned and worn items from the store, paints the cells, sells items by a
 * random pick and pays the gift. Both panels share one set of private methods, which take a panel
 * number and get that panel's fields and store keys from side(). Purchases and gifts are written
 * to the store first and animated afterwards by routines. The working count therefore trails the
 * store by pendingReward_, the gift diamonds still in flight, and each change of one must keep
 * that balance.
 */
#include "game/shop/shop.h"

#include <algorithm>
#include <string>

#include "engine/audio/device.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/store/store.h"
#include "engine/tween/tween.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/worn_items.h"

namespace game {

namespace {

constexpr int kSkateboards = 0;
constexpr int kBags = 1;
// Matches cells - 3 for a grid of eight: the default item and the last two places are not for
// sale.
constexpr int kMostOwned = 5;                 // items for sale on a panel
constexpr float kTurnDegreesPerFrame = 1.5f;  // counted per frame, not per second
constexpr float kHighlightSeconds = 0.1f;
constexpr int kRewardDiamonds = 10;
// The first diamond leaves 0.5 s after the press and the tenth 0.9 s later.
constexpr float kRewardDelay = 0.5f;
constexpr float kRewardEvery = 0.1f;
constexpr int kBoughtClip = 0;
constexpr int kRewardClip = 1;

const PlayerPrefsData& prefs() { return engine::require(PlayerPrefsData::instante, "PlayerPrefsData.instante"); }

// `what` is the field's name, passed along so that a missing label is reported by name.
void write(const engine::Ref<engine::Text>& label, const std::string& text, const char* what) {
  engine::require(label.get(), std::string("Shop.") + what).text = text;
}

// A control that cannot be pressed looks faded.
void setControl(engine::Button& button, bool enabled) {
  button.interactable = enabled;
  // Changes the alpha alone, so the control keeps its own colour; a control without an image is
  // just switched.
  if (auto* image = button.object().getComponent<engine::UiImage>()) image->colour.a = enabled ? 1.0f : 0.45f;
}

bool owns(const std::vector<int>& owned, int position) {
  return std::find(owned.begin(), owned.end(), position) != owned.end();
}

}  // namespace

// The names are what the controls of the scene pass, so their spelling and case must match the
// scene builder's, "left" included.
Shop::Shop() {
  bind("Right", &Shop::Right);
  bind("left", &Shop::left);
  bind("ExitShop", &Shop::ExitShop);
  bind("SelectSkateboard", &Shop::SelectSkateboard);
  bind("SelectBag", &Shop::SelectBag);
  bind("RandomSelect", &Shop::RandomSelect);
  bind("RandomBagSelect", &Shop::RandomBagSelect);
  bind("SpawnDiamondImg", &Shop::SpawnDiamondImg);
  bind("SoundPlay", &Shop::SoundPlay);
}

void Shop::onCreated() { instante.claim(*this); }

void Shop::onDestroy() { instante.release(*this); }

// Each engine::Ref member is passed to the remap here, and a new one must be added too.
// SpawnDiamond is an ObjectPtr to a template and is not among them.
void Shop::remapRefs(const engine::RefRemap& remap) {
  remap(Skateboard);
  remap(Bag);
  remap(SkateboardModel);
  remap(BagModel);
  remap(TotalDiamondCount);
  remap(SkateboardBuyButtonDiamondCountText);
  remap(BagBuyButtonDiamondCountText);
  remap(diamondMovePos);
  remap(SpawnDiamondPos);
  remap(audioSource);
  for (auto& button : BuyButtons) remap(button);
  remap(RewardButton);
  remap(RewardText);
}

Shop::Side Shop::side(int panel) {
  const PlayerPrefsData& keys = prefs();
  if (panel == kSkateboards) {
    return {Skateboard,           SkateboardModel,       SkateBoardIndex, SkateboardIndexValue,
            keys._ShopSkateBoard, keys._SkateboardIndex, "skateboard"};
  }
  return {Bag, BagModel, BagIndex, BagIndexValue, keys._ShopBagIndex, keys._BagIndex, "bag"};
}

// ------------------------------------------------------------------ set-up

void Shop::onFirstFrame() {
  setUp(kSkateboards);
  setUp(kBags);
  audioSource.reset(object().getComponent<engine::AudioSource>());
  if (!audioSource) engine::debug::warning("Shop: no audio source on " + object().path() + "; the shop is silent");
  engine::AudioDevice& device = engine::AudioDevice::of(runtime());
  for (const engine::ClipPtr& clip : sounds) device.prepare(clip);
  // Both calls replace the texts the scene was built with, now that the store can be read.
  totaldiamond();
  showReward();
}

void Shop::setUp(int panel) {
  Side s = side(panel);
  engine::SceneObject& grid = engine::require(s.grid.get(), std::string("Shop's ") + s.what + " grid");
  const int cells = static_cast<int>(grid.childCount());
  // The stored list is read as it is; positions that name no item for sale
  // (or come twice) are left out of this visit, with a log line, and go from
  // the store with the next purchase of the panel.
  s.owned.clear();
  for (int position : PlayerPrefsData::readList(s.ownedKey, {})) {
    // With eight cells, positions 1 to 5 pass. Position 0 is refused because the default item is
    // never stored, and a repeated entry because pick() compares the size of this list with
    // kMostOwned.
    if (position < 1 || position > cells - 3 || owns(s.owned, position)) {
      engine::debug::warning(std::string("Shop: stored ") + s.what + " list names " + std::to_string(position) +
                             ", no item for sale; left out");
      continue;
    }
    s.owned.push_back(position);
    engine::SceneObject& cell = grid.child(position);
    engine::imageOf(cell).sprite = GreenSelectedSprite;
    cell.child(0).setActive(true);
  }
  s.worn = PlayerPrefsData::readInt(s.wornKey, 0);
  engine::SceneObject& models = engine::require(s.models.get(), std::string("Shop's ") + s.what + " models");
  engine::SceneObject& shown = wornModel(models, s.worn, s.what);
  shown.setActive(true);
  engine::imageOf(grid.child(0)).sprite = GreenSelectedSprite;
  // The cell is taken from the model really shown, not from s.worn, so the two agree when
  // wornModel falls back to the default. It is painted last because it may be cell 0, just painted
  // as owned.
  engine::imageOf(grid.child(static_cast<long long>(shown.siblingIndex()))).sprite = SelectedSprite;
}

void Shop::totaldiamond() {
  // Diamonds still in flight are in the store already but are held back here, or landing would
  // count them twice. With 1500 stored and 500 in flight the counter shows 1000.
  TotalDiamondCountt = engine::saturatingAdd(PlayerPrefsData::readInt(prefs()._TotalDiamond, 0), -pendingReward_);
  write(TotalDiamondCount, std::to_string(TotalDiamondCountt), "TotalDiamondCount");
  write(SkateboardBuyButtonDiamondCountText, std::to_string(DiamondBuyValue), "SkateboardBuyButtonDiamondCountText");
  write(BagBuyButtonDiamondCountText, std::to_string(DiamondBuyValue), "BagBuyButtonDiamondCountText");
}

void Shop::onFrame() {
  // A full turn takes 240 frames. The hidden holder turns as well, so both keep the same pace.
  const engine::Quat turn = glm::angleAxis(glm::radians(kTurnDegreesPerFrame), engine::Vec3(0.0f, 1.0f, 0.0f));
  for (const engine::Ref<engine::SceneObject>& holder : {SkateboardModel, BagModel}) {
    if (holder) holder->setLocalRotation(holder->localRotation() * turn);
  }
}

// ------------------------------------------------------------ panels

void Shop::Right() {
  // Stops at the last panel instead of wrapping round; left() does the same at the first.
  if (panelIndex > 0) return;
  ++panelIndex;
  // Relies on the panels being children 0 and 1 of the shop's object. Only the holders of the
  // models are switched below, so the worn model inside each stays as it was.
  object().child(panelIndex - 1).setActive(false);
  object().child(panelIndex).setActive(true);
  engine::require(BagModel.get(), "Shop.BagModel").setActive(true);
  engine::require(SkateboardModel.get(), "Shop.SkateboardModel").setActive(false);
}

void Shop::left() {
  if (panelIndex < 1) return;
  --panelIndex;
  object().child(panelIndex + 1).setActive(false);
  object().child(panelIndex).setActive(true);
  engine::require(BagModel.get(), "Shop.BagModel").setActive(false);
  engine::require(SkateboardModel.get(), "Shop.SkateboardModel").setActive(true);
}

// Nothing has to be saved on the way out: choices, purchases and gifts are written as they are
// made.
void Shop::ExitShop() { runtime().loadScene("First"); }

// ------------------------------------------------------------ wearing

void Shop::SelectSkateboard(int index) { select(kSkateboards, index); }

void Shop::SelectBag(int index) { select(kBags, index); }

// Finds the index in the owned list before it touches anything, so tapping a cell that is not
// owned does nothing.
void Shop::select(int panel, int index) {
  Side s = side(panel);
  engine::SceneObject& grid = engine::require(s.grid.get(), std::string("Shop's ") + s.what + " grid");
  engine::SceneObject& models = engine::require(s.models.get(), std::string("Shop's ") + s.what + " models");
  // The default item is worn again once for every owned entry: the same end
  // state, and nothing while nothing is owned, when it is worn already.
  for (int entry : s.owned) {
    if (index != 0 && entry != index) continue;
    engine::imageOf(grid.child(0)).sprite = GreenSelectedSprite;
    // All models are hidden and all owned cells painted green first, which spares the method from
    // knowing what was worn before. The chosen cell and model must come after that.
    for (const engine::ObjectPtr& model : models.children()) model->setActive(false);
    for (int owned : s.owned) engine::imageOf(grid.child(owned)).sprite = GreenSelectedSprite;
    engine::imageOf(grid.child(index)).sprite = SelectedSprite;
    models.child(index).setActive(true);
    // The choice goes to the store alone; s.worn keeps what the first frame read.
    PlayerPrefsData::writeInt(s.wornKey, index);
  }
}

// ------------------------------------------------------------ the pick

void Shop::RandomSelect() { startPick(kSkateboards); }

void Shop::RandomBagSelect() { startPick(kBags); }

engine::Routine Shop::randomSkateboardSelect() { return pick(kSkateboards); }

engine::Routine Shop::randomBagSelect() { return pick(kBags); }

void Shop::startPick(int panel) {
  // One pick a panel at a time: two would draw from the same owned list.
  if (picking_[panel]) return;
  // Off before the routine starts. pick() turns it on again only at the end of a completed
  // purchase.
  setBuyButton(panel, false);
  startRoutine(panel == kSkateboards ? randomSkateboardSelect() : randomBagSelect(),
               panel == kSkateboards ? "randomSkateboardSelect" : "randomBagSelect");
}

void Shop::setBuyButton(int panel, bool enabled) {
  setControl(engine::require(engine::at(BuyButtons, panel, "Shop.BuyButtons").get(), "Shop.BuyButtons element"),
             enabled);
}

// Checks the price, draws the whole run, stores the purchase, and then plays the highlight over
// about 0.7 s. The bought item joins s.owned at the end, so it cannot be worn while the highlight
// still runs.
engine::Routine Shop::pick(int panel) {
  Side s = side(panel);
  engine::SceneObject& grid = engine::require(s.grid.get(), std::string("Shop's ") + s.what + " grid");
  const int cells = static_cast<int>(grid.childCount());
  int free = 0;
  for (int position = 1; position <= cells - 3; ++position) free += owns(s.owned, position) ? 0 : 1;
  // Too few diamonds, or nothing left to buy: the control stays off for the visit.
  if (TotalDiamondCountt < DiamondBuyValue || s.owned.size() >= kMostOwned || free == 0) co_return;

  // Every step of the highlight is drawn now, each draw of an owned position
  // drawn again, so that the item bought (the last draw) is stored with the
  // charge before anything shows.
  std::vector<std::vector<int>> steps(static_cast<std::size_t>(cells - 1));
  engine::Random& random = runtime().random();
  for (std::vector<int>& draws : steps) {
    do {
      // With eight cells the draw covers positions 1 to 5. If 2 is owned, a step may hold the
      // draws 2, 2, 4 and lights 4.
      draws.push_back(random.range(1, cells - 2));
    } while (owns(s.owned, draws.back()));
  }
  const int bought = steps.back().back();
  // A copy, so the store gets the new item while s.owned still shows the panel as it was.
  std::vector<int> list = s.owned;
  list.push_back(bought);
  const PlayerPrefsData& keys = prefs();
  TotalDiamondCountt = engine::saturatingAdd(TotalDiamondCountt, -DiamondBuyValue);
  // Charged from the stored total, not the working count, which leaves out diamonds in flight.
  // With 1500 stored and 500 in flight, a price of 1000 leaves 500 stored and a working count of
  // 0.
  const int stored = engine::saturatingAdd(PlayerPrefsData::readInt(keys._TotalDiamond, 0), -DiamondBuyValue);
  PlayerPrefsData::write(engine::store::Batch()
                             .setInt(keys._TotalDiamond, stored)
                             .setString(s.ownedKey, PlayerPrefsData::encodeList(list)));

  picking_[panel] = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (int draw : steps[i]) engine::debug::log("random: " + std::to_string(draw));
    const int lit = steps[i].back();
    engine::imageOf(grid.child(lit)).sprite = GreenSelectedSprite;
    co_await engine::waitSeconds(kHighlightSeconds);
    // Each step but the last fades back to the look of an item not owned; the last stays lit as
    // the bought one.
    if (i + 1 < steps.size()) {
      engine::imageOf(grid.child(lit)).sprite = PassiveSprite;
      continue;
    }
    grid.child(lit).child(0).setActive(true);
    s.owned.push_back(bought);
    picking_[panel] = false;
    setBuyButton(panel, true);
    SoundPlay(kBoughtClip);
  }
  // The counter's text was left alone when the charge was made, so the lower total appears now.
  totaldiamond();
}

// ------------------------------------------------------------ the reward

bool Shop::rewardAvailable() const {
  const PlayerPrefsData* keys = PlayerPrefsData::instante;
  if (!keys || GiftLevels <= 0) return false;
  const int milestone = PlayerPrefsData::readInt(keys->_LevelIndex, 0) / GiftLevels;
  return milestone > PlayerPrefsData::readInt(keys->_ShopGift, 0);
}

void Shop::showReward() {
  const bool available = rewardAvailable();
  if (RewardButton) setControl(*RewardButton, available);
  if (!RewardText) return;
  if (available || GiftLevels <= 0) {
    RewardText->text = "FREE " + std::to_string(GiftDiamonds);
    return;
  }
  // After gift 2 the caption names level (2 + 1) * 5 = 15. A negative stored value counts as no
  // gift taken.
  const int taken = std::max(PlayerPrefsData::readInt(prefs()._ShopGift, 0), 0);
  RewardText->text =
      "GIFT AFTER LEVEL " + std::to_string(engine::saturatingMultiply(engine::saturatingAdd(taken, 1), GiftLevels));
}

void Shop::SpawnDiamondImg() {
  if (!rewardAvailable()) {
    engine::debug::log("Shop: no gift due yet");
    return;
  }
  const PlayerPrefsData& keys = prefs();
  // rewardAvailable() has made sure that GiftLevels is above zero. Storing the milestone reached,
  // not the last one plus one, is what drops gifts that were skipped.
  const int milestone = PlayerPrefsData::readInt(keys._LevelIndex, 0) / GiftLevels;
  const int total = engine::saturatingAdd(PlayerPrefsData::readInt(keys._TotalDiamond, 0), GiftDiamonds);
  PlayerPrefsData::write(engine::store::Batch().setInt(keys._TotalDiamond, total).setInt(keys._ShopGift, milestone));
  // Balances the higher stored total, so the working count stays right until the diamonds land.
  // showReward() then finds the gift taken and turns the control off.
  pendingReward_ = engine::saturatingAdd(pendingReward_, GiftDiamonds);
  showReward();
  startRoutine(RewardDiamondSpawn(), "RewardDiamondSpawn");
}

// Animates a gift that is already stored. Flights of 0.4 s overlap, since a new diamond leaves
// every 0.1 s, and each one lands after the counter's icon has swelled for 0.1 s.
engine::Routine Shop::RewardDiamondSpawn() {
  co_await engine::waitSeconds(kRewardDelay);
  const engine::SceneObject& diamond = engine::require(SpawnDiamond.get(), "Shop.SpawnDiamond (template)");
  for (int i = 0; i < kRewardDiamonds; ++i) {
    const engine::Vec3 from = engine::require(SpawnDiamondPos.get(), "Shop.SpawnDiamondPos").position();
    const engine::Vec3 to = engine::require(diamondMovePos.get(), "Shop.diamondMovePos").position();
    engine::SceneObject& copy = runtime().instantiate(diamond, &object(), from, engine::identityRotation());
    const engine::Ref<engine::SceneObject> flying(copy);
    engine::tween::move(copy, to, 0.4f).setEase(engine::tween::Ease::Linear);
    // The last diamond brings what the tenths leave over.
    const int share = i + 1 < kRewardDiamonds ? GiftDiamonds / kRewardDiamonds
                                              : GiftDiamonds - (kRewardDiamonds - 1) * (GiftDiamonds / kRewardDiamonds);
    engine::tween::scale(copy, 0.8f, 0.4f).onComplete(*this, [this, flying, share] {
      if (!diamondMovePos) return;
      engine::tween::scale(*diamondMovePos, 1.1f, 0.1f).onComplete(*this, [this, flying, share] {
        landRewardDiamond(flying, share);
      });
    });
    co_await engine::waitSeconds(kRewardEvery);
  }
}

void Shop::landRewardDiamond(const engine::Ref<engine::SceneObject>& diamond, int share) {
  if (diamondMovePos) engine::tween::scale(*diamondMovePos, 1.0f, 0.1f);
  // The share moves from pending to the working count, so their sum still equals the stored total
  // and nothing is written to the store.
  pendingReward_ = engine::saturatingAdd(pendingReward_, -share);
  TotalDiamondCountt = engine::saturatingAdd(TotalDiamondCountt, share);
  write(TotalDiamondCount, std::to_string(TotalDiamondCountt), "TotalDiamondCount");
  SoundPlay(kRewardClip);
  // The copy is hidden, not destroyed, and the check covers one that is already gone.
  if (diamond) diamond->setActive(false);
}

void Shop::SoundPlay(int SoundIndex) {
  // The index is looked up before the test for a source, so a wrong one is noticed in a silent
  // shop too.
  const engine::ClipPtr& clip = engine::at(sounds, SoundIndex, "Shop.sounds");
  // Without a source (warned of at the set-up) the shop is silent.
  if (!audioSource) return;
  audioSource->setClip(clip);
  audioSource->play();
}

}  // namespace game
