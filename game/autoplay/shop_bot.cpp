/*
 * Plays a list of shop actions one after another, at most one step per poll. While awaiting_ is
 * false, act taps toward the current action; once the action's own tap is made, outcome watches
 * the shop until there is a result to report. nextAction clears what belongs to one action before
 * the next begins. Reaching the end of the script or giving up sets finished_, and poll does
 * nothing from then on.
 */
#include "game/autoplay/shop_bot.h"

#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/progress/player_prefs_data.h"
#include "game/shop/shop.h"

namespace game {

namespace {

// A pointer id no platform touch or mouse uses.
constexpr int kShopFinger = 22;
// A player's pause before a tap.
constexpr double kReaction = 0.4;
// Game time an action may take: the shop opening, a pick, a payout.
constexpr double kActionSeconds = 30.0;

using Kind = ShopAction::Kind;

// Panel 0 shows the skateboards and panel 1 the bags. Reward and Exit also come out as 0, but
// their results do not depend on it.
int panelOf(Kind kind) { return kind == Kind::BuyBag || kind == Kind::WearBag ? 1 : 0; }

// The active, enabled control under `root` bound to `operation` (with
// `argument`, when one is given).
engine::Button* control(const engine::SceneObject& root, std::string_view operation, std::optional<int> argument = {}) {
  for (engine::Button* b : root.getComponentsInChildren<engine::Button>()) {
    // The argument tells apart cells that share one operation, such as the items of a panel; the
    // first match is taken.
    if (b->isActiveAndEnabled() && b->operation == operation && (!argument || b->argument == argument)) return b;
  }
  return nullptr;
}

}  // namespace

// A tap made: its outcome is awaited from the next frame on.
ShopBot::Progress ShopBot::tapped(bool tap) { return tap ? Progress::Awaiting : Progress::Tapping; }

ShopBot::ShopBot(engine::Runtime& runtime, std::vector<ShopAction> script, StepSink sink)
    : runtime_(runtime), script_(std::move(script)), sink_(std::move(sink)), presser_(runtime, kShopFinger) {}

std::shared_ptr<ShopBot> ShopBot::attach(engine::Runtime& runtime, std::vector<ShopAction> script, StepSink sink) {
  engine::Input* input = runtime.find<engine::Input>();
  if (!input) {
    engine::debug::error("shop script: the runtime has no Input service to tap through");
    return nullptr;
  }
  auto bot = std::make_shared<ShopBot>(runtime, std::move(script), std::move(sink));
  bot->input_ = input;
  input->addSource(bot);
  return bot;
}

// Clearing input_ makes a second call do nothing, as it does for a bot that was never attached.
void ShopBot::detach() {
  if (input_) input_->removeSource(this);
  input_ = nullptr;
}

void ShopBot::poll(engine::Input& input, std::uint64_t /*frame*/, double time) {
  if (finished_) return;
  // A standard exception thrown in a step ends the script with a failure text instead of leaving
  // through the frame loop.
  try {
    step(input, time);
  } catch (const std::exception& e) {
    giveUp(std::string("the shop script stopped on an error: ") + e.what());
  }
}

void ShopBot::giveUp(std::string why) {
  engine::debug::error("shop script: " + why);
  failure_ = std::move(why);
  finished_ = true;
}

void ShopBot::step(engine::Input& input, double time) {
  if (next_ >= script_.size()) {
    finished_ = true;
    return;
  }
  const ShopAction& action = script_[next_];
  // A negative since_ marks an action not yet begun. Its clock starts at the first poll that sees
  // it, so waiting for the shop to open counts toward the limit too.
  if (since_ < 0.0) since_ = time;
  if (time - since_ > kActionSeconds) {
    giveUp(action.text + " came to nothing within " + std::to_string(static_cast<int>(kActionSeconds)) +
           " s of game time");
    return;
  }
  Shop* shop = Shop::instante;
  // This comes before the check for a missing shop because the exit's outcome is just that: the
  // shop being gone.
  if (awaiting_) {
    if (outcome(shop, action)) nextAction();
    return;
  }
  // Until the shop has set itself up there is nothing to tap.
  if (!shop || !shop->hasStarted()) return;
  switch (act(input, *shop, action, time)) {
    case Progress::Tapping:
      break;
    case Progress::Awaiting:
      awaiting_ = true;
      break;
    case Progress::Done:
      nextAction();
      break;
  }
}

// Forgetting the control matters when two actions in a row use the same one: two buys would
// otherwise share one pause, and the second would be timed from the first one's tap.
void ShopBot::nextAction() {
  ++next_;
  awaiting_ = false;
  since_ = -1.0;
  presser_.forget();
  // Set here as well as in step, so that the loop sees the end in the same frame as the last
  // report.
  if (next_ >= script_.size()) finished_ = true;
}

ShopBot::Progress ShopBot::act(engine::Input& input, Shop& shop, const ShopAction& action, double time) {
  const engine::SceneObject& root = shop.object();
  if (action.kind == Kind::Exit)
    return tapped(presser_.pressWhenDue(input, control(root, "ExitShop"), time, kReaction));
  if (action.kind == Kind::Reward) {
    // A control that is off takes no tap: no gift is due.
    engine::Button* reward = control(root, "SpawnDiamondImg");
    if (!reward || !reward->interactable) {
      report(action, "unavailable", -1);
      return Progress::Done;
    }
    return tapped(presser_.pressWhenDue(input, reward, time, kReaction));
  }
  // The action's panel first.
  const int panel = panelOf(action.kind);
  // The arrow's tap is not the action's own, so this returns Tapping whether or not it tapped;
  // later polls look at panelIndex again until the right panel shows.
  if (shop.panelIndex != panel) {
    presser_.pressWhenDue(input, control(root, panel == 0 ? "left" : "Right"), time, kReaction);
    return Progress::Tapping;
  }
  const std::vector<int>& owned = panel == 0 ? shop.SkateBoardIndex : shop.BagIndex;
  if (action.kind == Kind::BuySkateboard || action.kind == Kind::BuyBag) {
    // Taken afresh on each poll up to the tap, so the last value is the count just before the
    // pick; outcome compares against it.
    ownedBefore_ = owned.size();
    engine::Button* buy = control(root, panel == 0 ? "RandomSelect" : "RandomBagSelect");
    // A control that is off (a pick refused before in this visit) takes no
    // tap: the pick is refused.
    if (!buy || !buy->interactable) {
      report(action, "refused", -1);
      return Progress::Done;
    }
    return tapped(presser_.pressWhenDue(input, buy, time, kReaction));
  }
  const int count = static_cast<int>(owned.size());
  const char* items = panel == 0 ? "skateboards" : "bags";
  // With 2 items owned, asking for the 3rd gives up, and so does asking for the last one when none
  // is owned. Asking for 0, the default item, passes even with an empty list.
  if (action.owned > count || (action.owned < 0 && count == 0)) {
    giveUp(action.text + ": " + std::to_string(count) + " " + items + " owned");
    return Progress::Tapping;
  }
  // With owned {4, 1}, both 2 and -1 give nth 2 and so position 1, while 0 gives position 0. The
  // position is the argument the cell's control is looked up by.
  const int nth = action.owned < 0 ? count : action.owned;
  const int position = nth == 0 ? 0 : owned[static_cast<std::size_t>(nth - 1)];
  return tapped(presser_.pressWhenDue(input, control(root, panel == 0 ? "SelectSkateboard" : "SelectBag", position),
                                      time, kReaction));
}

// Called on each poll after the action's tap. False means either that the result is still to come
// or that the script was given up, which finished_ tells apart.
bool ShopBot::outcome(Shop* shop, const ShopAction& action) {
  if (action.kind == Kind::Exit) {
    if (shop) return false;
    report(action, "left", -1);
    return true;
  }
  if (!shop) {
    giveUp("the shop closed during " + action.text);
    return false;
  }
  const int panel = panelOf(action.kind);
  const std::vector<int>& owned = panel == 0 ? shop->SkateBoardIndex : shop->BagIndex;
  switch (action.kind) {
    case Kind::BuySkateboard:
    case Kind::BuyBag:
      // The list is read only once the pick has ended. A longer list means a purchase, and its
      // last entry is the new item; an unchanged one means a refusal.
      if (shop->picking(panel)) return false;
      if (owned.size() > ownedBefore_) {
        report(action, "bought", owned.back());
      } else {
        report(action, "refused", -1);
      }
      return true;
    case Kind::WearSkateboard:
    case Kind::WearBag: {
      // Nothing is waited for here: the position reported is the stored one, read back on the poll
      // after the tap, not the one the script asked for.
      const PlayerPrefsData& keys = engine::require(PlayerPrefsData::instante, "PlayerPrefsData.instante");
      report(action, "worn", PlayerPrefsData::readInt(panel == 0 ? keys._SkateboardIndex : keys._BagIndex, 0));
      return true;
    }
    case Kind::Reward:
      if (shop->paying()) return false;
      report(action, "paid", -1);
      return true;
    case Kind::Exit:
      break;
  }
  return true;
}

// Pairs the result with a snapshot of the store at this moment. Without a store the totals stay 0
// and the lists empty, and a list that cannot be decoded also counts as empty.
void ShopBot::report(const ShopAction& action, std::string result, int position) {
  ShopStep s;
  s.action = action.text;
  s.result = std::move(result);
  s.position = position;
  auto* store = runtime_.find<engine::store::KeyValueStore>();
  if (store) {
    namespace k = keys;
    s.totalDiamonds = store->getInt(k::TotalDiamond, 0);
    s.skateboards =
        PlayerPrefsData::decodeList(store->getString(k::ShopSkateBoard, "{\"list\":[]}")).value_or(std::vector<int>{});
    s.bags =
        PlayerPrefsData::decodeList(store->getString(k::ShopBagIndex, "{\"list\":[]}")).value_or(std::vector<int>{});
    s.skateboardWorn = store->getInt(k::SkateboardIndex, 0);
    s.bagWorn = store->getInt(k::BagIndex, 0);
  }
  steps_.push_back(s);
  // The sink gets a reference into steps_, which a later report may move; a sink that keeps the
  // step needs its own copy.
  if (sink_) sink_(steps_.back());
}

}  // namespace game
