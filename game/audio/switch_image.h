#pragma once
// How a settings switch shows its state: the sprite on the image of the
// switch's button object. Kept in one place so the sound manager does not
// depend on which image component draws the button.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

// A picture by name, as the scene names it.
struct SwitchSprite {
  std::string name;

  SwitchSprite() = default;
  explicit SwitchSprite(std::string spriteName) : name(std::move(spriteName)) {}
  bool operator==(const SwitchSprite& o) const { return name == o.name; }
};

// The image of a switch button: what it shows now.
class SwitchImage : public engine::Cloneable<SwitchImage, engine::Component> {
 public:
  SwitchImage() = default;
  SwitchImage(const SwitchImage&) = default;
  SwitchSprite sprite;
};

// Puts `sprite` on the image of `button`. A missing button, or one without an
// image, throws MissingReference naming `what`.
void showSprite(const engine::Ref<engine::SceneObject>& button, const SwitchSprite& sprite, std::string_view what);
// The sprite the button's image shows; MissingReference as above.
const SwitchSprite& shownSprite(const engine::Ref<engine::SceneObject>& button, std::string_view what);

}  // namespace game
