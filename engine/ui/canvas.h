#pragma once
// A screen-space canvas: the root of a UI hierarchy, laid out in pixels of a
// reference resolution and scaled to the actual screen.
//
// The canvas keeps its object at the centre of the screen, unrotated, scaled
// by scaleFactor(), so a child's world position is its screen point in pixels
// (y from the bottom) and the canvas rectangle, centred on that point,
// covers the screen in reference pixels. Put a canvas on a root object.
//
// The scale follows the screen's width, its height, or a mix of both
// (matchWidthOrHeight 0 = width, 1 = height, mixed on a log scale so that
// halving one side and doubling the other keep the scale).
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas : public Cloneable<Canvas, Component> {
 public:
  explicit Canvas(Vec2 referenceResolution = Vec2(540.0f, 960.0f));
  Canvas(const Canvas&) = default;

  Vec2 referenceResolution() const { return reference_; }
  void setReferenceResolution(Vec2 pixels);
  float matchWidthOrHeight() const { return match_; }
  void setMatchWidthOrHeight(float match);
  // Among several canvases a higher order draws and receives presses on top.
  int sortingOrder = 0;

  // Lays the canvas out for a screen of this size in pixels; children keep
  // their anchored positions. Until the first call the screen is the
  // reference resolution. The UiSystem calls it for every live canvas.
  void setScreenSize(Vec2 pixels);
  Vec2 screenSize() const { return screen_; }
  float scaleFactor() const;
  // The canvas rectangle in its own units (reference pixels), centred on the
  // object's origin.
  Rect rect() const;

  // Takes the UiSystem's screen size when there is one.
  void onEnable() override;

 private:
  void apply(const Rect& before);

  Vec2 reference_;
  float match_ = 0.5f;
  Vec2 screen_;
};

}  // namespace engine
