#pragma once
// The scene "First", where the game starts and where leaving the shop leads:
// the loading screen. The worn skateboard and bag stand in the showroom while
// the loading bar fills, and the LoadScreen switches to "School".
#include "engine/core/scene.h"

namespace game {

void buildFirst(engine::Scene& scene);

}  // namespace game
