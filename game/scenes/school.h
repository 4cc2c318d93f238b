#pragma once
// The gameplay scene "School": the corridor shell, the rider with his boards
// and bags, the camera, the cleaner volume, the sound manager, the track
// builder with its templates, and the HUD with its start panel, settings
// switches, energy bar and joystick.
#include "engine/core/scene.h"

namespace game {

// The rider's forward speed in the scene, world units per second.
inline constexpr float kRiderSpeed = 10.0f;

// Builds the scene and fills the runtime's template catalogue (when it has
// one) with the templates level records name.
void buildSchool(engine::Scene& scene);

}  // namespace game
