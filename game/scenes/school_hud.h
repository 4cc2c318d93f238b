#pragma once
// The HUD of the gameplay scene "School": one 540 x 960 portrait canvas with
// the start panel, the letter panel, the energy and distance bars, the diamond
// counter, the key row, the level labels, the level-complete, level-failed and
// chest panels, the sound manager's settings panel and the pause control and
// panel, wired to a UIManager;
// and the scene's round reporter (FacebookTest).
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace game {

class Audio;
class ChestPanel;
class UIManager;

// What the rest of the scene (and the autoplay) needs to reach.
struct SchoolHud {
  UIManager* manager = nullptr;
  engine::SceneObject* canvas = nullptr;
  engine::Slider* energyBar = nullptr;  // give it to the rider as SkateBoard::EnergyBar
  engine::Slider* distanceBar = nullptr;
  engine::Button* start = nullptr;     // the full-screen start press area
  engine::Button* shop = nullptr;      // on the start panel
  engine::Button* settings = nullptr;  // on the start panel
  engine::Button* next = nullptr;      // level complete: next level (shown 2 s after)
  engine::Button* restart = nullptr;   // level failed
  ChestPanel* chestPanel = nullptr;
  std::vector<engine::Button*> chests;  // chest k's control, in order
  engine::Button* moreKeys = nullptr;   // the chest panel's key reward control
  engine::Button* chestNext = nullptr;
  engine::SceneObject* soundPanel = nullptr;  // null without a sound manager
  engine::SceneObject* switches = nullptr;    // its row of switches; null without a sound manager
  engine::Button* pause = nullptr;            // top left, shown while riding
  engine::SceneObject* pausePanel = nullptr;
  engine::Button* resume = nullptr;        // on the pause panel
  engine::Button* pauseRestart = nullptr;  // on the pause panel
};

// Call from the scene builder. With `audio` (the sound manager on its own
// object in the same scene) its settings panel, switch buttons and switch
// sprites are built and set on it.
SchoolHud buildSchoolHud(engine::Scene& scene, Audio* audio = nullptr);

}  // namespace game
