/*
 * Lowers the image's alpha linearly from 1 to 0 over the set seconds, then switches its object
 * off.
 */
#include "game/hud/screen_fade.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

namespace game {

void ScreenFade::onFrame() {
  shown_ += runtime().deltaTime();
  // With 0.4 s, 0.1 s shown leaves 0.75.
  const float left = seconds > 0.0f ? std::clamp(1.0f - shown_ / seconds, 0.0f, 1.0f) : 0.0f;
  if (auto* image = object().getComponent<engine::UiImage>()) image->colour.a = left;
  if (left <= 0.0f) object().setActive(false);
}

}  // namespace game
