#include "engine/render/camera.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// The cameras enabled on active objects, so that the main one is found
// without walking a scene of thousands of objects (a pickup's flight and
// every drawn frame ask for it).
std::vector<Camera*>& liveCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

void forget(const Camera* camera) {
  auto& cameras = liveCameras();
  cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

Camera* mainIn(const Scene* scene) {
  if (!scene) return nullptr;
  Camera* tagged = nullptr;
  int count = 0;
  for (Camera* c : liveCameras()) {
    if (c->object().scene() == scene && c->isActiveAndEnabled() && c->object().compareTag("MainCamera")) {
      tagged = c;
      ++count;
    }
  }
  if (count <= 1) return tagged;
  // Several: the first in the scene's order.
  Camera* found = nullptr;
  scene->findActive([&found](const SceneObject& o) {
    if (!o.compareTag("MainCamera")) return false;
    auto* camera = o.getComponent<Camera>();
    if (!camera || !camera->isActiveAndEnabled()) return false;
    found = camera;
    return true;
  });
  return found;
}

}  // namespace

void Camera::onEnable() { liveCameras().push_back(this); }

void Camera::onDisable() { forget(this); }

Camera::~Camera() { forget(this); }

Camera* Camera::main(const Runtime& runtime) {
  if (Camera* c = mainIn(runtime.activeScene())) return c;
  return mainIn(&const_cast<Runtime&>(runtime).persistentScene());
}

Camera* Camera::main() {
  Runtime* rt = Runtime::current();
  return rt ? main(*rt) : nullptr;
}

Mat4 Camera::viewMatrix() const {
  const SceneObject& o = object();
  const Mat4 pose = glm::translate(Mat4(1.0f), o.position()) * glm::mat4_cast(glm::normalize(o.rotation()));
  return glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(float aspect) const {
  // Limits apply to local copies. Far must stay beyond near or the depth mapping divides by zero:
  // near 0.3 with far 0.1 uses 0.3003.
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  const float nearZ = std::max(nearClip, 1e-4f);
  const float farZ = std::max(farClip, nearZ * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-4f), nearZ, farZ);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix(screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f) * view;
  // clip.w is the view depth; a point on the camera plane has no screen point.
  const float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  // On a 540 x 960 screen, ndc (0, 0) lands on (270, 480).
  const Vec2 ndc = Vec2(clip) / w;
  return Vec3((ndc + 1.0f) * 0.5f * screenSize, view.z);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  Runtime* rt = object().runtime();
  const UiSystem* ui = rt ? rt->find<UiSystem>() : nullptr;
  return worldToScreenPoint(world, ui ? ui->screenSize() : Vec2(540.0f, 960.0f));
}

}  // namespace engine
