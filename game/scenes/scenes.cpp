#include "game/scenes/scenes.h"

#include "engine/core/scene.h"

namespace game {

namespace {

void buildSchool(engine::Scene& scene) { scene.createObject("School"); }

}  // namespace

void registerScenes(engine::Runtime& runtime) { runtime.registerScene("School", buildSchool); }

}  // namespace game
