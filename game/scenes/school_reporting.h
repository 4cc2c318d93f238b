#pragma once
// The reporting parts of the gameplay scene: the analytics vocabulary's and
// the social client's managers (made first, so that the round reporter finds
// the client started), the consent question and switch, and the presses of
// the HUD's controls that are reported.
#include "engine/core/scene.h"
#include "game/scenes/school_hud.h"

namespace game {

class AnalysControl;

AnalysControl& buildReportingManagers(engine::Scene& scene);

// The first-launch question over the whole HUD, the switch on the settings
// panel (when there is one), and the shop and settings presses reported.
void buildReportingControls(engine::Scene& scene, const SchoolHud& hud, AnalysControl& analytics);

}  // namespace game
