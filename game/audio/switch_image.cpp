/*
 * Finds the image component on a switch's button object and writes or returns its sprite; both
 * operations share one lookup, so they fail alike.
 */
#include "game/audio/switch_image.h"

#include <string>

namespace game {

namespace {
SwitchImage& imageOf(const engine::Ref<engine::SceneObject>& button, std::string_view what) {
  engine::SceneObject& object = engine::require(button.get(), what);
  return engine::require(object.getComponent<SwitchImage>(), std::string(what) + " image on " + object.path());
}
}  // namespace

void showSprite(const engine::Ref<engine::SceneObject>& button, const SwitchSprite& sprite, std::string_view what) {
  imageOf(button, what).sprite = sprite;
}

// The reference points into the live component, so a later showSprite on the same button changes
// it.
const SwitchSprite& shownSprite(const engine::Ref<engine::SceneObject>& button, std::string_view what) {
  return imageOf(button, what).sprite;
}

}  // namespace game
