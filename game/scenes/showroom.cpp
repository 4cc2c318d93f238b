/*
 * Sets up a camera, a wall, a floor and a pedestal at the origin for models to stand on.
 */
#include "game/scenes/showroom.h"

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/parts.h"

namespace game {

void buildShowroom(engine::Scene& scene, const ShowroomView& view) {
  engine::SceneObject& camera = scene.createObject("Main Camera", "MainCamera");
  camera.setPosition(view.camera);
  // The half turn of yaw faces the camera towards the wall at z -3.
  camera.setEulerAngles({view.pitch, 180.0f, 0.0f});
  auto& lens = camera.addComponent<engine::Camera>();
  lens.fieldOfView = view.fieldOfView;
  lens.farClip = 50.0f;

  engine::SceneObject& room = scene.createObject("Showroom");
  content::parts::visual(room, "Wall", content::parts::box({14.0f, 14.0f, 0.1f}), engine::Material{view.wall, "", true},
                         {0.0f, 2.0f, -3.0f});
  // A fifth darker than the wall, so that the edge between them shows.
  const engine::Vec4 floor = view.wall * engine::Vec4(0.8f, 0.8f, 0.8f, 1.0f);
  // Centred half its thickness below zero, the floor has its top at y 0.
  content::parts::visual(room, "Floor", content::parts::box({14.0f, 0.1f, 8.0f}), engine::Material{floor, "", true},
                         {0.0f, -0.05f, 1.0f});
  content::parts::visual(room, "Pedestal", content::parts::cylinder(view.pedestal, 0.12f),
                         engine::Material{{0.93f, 0.78f, 0.42f, 1.0f}, "", false}, {0.0f, 0.06f, 0.0f});
}

}  // namespace game
