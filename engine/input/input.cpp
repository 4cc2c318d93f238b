/*
 * Turns queued pointer, key and axis events into the state that the rest of a frame reads. Calls
 * such as pointerDown only append to the queue; beginFrame drops last frame's leftovers, polls the
 * sources, passes the queued events to apply in order, then updates the attached joysticks from
 * the result. Pointers, held keys and the axis value persist between frames, while the pressed and
 * released flags last for one. A change made between two beginFrame calls is therefore not visible
 * until the second.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/joystick.h"

namespace engine {

Input& Input::install(Runtime& runtime, Vec2 screenSize) {
  auto input = std::make_shared<Input>(screenSize);
  runtime.provide<Input>(input);
  // The runtime owns the service; a weak capture keeps a replaced one from
  // being used after it is gone.
  std::weak_ptr<Input> weak = input;
  Runtime* rt = &runtime;
  runtime.addStage(Stage::Input, [weak, rt](float) {
    if (auto in = weak.lock()) in->beginFrame(rt->frameCount(), rt->time());
  });
  // The local shared_ptr ends here, so the reference is good only as long as the runtime keeps the
  // service.
  return *input;
}

// The initializer stores the size unchecked so that setScreenSize has a value to compare and
// report; a zero, negative or NaN size is then replaced there by 720 x 1280.
Input::Input(Vec2 screenSize) : screenSize_(screenSize) { setScreenSize(screenSize); }

// Joysticks hold a raw pointer back to this object. Clearing it stops their own destructor or
// onDisable from calling detach on a destroyed Input.
Input::~Input() {
  for (Joystick* j : joysticks_) j->input_ = nullptr;
}

void Input::setScreenSize(Vec2 size) {
  // Written as !(x > 0) rather than x <= 0 because comparisons with NaN are false, so this form
  // rejects NaN as well.
  if (!(size.x > 0.0f) || !(size.y > 0.0f) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
    debug::warning("Input: screen size " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                   " is not usable; keeping " + std::to_string(screenSize_.x) + " x " + std::to_string(screenSize_.y));
    if (!(screenSize_.x > 0.0f) || !(screenSize_.y > 0.0f)) screenSize_ = Vec2(720.0f, 1280.0f);
    return;
  }
  screenSize_ = size;
}

void Input::queue(const InputEvent& event) { queue_.push_back(event); }

void Input::pointerDown(int id, Vec2 position) {
  queue({InputEvent::Type::PointerDown, id, position, Key::Left, 0.0f});
}
void Input::pointerMove(int id, Vec2 position) {
  queue({InputEvent::Type::PointerMove, id, position, Key::Left, 0.0f});
}
void Input::pointerUp(int id, Vec2 position) { queue({InputEvent::Type::PointerUp, id, position, Key::Left, 0.0f}); }
void Input::keyDown(Key key) { queue({InputEvent::Type::KeyDown, 0, Vec2(0.0f), key, 0.0f}); }
void Input::keyUp(Key key) { queue({InputEvent::Type::KeyUp, 0, Vec2(0.0f), key, 0.0f}); }
void Input::setAxis(float horizontal) { queue({InputEvent::Type::Axis, 0, Vec2(0.0f), Key::Left, horizontal}); }

void Input::addSource(std::shared_ptr<InputSource> source) {
  if (source) sources_.push_back(std::move(source));
}

void Input::removeSource(const InputSource* source) {
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                [source](const std::shared_ptr<InputSource>& s) { return s.get() == source; }),
                 sources_.end());
}

void Input::beginFrame(std::uint64_t frame, double time) {
  // A released pointer stays listed for the rest of its release frame so that readers can see
  // releasedThisFrame and its final position; it goes here, one frame later.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.held; }),
                  pointers_.end());
  for (Pointer& p : pointers_) {
    p.pressedThisFrame = false;
    p.releasedThisFrame = false;
  }
  primaryPressed_ = false;
  primaryReleased_ = false;
  std::fill(std::begin(keysPressed_), std::end(keysPressed_), false);
  // A source may add or remove sources while it polls.
  auto sources = sources_;
  // Polling comes before the swap below, so what a source queues now is applied in this same
  // frame, after the events that were already waiting.
  for (auto& s : sources) s->poll(*this, frame, time);
  std::vector<InputEvent> events;
  events.swap(queue_);
  for (const InputEvent& e : events) apply(e);
  auto joysticks = joysticks_;
  for (Joystick* j : joysticks) {
    // The loop runs over a copy, so a joystick detached by an earlier update may still be in it.
    // Checking the live list first avoids calling through a pointer that may be gone.
    if (std::find(joysticks_.begin(), joysticks_.end(), j) != joysticks_.end()) j->update(*this);
  }
}

Pointer* Input::find(int id) {
  for (Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

void Input::apply(const InputEvent& e) {
  const bool pointerEvent = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                            e.type == InputEvent::Type::PointerUp;
  if (pointerEvent && !(std::isfinite(e.position.x) && std::isfinite(e.position.y))) {
    debug::warning("Input: pointer " + std::to_string(e.pointer) + " at a position that is not a number; ignored");
    return;
  }
  switch (e.type) {
    case InputEvent::Type::PointerDown: {
      Pointer* p = find(e.pointer);
      if (!p) {
        pointers_.push_back(Pointer{});
        // push_back may move the whole vector, so the pointer is taken again from the new element.
        p = &pointers_.back();
        p->id = e.pointer;
      } else if (p->held) {
        // The release was lost: treat it as a new press of the same pointer.
        debug::warning("Input: pointer " + std::to_string(e.pointer) + " pressed again without a release");
      }
      // Evaluated before p->held is set, so the new press does not count itself. A primary that
      // was released earlier in this frame is still listed but not held, and so does not block a
      // successor.
      const bool primaryHeld =
          std::any_of(pointers_.begin(), pointers_.end(), [](const Pointer& q) { return q.primary && q.held; });
      p->position = e.position;
      p->pressPosition = e.position;
      p->pressedThisFrame = true;
      p->held = true;
      // With pointer 0 held as primary, a press of pointer 1 leaves both flags alone. Releasing 0
      // does not promote 1; the next press, say of pointer 2, becomes primary. Clearing every flag
      // first keeps at most one primary in the list.
      if (!primaryHeld || p->primary) {
        for (Pointer& q : pointers_) q.primary = false;
        p->primary = true;
        primaryPressed_ = true;
      }
      break;
    }
    case InputEvent::Type::PointerMove:
      // Moves of pointers that are not held (mouse hover) carry nothing.
      if (Pointer* p = find(e.pointer); p && p->held) p->position = e.position;
      break;
    case InputEvent::Type::PointerUp: {
      Pointer* p = find(e.pointer);
      if (!p || !p->held) {
        debug::warning("Input: release of pointer " + std::to_string(e.pointer) + ", which is not held; ignored");
        break;
      }
      p->position = e.position;
      // The primary flag is left set, so primary() still returns this pointer during its release
      // frame unless a later press takes over.
      p->held = false;
      p->releasedThisFrame = true;
      if (p->primary) primaryReleased_ = true;
      break;
    }
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp: {
      const int k = static_cast<int>(e.key);
      if (k < 0 || k >= static_cast<int>(Key::Count)) {
        debug::warning("Input: unknown key " + std::to_string(k) + "; ignored");
        break;
      }
      const bool down = e.type == InputEvent::Type::KeyDown;
      // Must run before keys_ is overwritten: only a change from up to down counts, which filters
      // out key repeat. A release later in the same frame does not clear the pressed flag, so a
      // quick tap is still seen.
      if (down && !keys_[k]) keysPressed_[k] = true;
      keys_[k] = down;
      break;
    }
    case InputEvent::Type::Axis:
      if (!std::isfinite(e.value)) {
        debug::warning("Input: axis value is not a number; ignored");
        break;
      }
      // std::clamp would pass NaN through, which is why the finite check comes first. The value
      // holds until the next axis event.
      axis_ = std::clamp(e.value, -1.0f, 1.0f);
      break;
  }
}

const Pointer* Input::pointer(int id) const {
  for (const Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const Pointer* Input::primary() const {
  for (const Pointer& p : pointers_) {
    if (p.primary) return &p;
  }
  return nullptr;
}

bool Input::primaryHeld() const {
  const Pointer* p = primary();
  return p && p->held;
}

bool Input::keyHeld(Key key) const {
  const int k = static_cast<int>(key);
  return k >= 0 && k < static_cast<int>(Key::Count) && keys_[k];
}

bool Input::keyPressedThisFrame(Key key) const {
  const int k = static_cast<int>(key);
  return k >= 0 && k < static_cast<int>(Key::Count) && keysPressed_[k];
}

bool Input::anyKeyPressedThisFrame() const {
  return std::find(std::begin(keysPressed_), std::end(keysPressed_), true) != std::end(keysPressed_);
}

// Opposite directions cancel to 0, while two keys for the same side still give 1: Left with A is
// -1, Left with D is 0.
float Input::keyAxis() const {
  const bool right = keyHeld(Key::Right) || keyHeld(Key::D);
  const bool left = keyHeld(Key::Left) || keyHeld(Key::A);
  return (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
}

// Attaching twice has no further effect, so a joystick is updated at most once per frame.
void Input::attach(Joystick& joystick) {
  if (std::find(joysticks_.begin(), joysticks_.end(), &joystick) == joysticks_.end()) joysticks_.push_back(&joystick);
}

void Input::detach(Joystick& joystick) {
  joysticks_.erase(std::remove(joysticks_.begin(), joysticks_.end(), &joystick), joysticks_.end());
}

}  // namespace engine
