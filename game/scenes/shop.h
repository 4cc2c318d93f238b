#pragma once
// The scene "Shop": the skateboard and bag panels of the Shop behaviour over
// a showroom where the worn item's model turns, with the diamond counter, the
// arrows between the panels, the buy controls with their price, the reward
// control and the exit, which loads "First".
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace game {

class Shop;

// What the tests and the bot reach; cells[panel][position].
struct ShopScreen {
  Shop* shop = nullptr;
  std::vector<engine::Button*> cells[2];
  engine::Button* buy[2] = {nullptr, nullptr};
  engine::Button* right = nullptr;
  engine::Button* left = nullptr;
  engine::Button* reward = nullptr;
  engine::Button* exit = nullptr;
};

ShopScreen buildShopScreen(engine::Scene& scene);
// The scene builder.
void buildShop(engine::Scene& scene);

}  // namespace game
