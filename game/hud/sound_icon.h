#pragma once
// The icon of the HUD's settings control: a speaker that shows whether the
// game makes any sound (effects or music on) or none, whatever the switches
// were set to on the settings panel.
#include "engine/core/behaviour.h"
#include "engine/ui/widgets.h"

namespace game {

class SoundIcon : public engine::Cloneable<SoundIcon, engine::Behaviour> {
 public:
  engine::Sprite on, off;

  // Follows the sound manager's channels on the image of its own object.
  void onFrame() override;
};

}  // namespace game
