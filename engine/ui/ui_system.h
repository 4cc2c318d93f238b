#pragma once
// The UI service of a runtime: the screen size every canvas lays out for,
// the order UI elements are drawn in, and pointer hit testing.
//
// Draw order: canvases on root objects by sortingOrder (ties: the open scene before the
// surviving one, then hierarchy order), and within a canvas depth first, so
// later siblings and children draw on top of earlier ones. Inactive objects
// and disabled elements are neither drawn nor hit.
//
// Hit testing: a press goes to the topmost raycast target under it - an
// image with raycastTarget, a text with raycastTarget, or a button's own
// rectangle - and from there to the nearest enabled Button on that object or
// above it. A target with no button above it, or a non-interactable button,
// swallows the press: a panel shown over other controls keeps them from
// being pressed through it. A button is clicked when the pointer that went
// down on it comes up on it again.
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Runtime;
class Canvas;
class Button;
class Input;

class UiSystem {
 public:
  // Makes a UiSystem, provides it as the runtime's service and adds its
  // Stage::Input callback, which follows the Input service's screen size and
  // pointers when there is one (install Input first so that its snapshot is
  // current). Returns the installed one if there is already one.
  static UiSystem& install(Runtime& runtime, Vec2 screenSize = Vec2(540.0f, 960.0f));

  explicit UiSystem(Runtime& runtime, Vec2 screenSize = Vec2(540.0f, 960.0f));
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  Vec2 screenSize() const { return screen_; }
  // Lays every live canvas out again for the new size.
  void setScreenSize(Vec2 pixels);

  // Live canvases in draw order (bottom first).
  std::vector<Canvas*> canvases() const;
  // The objects of live canvases in draw order (bottom first), each active
  // in the hierarchy; the canvas objects themselves included.
  std::vector<SceneObject*> drawList() const;

  // The topmost raycast target under a screen point, or nullptr.
  SceneObject* raycast(Vec2 screen) const;
  // The button a press at this point reaches, or nullptr (see above).
  Button* buttonAt(Vec2 screen) const;

  void pointerDown(int pointer, Vec2 screen);
  // Clicks the button the pointer went down on if it is still under it.
  // True when a button was clicked.
  bool pointerUp(int pointer, Vec2 screen);
  // A press and release at one point.
  bool pressAt(Vec2 screen);

  // The input stage: screen size and pointer presses and releases from
  // Input, then the buttons clicked by a key pressed in this frame.
  void update(const Input& input);

 private:
  void clickByKeys(const Input& input);

  Runtime& runtime_;
  Vec2 screen_;
  std::map<int, Ref<Button>> pressed_;
};

}  // namespace engine
