#pragma once
// A player's finger on the controls, for the bots: it taps a control through
// the pointer input, on its centre (or, where something else would take a
// tap there, on a point of it that the control does take), after a player's
// pause once the control is the one it waits for, and again every second
// while the control stays.
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace engine {
class Runtime;
}

namespace game {

class Presser {
 public:
  // `pointerId`: one that no platform touch or mouse uses.
  Presser(engine::Runtime& runtime, int pointerId) : runtime_(runtime), pointer_(pointerId) {}

  // Taps `control` once it has been the one asked for during `delay`
  // seconds, and again every second while it stays; true when it tapped.
  // A null control taps nothing.
  bool pressWhenDue(engine::Input& input, engine::Button* control, double time, double delay);
  // The next control asked for waits its pause afresh.
  void forget();

 private:
  void tap(engine::Input& input, engine::Button& control);

  engine::Runtime& runtime_;
  int pointer_;
  engine::Ref<engine::Button> control_;
  double since_ = 0.0;
  double lastTap_ = -1.0;
};

}  // namespace game
