#pragma once
// Layout data of UI objects.
//
// UI objects are ordinary scene objects under a Canvas. The canvas object
// sits at the centre of the screen and is scaled from its reference
// resolution to the screen (canvas.h), so the world position of a UI object
// is its point on the screen in pixels, y measured from the bottom edge. That
// is what moving a UI object to "the position of" another one, or to a
// camera's screen point, relies on.
//
// The object's local position is the only stored place: it is the pivot's
// position in the parent's local space, whose origin is the parent's pivot.
// The anchored position is derived from it: the offset of the pivot from the
// parent's anchor point, the point of the parent's rectangle picked by
// anchorMin/anchorMax (mixed by the pivot when they differ). When a parent's
// rectangle changes size, its children keep their anchored positions.
//
// A parent without a RectTransform (and without a Canvas) counts as an empty
// rectangle at its origin.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class SceneObject;

struct Rect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  Vec2 size() const { return max - min; }
  Vec2 centre() const { return (min + max) * 0.5f; }
  // Edges included.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect& o) const { return min == o.min && max == o.max; }
};

class RectTransform : public Cloneable<RectTransform, Component> {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform&) = default;

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  // Size the rectangle adds to the span between its anchors (the whole size
  // when both anchors are one point).
  Vec2 sizeDelta() const { return sizeDelta_; }

  // Anchor changes keep the anchored position (the object follows the new
  // anchor). Values are kept within 0..1 and min <= max.
  void setAnchors(Vec2 min, Vec2 max);
  void setAnchor(Vec2 point) { setAnchors(point, point); }
  // Keeps the anchored position: the rectangle moves around its pivot.
  void setPivot(Vec2 pivot);

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 position);

  // The rectangle's size in its own local units.
  Vec2 size() const;
  // Children keep their anchored positions; stretched children resize.
  void setSize(Vec2 size);
  void setSizeDelta(Vec2 delta);

  // The rectangle in the object's local space (the pivot at the origin).
  Rect rect() const;
  // Axis-aligned bounds of the rectangle's corners in world space, which is
  // screen pixels under a canvas.
  Rect screenRect() const;
  // Whether a screen point falls inside the rectangle (through the inverse
  // world transform, so rotated and scaled rectangles are exact). A
  // rectangle scaled to nothing contains no point.
  bool containsScreenPoint(Vec2 screen) const;

  // Sets anchors, pivot, size and anchored position in one go.
  void set(Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 anchoredPosition);

  // The rectangle a UI object lays its children out in: its RectTransform's,
  // its Canvas's, or an empty one at its origin.
  static Rect layoutRect(const SceneObject& object);
  // Re-places the children of `parent` after its layout rectangle changed
  // from `before`, keeping their anchored positions.
  static void relayoutChildren(SceneObject& parent, const Rect& before);

 private:
  Rect parentRect() const;
  Vec2 referencePoint(const Rect& parent) const;
  Vec2 sizeIn(const Rect& parent) const;
  Rect rectIn(const Rect& parent) const;

  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 pivot_{0.5f};
  Vec2 sizeDelta_{100.0f};
};

// The object's RectTransform, added if it has none.
RectTransform& rectOf(SceneObject& object);

}  // namespace engine
