#pragma once
// What the rider tells the round: the pickups he touches, the word gates, the
// crash and the multiplier he stops on. The HUD manager implements it and
// claims `current` while it lives; the rider calls it through `current`, so the
// rider never includes the HUD.
#include <string_view>

#include "engine/core/live_instance.h"
#include "engine/core/object.h"

namespace game {

class RiderHud {
 public:
  inline static engine::LiveInstance<RiderHud> current;

  virtual ~RiderHud() = default;

  // Every riding frame: the start panel stays hidden.
  virtual void hideStartPanel() = 0;
  // A letter cube (named by its letter) touched by `rider`.
  virtual void LetterSpawn(engine::SceneObject& cube, engine::SceneObject& rider) = 0;
  virtual void DiamondImgSpawn(engine::SceneObject& rider) = 0;
  virtual void KeyImgSpawn(engine::SceneObject& rider) = 0;
  // The rider entered an armed word gate.
  virtual void ChangeWord() = 0;
  virtual void LevelFailed() = 0;
  // `multiplier`: the name of the block (or finish wall) he stopped on.
  virtual void LevelComplete(std::string_view multiplier) = 0;
};

}  // namespace game
