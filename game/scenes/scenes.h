#pragma once
// The game's scenes, registered by name with a runtime. This is the one entry
// point the executable uses to learn what it can load.
#include "engine/core/runtime.h"

namespace game {

// The scene the game opens first.
inline constexpr const char* kFirstScene = "First";

void registerScenes(engine::Runtime& runtime);

}  // namespace game
