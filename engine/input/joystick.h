#pragma once
// The on-screen joystick: a floating stick that appears where a pointer goes
// down in the lower part of the screen, follows that pointer until it is
// released and reports a horizontal axis in -1..1 (horizontal offset from the
// press point over the radius, clamped). With no pointer held, the arrow keys
// and A/D drive the same axis, and failing those the scripted axis does.
//
// The axis is computed once per frame in the input stage, so every reader in
// a frame gets the same value. The joystick needs the runtime's Input service
// (Input::install); without it the axis stays 0 and a warning is logged.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Input;

struct JoystickView {
  bool visible = false;
  Vec2 base{0.0f};
  // The knob, kept within `radius` of the base.
  Vec2 knob{0.0f};
  float radius = 0.0f;
};

class Joystick : public Cloneable<Joystick, Component> {
 public:
  Joystick() = default;
  Joystick(const Joystick& other);
  ~Joystick() override;

  // Presses below this fraction of the screen height (from the bottom) grab the stick.
  float lowerFraction = 0.6f;
  // Offset in pixels that gives a full axis.
  float radius = 120.0f;

  float horizontal() const { return horizontal_; }
  bool held() const { return tracking_; }
  // The steering keys that drove the axis were all let go in this frame: the
  // keyboard's lift of a finger.
  bool keysReleasedThisFrame() const { return keysReleased_; }
  int pointerId() const { return pointerId_; }
  JoystickView view() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Input;
  void update(const Input& input);
  void release();

  Input* input_ = nullptr;
  bool tracking_ = false;
  int pointerId_ = 0;
  Vec2 base_{0.0f};
  Vec2 knob_{0.0f};
  float horizontal_ = 0.0f;
  bool keysDriving_ = false;
  bool keysReleased_ = false;
};

}  // namespace engine
