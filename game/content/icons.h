#pragma once
// The game's own UI sprites, painted from the engine's shape functions and
// registered with it by name: "diamond", "key", "chest", "chest_open",
// "lock", "locked_cell", "skateboard", "bag", "gift", "sound_on", "sound_off", "music_on",
// "music_off", "vibration_on", "vibration_off", "pause", "hand" (a pointing
// hand, for the start screen's hint).
#include <string>
#include <vector>

namespace game::content {

// Registers every icon (again, if they are there already); the HUD's builder
// calls it before it makes the images that show them.
void registerIcons();
const std::vector<std::string>& iconNames();

}  // namespace game::content
