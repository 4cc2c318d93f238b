#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/runtime.h"

using namespace engine;

namespace {

const Vec2 kScreen(540.0f, 960.0f);

// A camera at the origin facing -z, down the track.
SceneObject& trackCamera(Scene& s, const char* tag = "MainCamera") {
  SceneObject& o = s.createObject("Camera", tag);
  o.setRotation(fromEulerDegrees(Vec3(0.0f, 180.0f, 0.0f)));
  o.addComponent<Camera>().fieldOfView = 60.0f;
  return o;
}

TEST(CameraTest, WorldPointsLandWhereTheRendererShowsThem) {
  Runtime rt;
  Camera* cam = nullptr;
  rt.registerScene("S", [&](Scene& s) { cam = trackCamera(s).getComponent<Camera>(); });
  ASSERT_TRUE(rt.loadScene("S"));

  const Vec3 ahead = cam->worldToScreenPoint(Vec3(0.0f, 0.0f, -10.0f), kScreen);
  EXPECT_NEAR(ahead.x, 270.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 480.0f, 1e-3f);
  EXPECT_NEAR(ahead.z, 10.0f, 1e-4f) << "depth in front of the camera";

  // Facing -z, world -x is on the screen's right and +x on its left.
  EXPECT_GT(cam->worldToScreenPoint(Vec3(-2.0f, 0.0f, -10.0f), kScreen).x, 270.0f);
  EXPECT_LT(cam->worldToScreenPoint(Vec3(2.0f, 0.0f, -10.0f), kScreen).x, 270.0f);
  // y counts from the bottom: up is higher.
  EXPECT_GT(cam->worldToScreenPoint(Vec3(0.0f, 2.0f, -10.0f), kScreen).y, 480.0f);

  // The top edge of a 60 degree view is tan(30 degrees) per unit of depth up;
  // the side edges follow from the aspect ratio.
  const float edge = 10.0f * std::tan(glm::radians(30.0f));
  EXPECT_NEAR(cam->worldToScreenPoint(Vec3(0.0f, edge, -10.0f), kScreen).y, 960.0f, 1e-2f);
  const float side = edge * kScreen.x / kScreen.y;
  EXPECT_NEAR(cam->worldToScreenPoint(Vec3(-side, 0.0f, -10.0f), kScreen).x, 540.0f, 1e-2f);

  EXPECT_LT(cam->worldToScreenPoint(Vec3(0.0f, 0.0f, 5.0f), kScreen).z, 0.0f) << "behind the camera";

  // Moving and turning the camera moves the view with it.
  cam->object().setPosition(Vec3(3.0f, 1.0f, 4.0f));
  const Vec3 moved = cam->worldToScreenPoint(Vec3(3.0f, 1.0f, -6.0f), kScreen);
  EXPECT_NEAR(moved.x, 270.0f, 1e-3f);
  EXPECT_NEAR(moved.y, 480.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 10.0f, 1e-4f);
}

TEST(CameraTest, MatricesProjectToClipSpace) {
  Runtime rt;
  Camera* cam = nullptr;
  rt.registerScene("S", [&](Scene& s) { cam = trackCamera(s).getComponent<Camera>(); });
  ASSERT_TRUE(rt.loadScene("S"));
  cam->nearClip = 1.0f;
  cam->farClip = 100.0f;
  auto ndcDepth = [&](float distance) {
    const Vec4 clip = cam->projectionMatrix(0.5f) * cam->viewMatrix() * Vec4(0.0f, 0.0f, -distance, 1.0f);
    return clip.z / clip.w;
  };
  EXPECT_NEAR(ndcDepth(1.0f), -1.0f, 1e-4f);
  EXPECT_NEAR(ndcDepth(100.0f), 1.0f, 1e-4f);
}

TEST(CameraTest, MainIsTheFirstActiveTaggedCamera) {
  Runtime rt;
  SceneObject *first = nullptr, *second = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    trackCamera(s, "Untagged");
    first = &trackCamera(s);
    second = &trackCamera(s);
  });
  ASSERT_TRUE(rt.loadScene("S"));
  EXPECT_EQ(Camera::main(rt), first->getComponent<Camera>());
  first->setActive(false);
  EXPECT_EQ(Camera::main(rt), second->getComponent<Camera>());
  first->setActive(true);
  first->setTag("Untagged");
  EXPECT_EQ(Camera::main(rt), second->getComponent<Camera>()) << "the tag is read as it is";
  first->setActive(false);
  second->getComponent<Camera>()->setEnabled(false);
  EXPECT_EQ(Camera::main(rt), nullptr);

  // One kept across scenes is found when the open scene has none.
  SceneObject& kept = rt.activeScene()->createObject("Kept", "MainCamera");
  kept.addComponent<Camera>();
  rt.keepAcrossScenes(kept);
  EXPECT_EQ(Camera::main(rt), kept.getComponent<Camera>());
}

}  // namespace
