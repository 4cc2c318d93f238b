#pragma once
// The chest panel of the School HUD: a dimmed panel over the whole canvas
// with a card that holds the chests (a grid of nine), the key row, the
// panel's diamond counter, the prompt, the key reward control and the next
// control, wired to a ChestPanel and to the HUD manager's "ChestPanelNext".
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace game {

class ChestPanel;
class UIManager;

struct ChestScreen {
  engine::SceneObject* panel = nullptr;  // the HUD manager's ChestSelectPanel, hidden
  ChestPanel* chests = nullptr;
  std::vector<engine::Button*> chestControls;  // chest k's control, in order
  engine::Button* next = nullptr;
  engine::Button* moreKeys = nullptr;  // the key reward control
};

// Adds the panel last under `canvas`, so that it covers the HUD.
ChestScreen buildChestScreen(engine::Scene& scene, engine::SceneObject& canvas, UIManager& ui);

}  // namespace game
