/*
 * Builds the chest panel once, hidden, and hands its parts to the two objects that run it. The
 * panel and the next control go to the HUD manager, while the chests, keys, counter, prompt and
 * key reward go to a ChestPanel component on the holder. The chests must be the first children
 * added to the holder, because a chest's number is also its child index. The returned struct
 * points at the same objects and creates no copies.
 */
#include "game/scenes/chest_screen.h"

#include <string>

#include "engine/tween/ease.h"
#include "engine/ui/rect_transform.h"
#include "game/hud/chest_panel.h"
#include "game/hud/ui_manager.h"
#include "game/scenes/screen_parts.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec4;
using namespace screen;

constexpr int kChestColumns = 3;
constexpr int kChestRows = 3;
constexpr int kKeySlots = 3;
const Vec2 kChestSize(130.0f, 118.0f);
const Vec4 kWood{0.86f, 0.56f, 0.27f, 1.0f};

// A gold strip with the prize and a diamond, laid on an opened chest.
engine::ObjectPtr prizeLabelTemplate() {
  // The text and icon are parented to the strip, so the one returned pointer hands over the whole
  // label. On the 112 wide strip the text spans -48 to 16 and the icon 19 to 49, so they do not
  // touch.
  engine::ObjectPtr strip = SceneObject::create("ChestDiamond");
  engine::rectOf(*strip).set(Vec2(0.5f), Vec2(0.5f), Vec2(112.0f, 46.0f), Vec2(0.0f));
  image(*strip, engine::Sprite("panel"), kInk);
  engine::ObjectPtr text = SceneObject::create("Text");
  text->setParent(strip.get(), false);
  engine::rectOf(*text).set(Vec2(0.5f), Vec2(0.5f), Vec2(64.0f, 46.0f), Vec2(-16.0f, 0.0f));
  auto& t = text->addComponent<engine::Text>("0");
  t.fontSize = 32.0f;
  t.colour = kGold;
  t.bold = true;
  engine::ObjectPtr icon = SceneObject::create("Icon");
  icon->setParent(strip.get(), false);
  engine::rectOf(*icon).set(Vec2(0.5f), Vec2(0.5f), Vec2(30.0f), Vec2(34.0f, 0.0f));
  image(*icon, engine::Sprite("diamond"), kDiamondBlue);
  return strip;
}

}  // namespace

ChestScreen buildChestScreen(engine::Scene& scene, SceneObject& canvas, UIManager& ui) {
  ChestScreen out;
  SceneObject* card = nullptr;
  // The call fills in card, which is null until then, so the holder can only be made after it.
  SceneObject& panel = modal(scene, canvas, "ChestSelectPanel", card, Vec2(500.0f, 800.0f));
  out.panel = &panel;
  ui.ChestSelectPanel = panel;

  SceneObject& holder = stretched(scene, *card, "ChestPanel");
  ChestPanel& chests = holder.addComponent<ChestPanel>();
  out.chests = &chests;

  // The chests come first: chest k is the holder's child k.
  const engine::Sprite closed = tinted("chest", kWood);
  chests.SelectedChestImg = tinted("chest_open", kGold);
  for (int k = 0; k < kChestColumns * kChestRows; ++k) {
    // The -1 centres a grid of exactly three columns and must change with kChestColumns. Chest k =
    // 5 is in column 2, row 1, and lands at x = 150, y = -10.
    const float x = (static_cast<float>(k % kChestColumns) - 1.0f) * 150.0f;
    const float y = 120.0f - static_cast<float>(k / kChestColumns) * 130.0f;
    // Names count from 1 but the handler's argument counts from 0, so "Chest1" passes 0. The
    // handler is a string, so the compiler cannot catch a misspelling.
    out.chestControls.push_back(&button(scene, holder, "Chest" + std::to_string(k + 1), Vec2(0.5f), Vec2(x, y),
                                        kChestSize, closed, kWhite, chests, "RandomChestDiamon", k));
  }

  label(scene, node(scene, holder, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -55.0f), Vec2(460.0f, 60.0f)), "Text",
        "OPEN A CHEST", 44.0f, kGold);

  chests.ActiveKey = tinted("key", kGold);
  chests.PassiveKey = tinted("key", kDim);
  SceneObject& keys =
      node(scene, holder, "KeyPanel", Vec2(0.5f, 1.0f), Vec2(-110.0f, -120.0f), Vec2(46.0f * kKeySlots, 44.0f));
  // Offsets are -46, 0 and 46, which again centres exactly three.
  for (int i = 0; i < kKeySlots; ++i) {
    image(node(scene, keys, "Key" + std::to_string(i + 1), Vec2(0.5f),
               Vec2((static_cast<float>(i) - 1.0f) * 46.0f, 0.0f), Vec2(40.0f)),
          chests.ActiveKey, kWhite);
  }
  chests.KeyPanel = keys;

  const Counter counter = diamondCounter(scene, holder, "Counter", Vec2(0.5f, 1.0f), Vec2(110.0f, -120.0f), kInk);
  chests.DiamondMovePos = counter.icon;
  chests.DiamondCounttext = counter.count;

  SceneObject& prompt = node(scene, holder, "SelectAChest", Vec2(0.5f, 1.0f), Vec2(0.0f, -178.0f), Vec2(460.0f, 44.0f));
  label(scene, prompt, "Text", "CHOOSE A CHEST", 30.0f, kInk);
  chests.SelectAChest = prompt;

  engine::Button& moreKeys = button(scene, holder, "KeyRewardButton", Vec2(0.5f, 0.0f), Vec2(0.0f, 145.0f),
                                    Vec2(260.0f, 80.0f), engine::Sprite("panel"), kGold, chests, "AgainKeyBuy");
  label(scene, node(scene, moreKeys.object(), "Label", Vec2(0.5f), Vec2(-22.0f, 0.0f), Vec2(180.0f, 80.0f)), "Text",
        "+" + std::to_string(kKeySlots) + " KEYS", 36.0f, kInk);
  image(node(scene, moreKeys.object(), "Icon", Vec2(0.5f), Vec2(90.0f, 0.0f), Vec2(46.0f)), engine::Sprite("key"),
        kInk);
  // Starts inactive, like the next control below; nothing in this builder turns either on.
  moreKeys.object().setActive(false);
  chests.KeyRewardButton = moreKeys.object();
  out.moreKeys = &moreKeys;

  // Unlike the chest and key controls, this one calls the HUD manager, not the ChestPanel.
  engine::Button& next =
      textButton(scene, holder, "NextButton", Vec2(0.0f, -345.0f), "NEXT", kGo, ui, "ChestPanelNext");
  next.object().setActive(false);
  chests.NextButton = next.object();
  out.next = &next;

  chests.ChestDiamond = prizeLabelTemplate();
  chests._SpawnDiamond = diamondTemplate("Diamond");
  chests.ease = engine::tween::Ease::OutQuad;
  return out;
}

}  // namespace game
