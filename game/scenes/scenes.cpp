/*
 * Ties each scene name to the function that builds it; "First" must stay equal to kFirstScene in
 * the header.
 */
#include "game/scenes/scenes.h"

#include "engine/core/scene.h"
#include "game/scenes/first.h"
#include "game/scenes/school.h"
#include "game/scenes/shop.h"

namespace game {

void registerScenes(engine::Runtime& runtime) {
  runtime.registerScene("First", buildFirst);
  runtime.registerScene("School", buildSchool);
  runtime.registerScene("Shop", buildShop);
}

}  // namespace game
