/*
 * Computes UI rectangles from anchors, pivot and size delta, and converts between anchored and
 * local positions. Only the local position is stored, so setters that alter the anchors or pivot
 * read the anchored position first and write it back afterwards. When a rectangle changes,
 * relayoutChildren() carries the change down the hierarchy, using the old rectangle to recover
 * each child's offset.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

Vec2 clamp01(Vec2 v) { return Vec2(engine::clamp01(v.x), engine::clamp01(v.y)); }

Vec2 finiteOr(Vec2 v, Vec2 fallback) { return std::isfinite(v.x) && std::isfinite(v.y) ? v : fallback; }

}  // namespace

Rect RectTransform::layoutRect(const SceneObject& object) {
  // The canvas comes first, so an object with both components lays its children out in the canvas
  // rectangle.
  if (auto* canvas = object.getComponent<Canvas>()) return canvas->rect();
  if (auto* rt = object.getComponent<RectTransform>()) return rt->rect();
  return Rect{};
}

// Call it after the parent has its new rectangle. If the parent grows from -50..50 to -100..100, a
// child anchored at 1 with local x 40 has offset -10 and moves to 90.
void RectTransform::relayoutChildren(SceneObject& parent, const Rect& before) {
  for (auto& child : parent.children()) {
    auto* rt = child->getComponent<RectTransform>();
    if (!rt) continue;
    const Rect childBefore = rt->rectIn(before);
    const Vec2 anchored = Vec2(child->localPosition()) - rt->referencePoint(before);
    const Vec2 reference = rt->referencePoint(layoutRect(parent));
    child->setLocalPosition(Vec3(reference + anchored, child->localPosition().z));
    // A child of unchanged size carries its own children along through the transform, so the
    // descent stops there.
    if (!(rt->rect() == childBefore)) relayoutChildren(*child, childBefore);
  }
}

Rect RectTransform::parentRect() const {
  SceneObject* parent = object().parent();
  return parent ? layoutRect(*parent) : Rect{};
}

// With anchors 0 and 1, pivot 0.25 and a parent spanning -50..50, the anchor is 0.25 and the point
// -25.
Vec2 RectTransform::referencePoint(const Rect& parent) const {
  const Vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parent.min + parent.size() * anchor;
}

// Anchors 0 and 1 in a parent 100 wide with a delta of -20 give 80.
Vec2 RectTransform::sizeIn(const Rect& parent) const { return (anchorMax_ - anchorMin_) * parent.size() + sizeDelta_; }

Vec2 RectTransform::anchoredPosition() const { return Vec2(object().localPosition()) - referencePoint(parentRect()); }

void RectTransform::setAnchoredPosition(Vec2 position) {
  // One non-finite component rejects the whole vector, and the object stays where it is.
  position = finiteOr(position, anchoredPosition());
  const Vec2 local = referencePoint(parentRect()) + position;
  object().setLocalPosition(Vec3(local, object().localPosition().z));
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  min = clamp01(finiteOr(min, anchorMin_));
  max = clamp01(finiteOr(max, anchorMax_));
  // Raises max to min where they cross: 0.8 and 0.3 become 0.8 and 0.8.
  max = glm::max(min, max);
  // Both values depend on the anchors, so they are read before the anchors change.
  const Vec2 anchored = anchoredPosition();
  const Rect before = rect();
  anchorMin_ = min;
  anchorMax_ = max;
  setAnchoredPosition(anchored);
  if (!(rect() == before)) relayoutChildren(object(), before);
}

void RectTransform::setPivot(Vec2 pivot) {
  const Vec2 anchored = anchoredPosition();
  const Rect before = rect();
  pivot_ = finiteOr(pivot, pivot_);
  setAnchoredPosition(anchored);
  // A new pivot moves the local origin even at equal size: a width of 100 goes from -50..50 to
  // 0..100 when the pivot goes from 0.5 to 0.
  relayoutChildren(object(), before);
}

Vec2 RectTransform::size() const { return sizeIn(parentRect()); }

void RectTransform::setSize(Vec2 size) {
  // Solves sizeIn() for the delta, so stretched anchors still give the requested size.
  setSizeDelta(finiteOr(size, this->size()) - (anchorMax_ - anchorMin_) * parentRect().size());
}

void RectTransform::setSizeDelta(Vec2 delta) {
  const Rect before = rect();
  sizeDelta_ = finiteOr(delta, sizeDelta_);
  if (!(rect() == before)) relayoutChildren(object(), before);
}

Rect RectTransform::rect() const { return rectIn(parentRect()); }

Rect RectTransform::rectIn(const Rect& parent) const {
  const Vec2 s = sizeIn(parent);
  // Size 100 with pivot 0.25 spans -25..75, which keeps the pivot at 0.
  const Vec2 min = -pivot_ * s;
  return Rect{min, min + s};
}

Rect RectTransform::screenRect() const {
  const Rect r = rect();
  const Mat4 world = object().worldMatrix();
  // Starts inside out, so the first corner sets both bounds.
  Rect out{Vec2(INFINITY), Vec2(-INFINITY)};
  for (Vec2 corner : {r.min, Vec2(r.max.x, r.min.y), r.max, Vec2(r.min.x, r.max.y)}) {
    const Vec2 p = Vec2(world * Vec4(corner, 0.0f, 1.0f));
    out.min = glm::min(out.min, p);
    out.max = glm::max(out.max, p);
  }
  return out;
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
  const Mat4 world = object().worldMatrix();
  // Only the x-y part matters for a flat rectangle seen straight on.
  const glm::mat2 m{Vec2(world[0]), Vec2(world[1])};
  const float det = glm::determinant(m);
  // A flattened rectangle has no inverse; the negated test also catches a NaN determinant.
  if (!(std::fabs(det) > 1e-12f)) return false;
  const Vec2 local = glm::inverse(m) * (screen - Vec2(world[3]));
  return rect().contains(local);
}

void RectTransform::set(Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 anchoredPosition) {
  const Rect before = rect();
  anchorMin_ = anchorMax_ = clamp01(finiteOr(anchor, anchorMin_));
  pivot_ = finiteOr(pivot, pivot_);
  sizeDelta_ = finiteOr(size, sizeDelta_);
  // Comes after the anchors and pivot, since the position is measured from the new anchor point.
  // The children are then re-placed once for all the changes.
  setAnchoredPosition(anchoredPosition);
  relayoutChildren(object(), before);
}

RectTransform& rectOf(SceneObject& object) {
  if (auto* rt = object.getComponent<RectTransform>()) return *rt;
  return object.addComponent<RectTransform>();
}

}  // namespace engine
