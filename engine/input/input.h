#pragma once
// Pointer and keyboard input, one consistent snapshot per frame.
//
// Platform events (from the app shell, or from a ScriptedInput) are queued
// at any time and applied together at the start of the frame's input stage,
// so every reader within a frame sees the same state. Positions are screen
// pixels with y measured from the bottom edge; shells with a top-left origin
// convert with fromTopLeft().
//
// Pointer ids: touches use the platform's finger ids (0 and up); the left
// mouse button is the pointer kMouse. The primary pointer is the one that
// went down while no primary pointer was held: the first touch, or the mouse.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Runtime;
class Joystick;
class Input;

enum class Key { Left, Right, Up, Down, A, D, W, S, P, Space, Escape, Count };

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Axis };
  Type type = Type::PointerMove;
  int pointer = 0;
  Vec2 position{0.0f};
  Key key = Key::Left;
  // Axis: the scripted horizontal axis, -1..1.
  float value = 0.0f;
};

struct Pointer {
  int id = 0;
  Vec2 position{0.0f};
  Vec2 pressPosition{0.0f};
  bool pressedThisFrame = false;
  bool held = false;
  bool releasedThisFrame = false;
  bool primary = false;
};

// Something that feeds events in at the start of each input stage.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // `frame` and `time` are the runtime's frame count and game time of the
  // frame about to read input.
  virtual void poll(Input& input, std::uint64_t frame, double time) = 0;
};

class Input {
 public:
  static constexpr int kMouse = -1;

  // Makes an Input, provides it as the runtime's service and adds its
  // Stage::Input callback. Install it before other input-stage readers (UI
  // hit testing) so that they see this frame's snapshot.
  static Input& install(Runtime& runtime, Vec2 screenSize = Vec2(720.0f, 1280.0f));

  explicit Input(Vec2 screenSize = Vec2(720.0f, 1280.0f));
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 size);
  // Converts a position measured from the top-left corner.
  Vec2 fromTopLeft(Vec2 position) const { return Vec2(position.x, screenSize_.y - position.y); }

  // --- queueing (applied at the next beginFrame) ---
  void queue(const InputEvent& event);
  void pointerDown(int id, Vec2 position);
  void pointerMove(int id, Vec2 position);
  void pointerUp(int id, Vec2 position);
  void keyDown(Key key);
  void keyUp(Key key);
  void setAxis(float horizontal);
  void addSource(std::shared_ptr<InputSource> source);
  void removeSource(const InputSource* source);

  // Starts a frame: forgets the pointers released last frame, clears the
  // per-frame flags, polls the sources, applies the queue and updates the
  // joysticks. The installed stage calls it; tests without a runtime may too.
  void beginFrame(std::uint64_t frame = 0, double time = 0.0);

  // --- the snapshot ---
  const std::vector<Pointer>& pointers() const { return pointers_; }
  const Pointer* pointer(int id) const;
  const Pointer* primary() const;
  // A primary press or release happened in this frame, even if another
  // pointer has become primary since.
  bool primaryPressedThisFrame() const { return primaryPressed_; }
  bool primaryReleasedThisFrame() const { return primaryReleased_; }
  bool primaryHeld() const;
  bool keyHeld(Key key) const;
  // The key went down in this frame (a repeat while it is held does not count).
  bool keyPressedThisFrame(Key key) const;
  // Some key went down in this frame.
  bool anyKeyPressedThisFrame() const;
  // -1, 0 or 1 from the arrow keys and A/D.
  float keyAxis() const;
  // The last value set by an axis event (0 until one arrives).
  float scriptedAxis() const { return axis_; }

 private:
  friend class Joystick;
  void attach(Joystick& joystick);
  void detach(Joystick& joystick);
  void apply(const InputEvent& event);
  Pointer* find(int id);

  Vec2 screenSize_;
  std::vector<InputEvent> queue_;
  std::vector<std::shared_ptr<InputSource>> sources_;
  std::vector<Pointer> pointers_;
  bool keys_[static_cast<int>(Key::Count)] = {};
  bool keysPressed_[static_cast<int>(Key::Count)] = {};
  float axis_ = 0.0f;
  bool primaryPressed_ = false;
  bool primaryReleased_ = false;
  std::vector<Joystick*> joysticks_;
};

}  // namespace engine
