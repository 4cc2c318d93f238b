#pragma once
// The camera: where the 3D pass looks from, and where a world point lands on
// the screen.
//
// Conventions, shared with the renderer:
//  - view space is left-handed: x to the right of the screen, y up, z
//    forward (away from the viewer). The view matrix is the inverse of the
//    camera object's world position and rotation (its scale is ignored), so
//    the camera looks along its forward() and its right() is the screen's
//    right. A camera facing -z therefore shows world +x on the left.
//  - the projection is glm::perspectiveLH_NO: vertical field of view, clip
//    depth -1..1 (OpenGL).
//  - screen points are pixels from the bottom-left corner; the depth is the
//    distance in front of the camera along its forward axis (negative
//    behind it, where x and y are not meaningful).
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Runtime;

class Camera : public Cloneable<Camera, Component> {
 public:
  Camera() = default;
  Camera(const Camera&) = default;
  ~Camera() override;

  // Vertical, in degrees (kept within 1..179 when used).
  float fieldOfView = 60.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;

  // The first enabled camera on an active object tagged "MainCamera", in the
  // open scene and then in the surviving one; nullptr when there is none.
  static Camera* main(const Runtime& runtime);
  // The same for the current runtime.
  static Camera* main();

  void onEnable() override;
  void onDisable() override;

  Mat4 viewMatrix() const;
  // aspect = width / height.
  Mat4 projectionMatrix(float aspect) const;
  // x, y in pixels from the bottom-left corner, z the depth (see above).
  Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
  // For the screen the UI lays out for: the UiSystem's screen size (540 x 960
  // without one). Under a canvas, x and y are also the world position that
  // puts a UI object on that point.
  Vec3 worldToScreenPoint(const Vec3& world) const;
};

}  // namespace engine
