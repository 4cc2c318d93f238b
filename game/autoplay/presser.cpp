/*
 * Turns a caller's wish for a control, repeated from frame to frame, into pointer events.
 * pressWhenDue keeps the timing for one control at a time, and tap chooses the point and queues
 * the down and the up together. Nothing here waits: the clock is the time the caller passes in.
 */
#include "game/autoplay/presser.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace game {

namespace {
constexpr double kRetap = 1.0;
}  // namespace

void Presser::forget() {
  control_.reset();
  lastTap_ = -1.0;
}

bool Presser::pressWhenDue(engine::Input& input, engine::Button* control, double time, double delay) {
  if (!control) return false;
  if (control_.get() != control) {
    control_.reset(control);
    since_ = time;
    lastTap_ = -1.0;
  }
  // A control first asked for at 10.0 with a delay of 0.4 is tapped at about 10.4 and again at
  // about 11.4.
  if (time - since_ < delay) return false;
  if (lastTap_ >= 0.0 && time - lastTap_ < kRetap) return false;
  lastTap_ = time;
  tap(input, *control);
  return true;
}

void Presser::tap(engine::Input& input, engine::Button& control) {
  const auto* rect = control.object().getComponent<engine::RectTransform>();
  if (!rect) {
    engine::debug::warning("autoplay: the control " + control.object().path() + " has no rectangle to tap");
    return;
  }
  const engine::Rect r = rect->screenRect();
  engine::Vec2 point = r.centre();
  // A player whose tap on the middle lands on something else aims elsewhere
  // on the control.
  if (const auto* ui = runtime_.find<engine::UiSystem>(); ui && ui->buttonAt(point) != &control) {
    constexpr int kGrid = 5;
    // Tries the cell centres at 0.1, 0.3 ... 0.9 of each side; when none hits, the middle stays
    // the point.
    for (int i = 0; i < kGrid * kGrid; ++i) {
      const engine::Vec2 t((static_cast<float>(i % kGrid) + 0.5f) / kGrid,
                           (static_cast<float>(i / kGrid) + 0.5f) / kGrid);
      const engine::Vec2 p = r.min + (r.max - r.min) * t;
      if (ui->buttonAt(p) == &control) {
        point = p;
        break;
      }
    }
  }
  input.pointerDown(pointer_, point);
  input.pointerUp(pointer_, point);
}

}  // namespace game
