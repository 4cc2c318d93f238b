/*
 * Swings its object sideways along a sine, around the x it had on its first frame, until a press
 * hides it.
 */
#include "game/hud/drag_hint.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace game {

void DragHint::onFirstFrame() { home_ = engine::rectOf(object()).anchoredPosition().x; }

void DragHint::onFrame() {
  // The finger is down: it has found out how to steer.
  const engine::Input* input = runtime().find<engine::Input>();
  if (input && input->primaryPressedThisFrame()) {
    object().setActive(false);
    return;
  }
  // Also keeps a zero divisor out of fmod and the division below.
  if (period <= 0.0f) return;
  clock_ = std::fmod(clock_ + runtime().deltaTime(), period);
  const float turn = clock_ / period;
  engine::RectTransform& rect = engine::rectOf(object());
  // With the defaults, 0.4 s gives turn 0.25 and x = home_ + 110.
  const engine::Vec2 at = rect.anchoredPosition();
  rect.setAnchoredPosition(engine::Vec2(home_ + reach * engine::portable::sin(6.2831853f * turn), at.y));
}

}  // namespace game
