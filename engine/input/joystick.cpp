/*
 * Derives one horizontal axis per frame from a tracked pointer, the steering keys or the scripted
 * axis, in that order of priority. Enabling attaches the joystick to the runtime's Input, whose
 * beginFrame then calls update after the frame's events are applied; disabling detaches it and
 * zeroes the axis.
 */
#include "engine/input/joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {

// A copy starts released and unattached; it attaches when it goes live.
Joystick::Joystick(const Joystick& other)
    : Cloneable<Joystick, Component>(other), lowerFraction(other.lowerFraction), radius(other.radius) {}

// Input keeps a raw pointer to each attached joystick, so it must be removed before the memory
// goes.
Joystick::~Joystick() {
  if (input_) input_->detach(*this);
}

void Joystick::onEnable() {
  Runtime* rt = object().runtime();
  Input* input = rt ? rt->find<Input>() : nullptr;
  if (!input) {
    debug::warning("Joystick on " + object().path() + ": no Input service in the runtime; the axis stays 0");
    return;
  }
  input_ = input;
  input_->attach(*this);
}

void Joystick::onDisable() {
  if (input_) input_->detach(*this);
  input_ = nullptr;
  release();
}

void Joystick::release() {
  tracking_ = false;
  horizontal_ = 0.0f;
  keysDriving_ = false;
}

void Joystick::update(const Input& input) {
  if (tracking_) {
    const Pointer* p = input.pointer(pointerId_);
    // A released pointer is still listed in its release frame, so being present is not enough;
    // held decides.
    if (!p || !p->held) {
      release();
    } else {
      knob_ = p->position;
    }
  }
  // Tested again rather than as an else: a stick let go just above can be grabbed by another press
  // in the same frame.
  if (!tracking_) {
    const float zoneTop = std::clamp(lowerFraction, 0.0f, 1.0f) * input.screenSize().y;
    for (const Pointer& p : input.pointers()) {
      // A press and release within one frame never holds the stick.
      if (p.pressedThisFrame && p.held && p.pressPosition.y < zoneTop) {
        tracking_ = true;
        pointerId_ = p.id;
        base_ = p.pressPosition;
        // Differs from the press position if the pointer also moved in this frame, so that offset
        // counts at once.
        knob_ = p.position;
        break;
      }
    }
  }
  keysReleased_ = false;
  if (tracking_) {
    const float r = radius > 0.0f ? radius : 1.0f;
    horizontal_ = std::clamp((knob_.x - base_.x) / r, -1.0f, 1.0f);
    keysDriving_ = false;
    return;
  }
  const float keys = input.keyAxis();
  // Needs last frame's keysDriving_, so it must precede the next line.
  keysReleased_ = keysDriving_ && keys == 0.0f;
  keysDriving_ = keys != 0.0f;
  horizontal_ = keys != 0.0f ? keys : input.scriptedAxis();
}

JoystickView Joystick::view() const {
  JoystickView v;
  v.visible = tracking_;
  v.base = base_;
  v.radius = radius;
  Vec2 offset = knob_ - base_;
  const float length = glm::length(offset);
  if (radius > 0.0f && length > radius) offset *= radius / length;
  v.knob = base_ + offset;
  return v;
}

}  // namespace engine
