/*
 * Fits a reference-sized UI to the screen by placing and scaling the canvas object. Each setter
 * takes the old rectangle, changes one input and hands the old rectangle to apply(), which updates
 * the transform and re-places the children.
 */
#include "engine/ui/canvas.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// The minimum of 1 keeps the divisions and logarithms in scaleFactor() finite; NaN fails it too.
bool usableSize(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y) && v.x >= 1.0f && v.y >= 1.0f; }

}  // namespace

Canvas::Canvas(Vec2 referenceResolution) {
  if (!usableSize(referenceResolution)) {
    debug::warning("Canvas: unusable reference resolution, 540 x 960 used");
    referenceResolution = Vec2(540.0f, 960.0f);
  }
  reference_ = referenceResolution;
  screen_ = referenceResolution;
}

void Canvas::setReferenceResolution(Vec2 pixels) {
  if (!usableSize(pixels)) {
    debug::warning("Canvas: unusable reference resolution ignored");
    return;
  }
  // Must be read before the change: the children's anchored positions are worked out from the old
  // rectangle.
  const Rect before = rect();
  reference_ = pixels;
  apply(before);
}

void Canvas::setMatchWidthOrHeight(float match) {
  const Rect before = rect();
  match_ = std::isfinite(match) ? clamp01(match) : 0.5f;
  apply(before);
}

void Canvas::setScreenSize(Vec2 pixels) {
  if (!usableSize(pixels)) {
    debug::warning("Canvas: unusable screen size ignored");
    return;
  }
  const Rect before = rect();
  screen_ = pixels;
  apply(before);
}

// With reference 540 x 960, screen 1080 x 960 and match 0.5, the logs are 1 and 0, their mix 0.5,
// and the scale about 1.41.
float Canvas::scaleFactor() const {
  const float w = std::log2(screen_.x / reference_.x);
  const float h = std::log2(screen_.y / reference_.y);
  return std::exp2(lerp(w, h, match_));
}

Rect Canvas::rect() const {
  const Vec2 size = screen_ / scaleFactor();
  return Rect{-size * 0.5f, size * 0.5f};
}

void Canvas::apply(const Rect& before) {
  SceneObject& o = object();
  const float s = scaleFactor();
  o.setLocalRotation(identityRotation());
  o.setLocalScale(Vec3(s, s, 1.0f));
  o.setLocalPosition(Vec3(screen_ * 0.5f, 0.0f));
  RectTransform::relayoutChildren(o, before);
}

void Canvas::onEnable() {
  Runtime* rt = object().runtime();
  UiSystem* ui = rt ? rt->find<UiSystem>() : nullptr;
  if (ui) {
    setScreenSize(ui->screenSize());
  } else {
    // Nothing has changed, so children stay put and only the canvas object's transform is set.
    const Rect before = rect();
    apply(before);
  }
}

}  // namespace engine
