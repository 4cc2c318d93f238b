/*
 * Builds the shop's scene: a 3D showroom with two model holders, a canvas over it, and the Shop
 * behaviour with its references filled in. buildShopScreen makes the preferences object and the
 * models, then the Shop and its sprites, then the panels, which read those sprites and hand their
 * grids, price labels and buy controls to the Shop. Controls reach the Shop by operation name, so
 * the strings here must match those its constructor binds. Creation order matters as well, because
 * the Shop finds panels and cells by child index.
 */
#include "game/scenes/shop.h"

#include <string>

#include "engine/audio/source.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/sounds.h"
#include "game/content/icons.h"
#include "game/content/materials.h"
#include "game/content/models.h"
#include "game/progress/player_prefs_data.h"
#include "game/scenes/screen_parts.h"
#include "game/scenes/showroom.h"
#include "game/shop/shop.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using namespace screen;

constexpr int kCells = 8;  // the default item, five for sale, two to come
constexpr int kColumns = 4;
// Cells 104 wide, set 116 apart, leave a gap of 12.
const Vec2 kCellSize(104.0f);
const Vec4 kLocked{0.55f, 0.57f, 0.62f, 1.0f};

// What differs between the two panels. `select` and `buy` are operation names of the Shop, and
// `colour` gives the tint of the icon at a position.
struct PanelParts {
  const char* name;
  const char* title;
  const char* grid;
  const char* icon;
  const char* select;
  const char* buy;
  engine::Vec4 (*colour)(int position);
};

Vec4 deckColour(int position) { return content::materials::deck(position).colour; }
Vec4 bagColour(int position) { return content::materials::bag(position).colour; }

// The row number is also the panel number the Shop uses: 0 skateboards, 1 bags.
const PanelParts kPanels[2] = {
    {"SkateboardPanel", "SKATEBOARDS", "Skateboard", "skateboard", "SelectSkateboard", "RandomSelect", deckColour},
    {"BagPanel", "BAGS", "Bag", "bag", "SelectBag", "RandomBagSelect", bagColour},
};

// A panel: its title, the grid of cells and the buy control with its price.
SceneObject& panel(engine::Scene& scene, SceneObject& holder, Shop& shop, const PanelParts& parts, ShopScreen& out,
                   int index, engine::Ref<engine::Text>& price) {
  SceneObject& p = stretched(scene, holder, parts.name);
  label(scene, node(scene, p, "Title", Vec2(0.5f, 0.0f), Vec2(0.0f, 545.0f), Vec2(400.0f, 50.0f)), "Text", parts.title,
        38.0f, kWhite);

  // The grid may hold nothing but the cells, in order of position: the Shop looks them up by child
  // index and derives the range of items for sale from the child count.
  SceneObject& grid = node(scene, p, parts.grid, Vec2(0.5f, 0.0f), Vec2(0.0f, 385.0f), Vec2(470.0f, 232.0f));
  for (int position = 0; position < kCells; ++position) {
    // The columns are centred on the grid at x -174, -58, 58 and 174. Position 6, for example, is
    // column 2 of the second row, at (58, -58).
    const Vec2 at((static_cast<float>(position % kColumns) - 1.5f) * 116.0f, position < kColumns ? 58.0f : -58.0f);
    if (position >= kCells - 2) {
      // Not items: places for what the shop will sell later.
      SceneObject& soon = node(scene, grid, "Soon" + std::to_string(position), Vec2(0.5f), at, kCellSize);
      image(soon, engine::Sprite("panel"), Vec4(kLocked.r, kLocked.g, kLocked.b, 0.45f));
      label(scene, soon, "Text", "SOON", 22.0f, kInk);
      continue;
    }
    // The position travels as the argument of the select operation. Position 0 starts with the
    // owned look; the Shop's set-up repaints owned and worn cells on the first frame.
    engine::Button& cell =
        button(scene, grid, "Cell" + std::to_string(position), Vec2(0.5f), at, kCellSize,
               position == 0 ? shop.GreenSelectedSprite : shop.PassiveSprite, kWhite, shop, parts.select, position);
    SceneObject& item = node(scene, cell.object(), "Item", Vec2(0.5f), Vec2(0.0f), Vec2(84.0f));
    image(item, engine::Sprite(parts.icon), parts.colour(position));
    // The Shop shows a cell's child 0 once its item is owned, so the icon must stay the first
    // child.
    item.setActive(position == 0);
    // The SOON places skip this line, so the list ends up with six entries, positions 0 to 5.
    out.cells[index].push_back(&cell);
  }

  engine::Button& buy = button(scene, p, "BuyButton", Vec2(0.5f, 0.0f), Vec2(0.0f, 205.0f), Vec2(300.0f, 86.0f),
                               engine::Sprite("panel"), kGo, shop, parts.buy);
  label(scene, node(scene, buy.object(), "Buy", Vec2(0.5f), Vec2(-80.0f, 0.0f), Vec2(110.0f, 86.0f)), "Text", "BUY",
        36.0f, kWhite);
  image(node(scene, buy.object(), "Icon", Vec2(0.5f), Vec2(0.0f, 0.0f), Vec2(40.0f)), engine::Sprite("diamond"),
        kDiamondBlue);
  // The 1000 is a first text; the Shop writes DiamondBuyValue over it on the first frame.
  engine::Text& cost =
      label(scene, node(scene, buy.object(), "Price", Vec2(0.5f), Vec2(78.0f, 0.0f), Vec2(110.0f, 86.0f)), "Text",
            "1000", 34.0f, kWhite);
  price = cost;
  // Appended rather than indexed, so panel 0 must be built before panel 1 for the list to match
  // the panel numbers.
  shop.BuyButtons.emplace_back(buy);
  out.buy[index] = &buy;
  (index == 0 ? shop.Skateboard : shop.Bag) = grid;
  return p;
}

// The operation names differ in case, "Right" but "left", exactly as the Shop binds them.
engine::Button& arrow(engine::Scene& scene, SceneObject& parent, Shop& shop, bool toTheRight) {
  engine::Button& b = button(scene, parent, toTheRight ? "Right" : "Left", Vec2(toTheRight ? 1.0f : 0.0f, 0.0f),
                             Vec2(toTheRight ? -48.0f : 48.0f, 690.0f), Vec2(76.0f), engine::Sprite("circle"),
                             Vec4(0.0f, 0.0f, 0.0f, 0.35f), shop, toTheRight ? "Right" : "left");
  SceneObject& icon = node(scene, b.object(), "Icon", Vec2(0.5f), Vec2(0.0f), Vec2(46.0f));
  image(icon, engine::Sprite("arrow"), kWhite);
  if (!toTheRight) icon.setEulerAngles({0.0f, 0.0f, 180.0f});
  return b;
}

}  // namespace

ShopScreen buildShopScreen(engine::Scene& scene) {
  content::registerIcons();
  ShopScreen out;
  scene.createObject("PlayerPrefsData").addComponent<PlayerPrefsData>();
  // Looking 29 degrees down from a height of 2, the camera sees the pedestal, about 21 degrees
  // below the horizontal, roughly 8 degrees above the middle of the view, clear of the cells in
  // the lower half.
  buildShowroom(scene, {{0.0f, 2.0f, 5.0f}, 29.0f, 40.0f, {0.42f, 0.36f, 0.7f, 1.0f}, 0.62f});

  SceneObject& boards = scene.add(content::makeModelHolder("SkateboardModel", content::makeSkateboardModel));
  boards.setPosition({0.0f, 0.08f, 0.0f});
  boards.setLocalScale(Vec3(1.2f));
  SceneObject& bags = scene.add(content::makeModelHolder("BagModel", content::makeBagModel));
  bags.setPosition({0.0f, 0.42f, 0.0f});
  bags.setLocalScale(Vec3(1.2f));
  // Hidden, like the bag panel below, because the Shop's panelIndex starts at 0.
  bags.setActive(false);

  SceneObject& canvas = screen::canvas(scene);
  SceneObject& holder = stretched(scene, canvas, "Shop");
  // The Shop looks for its audio source on its own object, so both sit on the holder.
  holder.addComponent<engine::AudioSource>();
  Shop& shop = holder.addComponent<Shop>();
  out.shop = &shop;
  // The sprites have to be set before panel() runs, which copies two of them into the cells.
  shop.SelectedSprite = tinted("panel", kGold);
  shop.GreenSelectedSprite = tinted("panel", Vec4(0.45f, 0.85f, 0.5f, 1.0f));
  shop.PassiveSprite = tinted("locked_cell", kLocked);
  shop.SkateboardModel = boards;
  shop.BagModel = bags;
  shop.sounds = makeShopClips();

  // The panels come first: child 0 the skateboards, child 1 the bags.
  panel(scene, holder, shop, kPanels[0], out, 0, shop.SkateboardBuyButtonDiamondCountText);
  panel(scene, holder, shop, kPanels[1], out, 1, shop.BagBuyButtonDiamondCountText).setActive(false);

  label(scene, node(scene, holder, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -62.0f), Vec2(260.0f, 70.0f)), "Text", "SHOP",
        52.0f, kWhite);
  out.exit = &button(scene, holder, "ExitButton", Vec2(0.0f, 1.0f), Vec2(62.0f, -62.0f), Vec2(84.0f),
                     engine::Sprite("circle"), kCard, shop, "ExitShop");
  SceneObject& back = node(scene, out.exit->object(), "Icon", Vec2(0.5f), Vec2(0.0f), Vec2(48.0f));
  image(back, engine::Sprite("arrow"), kInk);
  back.setEulerAngles({0.0f, 0.0f, 180.0f});

  const Counter counter = diamondCounter(scene, holder, "Counter", Vec2(1.0f, 1.0f), Vec2(-95.0f, -62.0f));
  shop.TotalDiamondCount = counter.count;
  // Besides being the target of the flying diamonds, the icon pulses to 1.1 and back to 1 as they
  // land.
  shop.diamondMovePos = counter.icon;

  out.left = &arrow(scene, holder, shop, false);
  out.right = &arrow(scene, holder, shop, true);

  engine::Button& reward = button(scene, holder, "RewardButton", Vec2(0.5f, 0.0f), Vec2(0.0f, 82.0f),
                                  Vec2(340.0f, 78.0f), engine::Sprite("panel"), kGold, shop, "SpawnDiamondImg");
  image(node(scene, reward.object(), "Icon", Vec2(0.0f, 0.5f), Vec2(44.0f, 0.0f), Vec2(48.0f)), engine::Sprite("gift"),
        kInk);
  // The Shop rewrites this caption on the first frame, with the level of the next gift when none
  // is due.
  engine::Text& caption =
      label(scene, node(scene, reward.object(), "Caption", Vec2(0.5f), Vec2(26.0f, 0.0f), Vec2(270.0f, 78.0f)), "Text",
            "FREE 500", 26.0f, kInk);
  shop.RewardButton = reward;
  shop.RewardText = caption;
  out.reward = &reward;
  shop.SpawnDiamondPos = reward.object();
  shop.SpawnDiamond = diamondTemplate("SpawnDiamond");
  return out;
}

// The pointers buildShopScreen returns are dropped; the scene works without them.
void buildShop(engine::Scene& scene) { buildShopScreen(scene); }

}  // namespace game
