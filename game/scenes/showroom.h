#pragma once
// The 3D half of the loading screen and the shop: a camera looking at a
// pedestal in front of a coloured wall, where the skateboard and bag models
// stand. The UI canvas of the scene is laid over it.
#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace game {

struct ShowroomView {
  engine::Vec3 camera;  // the camera's position
  float pitch = 0.0f;   // degrees it looks down
  float fieldOfView = 50.0f;
  engine::Vec4 wall{1.0f};  // the wall's colour, lit by nothing
  float pedestal = 0.95f;   // the pedestal's radius
};

// The camera (tagged "MainCamera") and the wall and pedestal at the origin.
void buildShowroom(engine::Scene& scene, const ShowroomView& view);

}  // namespace game
