#pragma once
// The short transition into a level: the image on its object covers the
// screen in its colour when the scene starts and fades out, then hides.
#include "engine/core/behaviour.h"

namespace game {

class ScreenFade : public engine::Cloneable<ScreenFade, engine::Behaviour> {
 public:
  float seconds = 0.4f;

  void onFrame() override;

 private:
  float shown_ = 0.0f;
};

}  // namespace game
