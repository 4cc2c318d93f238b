#pragma once
// The start screen's hint: a hand that drags left and right, over and over,
// where the finger steers. It hides as soon as a finger goes down (and goes
// with the start panel anyway).
#include "engine/core/behaviour.h"

namespace game {

class DragHint : public engine::Cloneable<DragHint, engine::Behaviour> {
 public:
  float reach = 110.0f;  // reference pixels either side of its place
  float period = 1.6f;   // seconds of one drag there and back
  void onFirstFrame() override;
  // Moves its object's anchored position along x; hides at a press.
  void onFrame() override;

 private:
  float home_ = 0.0f;
  float clock_ = 0.0f;
};

}  // namespace game
